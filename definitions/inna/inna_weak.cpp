// Weak stand-ins for the 1-2 tables that live in definitions/inna/*_12.cpp. A strong definition there
// replaces each of them at link time; until then a reader meets an empty tree, never an unresolved symbol.
#include "definitions/inna/inna.h"

#define ESF_WEAK __attribute__((weak))

namespace {
template <class T>
const std::vector<T>& Empty() {
  static const std::vector<T> empty;
  return empty;
}
}  // namespace

// inna_common.cpp defines this set and the next one strongly, so a link that includes it takes
// those.
ESF_WEAK const std::vector<XmlDefKolumna>& KolumnyZalacznikow12() { return Empty<XmlDefKolumna>(); }
ESF_WEAK const std::vector<XmlDefKolumna>& KolumnyPodatkuDochodowego12() { return Empty<XmlDefKolumna>(); }

ESF_WEAK const std::vector<XmlDefPozycja>& RZiSKalkJednostkaInna12() { return Empty<XmlDefPozycja>(); }
ESF_WEAK const std::vector<XmlDefPozycja>& RZiSPorJednostkaInna12() { return Empty<XmlDefPozycja>(); }
ESF_WEAK const std::vector<XmlDefPozycja>& ZestZmianWKapitaleJednostkaInna12() { return Empty<XmlDefPozycja>(); }
ESF_WEAK const std::vector<XmlDefPozycja>& PrzeplywyBezpJednostkaInna12() { return Empty<XmlDefPozycja>(); }
ESF_WEAK const std::vector<XmlDefPozycja>& PrzeplywyPosrJednostkaInna12() { return Empty<XmlDefPozycja>(); }
ESF_WEAK const std::vector<XmlDefPozycja>& PodatekDochodowy12() { return Empty<XmlDefPozycja>(); }

ESF_WEAK const XmlDefTabela& TabelaRZiSKalkJednostkaInna12() {
  static const XmlDefTabela t{RZiSKalkJednostkaInna12(), KolumnyKwot12()};
  return t;
}
ESF_WEAK const XmlDefTabela& TabelaRZiSPorJednostkaInna12() {
  static const XmlDefTabela t{RZiSPorJednostkaInna12(), KolumnyKwot12()};
  return t;
}
ESF_WEAK const XmlDefTabela& TabelaZestZmianWKapitaleJednostkaInna12() {
  static const XmlDefTabela t{ZestZmianWKapitaleJednostkaInna12(), KolumnyKwot12()};
  return t;
}
ESF_WEAK const XmlDefTabela& TabelaPrzeplywyBezpJednostkaInna12() {
  static const XmlDefTabela t{PrzeplywyBezpJednostkaInna12(), KolumnyKwot12()};
  return t;
}
ESF_WEAK const XmlDefTabela& TabelaPrzeplywyPosrJednostkaInna12() {
  static const XmlDefTabela t{PrzeplywyPosrJednostkaInna12(), KolumnyKwot12()};
  return t;
}
// Tree and columns are replaced independently: with only the columns strong, the pair has ten
// columns and no records.
ESF_WEAK const XmlDefTabela& TabelaPodatkuDochodowego12() {
  static const XmlDefTabela t{PodatekDochodowy12(), KolumnyPodatkuDochodowego12()};
  return t;
}

// An empty vector lacks even the level 1 element, so a reader must test for that before taking the
// first record.
ESF_WEAK const std::vector<XmlDef>& WprowadzenieJednostkaInna12() { return Empty<XmlDef>(); }
ESF_WEAK const std::vector<XmlDef>& RootRZiSKalkJednostkaInna12() { return Empty<XmlDef>(); }
ESF_WEAK const std::vector<XmlDef>& RootRZiSPorJednostkaInna12() { return Empty<XmlDef>(); }
ESF_WEAK const std::vector<XmlDef>& RootZestZmianWKapitaleJednostkaInna12() { return Empty<XmlDef>(); }
ESF_WEAK const std::vector<XmlDef>& RootPrzeplywyBezpJednostkaInna12() { return Empty<XmlDef>(); }
ESF_WEAK const std::vector<XmlDef>& RootPrzeplywyPosrJednostkaInna12() { return Empty<XmlDef>(); }
ESF_WEAK const std::vector<XmlDef>& DodatkoweInformacjeJednostkaInna12() { return Empty<XmlDef>(); }
