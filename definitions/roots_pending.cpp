#include "definitions/roots_pending.h"

#include "definitions/prefiksy.h"

#define ESF_WEAK __attribute__((weak))

namespace {

XmlDefPrefiksy MalaPrefixes() { return prefiksy::Kind(L"JednostkaMalaWZlotych", {{L"JednostkaMalaStruktury", L"jma"}}); }

}  // namespace

// Each accessor keeps its own empty vector, so every element type keeps a distinct root address.
#define ESF_PENDING_ROOT(name)                 \
  ESF_WEAK const std::vector<XmlDef>& name() { \
    static const std::vector<XmlDef> root;     \
    return root;                               \
  }

// The 1-2 schemas of every kind declare the same namespaces as the 1-0E ones; each version keeps its own map.
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaMala() {
  static const XmlDefPrefiksy m = MalaPrefixes();
  return m;
}
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaMala12() {
  static const XmlDefPrefiksy m = MalaPrefixes();
  return m;
}

// Placeholders until the kinds' own tables are written.
ESF_PENDING_ROOT(WprowadzenieJednostkaMala)
ESF_PENDING_ROOT(WprowadzenieJednostkaMala12)
ESF_PENDING_ROOT(WprowadzenieMalaJednostkaInna)
ESF_PENDING_ROOT(WprowadzenieMalaJednostkaInna12)
ESF_PENDING_ROOT(RootBilansJednostkaMala)
ESF_PENDING_ROOT(RootBilansJednostkaMala12)
ESF_PENDING_ROOT(RootBilansMalaJednostkaInna)
ESF_PENDING_ROOT(RootBilansMalaJednostkaInna12)
ESF_PENDING_ROOT(RootRZiSKalkJednostkaMala)
ESF_PENDING_ROOT(RootRZiSKalkJednostkaMala12)
ESF_PENDING_ROOT(RootRZiSPorJednostkaMala)
ESF_PENDING_ROOT(RootRZiSPorJednostkaMala12)
ESF_PENDING_ROOT(RootRZiSKalkMalaJednostkaInna)
ESF_PENDING_ROOT(RootRZiSKalkMalaJednostkaInna12)
ESF_PENDING_ROOT(RootRZiSPorMalaJednostkaInna)
ESF_PENDING_ROOT(RootRZiSPorMalaJednostkaInna12)
ESF_PENDING_ROOT(RootZestZmianWKapitaleMalaJednostkaInna)
ESF_PENDING_ROOT(RootZestZmianWKapitaleMalaJednostkaInna12)
ESF_PENDING_ROOT(RootPrzeplywyBezpMalaJednostkaInna)
ESF_PENDING_ROOT(RootPrzeplywyBezpMalaJednostkaInna12)
ESF_PENDING_ROOT(RootPrzeplywyPosrMalaJednostkaInna)
ESF_PENDING_ROOT(RootPrzeplywyPosrMalaJednostkaInna12)
ESF_PENDING_ROOT(DodatkoweInformacjeJednostkaMala)
ESF_PENDING_ROOT(DodatkoweInformacjeJednostkaMala12)
ESF_PENDING_ROOT(DodatkoweInformacjeMalaJednostkaInna)
ESF_PENDING_ROOT(DodatkoweInformacjeMalaJednostkaInna12)
