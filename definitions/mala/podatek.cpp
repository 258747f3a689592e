// The income-tax reconciliation in thousands of złoty: the schema's type with whole numbers of at most 13
// digits, which the 1-0E statement schema gives the Jednostka inna format of this kind. In 1-2 both
// formats use the reconciliation in złoty.
#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "platform/com/com.h"

namespace {
// The tree has the shape of the reconciliation in złoty, record for record (labels of 1-0E included); only
// the year values of P_ID_1, P_ID_10 and P_ID_11 are whole numbers instead of amounts.
std::vector<XmlDefPozycja> MakePodatekTys() {
  std::vector<XmlDefPozycja> t = PodatekDochodowy();
  for (XmlDefPozycja& p : t)
    if (p.m_nValueCellKind != VT_NULL) p.m_nValueCellKind = VT_I8;
  return t;
}
}  // namespace

const std::vector<XmlDefPozycja>& PodatekDochodowyTys() {
  static const std::vector<XmlDefPozycja> t = MakePodatekTys();
  return t;
}

const std::vector<XmlDefKolumna>& KolumnyPodatkuDochodowegoTys() {
  static const std::vector<XmlDefKolumna> set{
      XmlDefKolumna({.type = ESF_COL_TITLE,
                     .caption = L"Tytuł",
                     .element = L"dtsf:NazwaPozycji",
                     .path = L"dtsf:NazwaPozycji",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_TAG, .caption = L"Tag", .element = L"Tag", .required = true}),
      XmlDefKolumna({.type = ESF_COL_VALUE, .caption = L"Wartość w tys.", .element = L"Value", .required = true}),
      XmlDefKolumna({.type = ESF_COL_THOUSANDS,
                     .caption = L"Wartość łączna w tys.",
                     .element = L"dtsf:KwotaA",
                     .path = L"dtsf:Kwota.dtsf:KwotaA",
                     .required = true}),
      XmlDefKolumna({.type = ESF_COL_THOUSANDS,
                     .caption = L"z zysków kapitałowych w tys.",
                     .element = L"dtsf:KwotaB",
                     .path = L"dtsf:Kwota.dtsf:KwotaB"}),
      XmlDefKolumna({.type = ESF_COL_THOUSANDS,
                     .caption = L"z innych źródeł przychodów w tys.",
                     .element = L"dtsf:KwotaC",
                     .path = L"dtsf:Kwota.dtsf:KwotaC"}),
      XmlDefKolumna({.type = ESF_COL_TEXT,
                     .caption = L"Artykuł - podstawa prawna",
                     .element = L"dtsf:PodstawaPrawna.dtsf:Art",
                     .required = true}),
      XmlDefKolumna(
          {.type = ESF_COL_TEXT, .caption = L"Ustęp - podstawa prawna", .element = L"dtsf:PodstawaPrawna.dtsf:Ust"}),
      XmlDefKolumna(
          {.type = ESF_COL_TEXT, .caption = L"Punkt - podstawa prawna", .element = L"dtsf:PodstawaPrawna.dtsf:Pkt"}),
      XmlDefKolumna(
          {.type = ESF_COL_TEXT, .caption = L"Litera - podstawa prawna", .element = L"dtsf:PodstawaPrawna.dtsf:Lit"}),
  };
  return set;
}

const XmlDefTabela& TabelaPodatkuDochodowegoTys() {
  static const XmlDefTabela t{PodatekDochodowyTys(), KolumnyPodatkuDochodowegoTys()};
  return t;
}
