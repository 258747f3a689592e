// Additional information ("Dodatkowe informacje i objaśnienia") of a Jednostka inna statement, schema 1-2:
// the list of attached files and the reconciliation of the income-tax base with the gross result.
//
// The income-tax pair defined here is shared by the additional information of the other kinds in 1-2; its
// tree (two labels corrected), its columns and the attachments' are those of 1-0E
// (definitions/inna/inna_common.cpp). The attachment list of this kind itself keeps using the 1-0E pair.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "platform/com/com.h"

// The tree of 1-0E, record for record, with the two labels the 1-2 schema corrected.
const std::vector<XmlDefPozycja>& PodatekDochodowy12() {
  static const std::vector<XmlDefPozycja> tree = [] {
    std::vector<XmlDefPozycja> t = PodatekDochodowy();
    for (XmlDefPozycja& p : t) {
      if (p.m_nId == 3) p.m_strLabel = L"C. Przychody niepodlegające opodatkowaniu w roku bieżącym, w tym:";
      if (p.m_nId == 4)
        p.m_strLabel =
            L"D. Przychody podlegające opodatkowaniu w roku bieżącym, ujęte w księgach rachunkowych lat ubiegłych "
            L"w tym:";
    }
    return t;
  }();
  return tree;
}

const XmlDefTabela& TabelaPodatkuDochodowego12() {
  static const XmlDefTabela t{PodatekDochodowy12(), KolumnyPodatkuDochodowego12()};
  return t;
}

const std::vector<XmlDef>& DodatkoweInformacjeJednostkaInna12() {
  static const std::vector<XmlDef> v =
      DodatkoweInformacjeInna(L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna", TabelaPodatkuDochodowego12());
  return v;
}
