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
      {ESF_COL_TITLE, L"Tytuł", L"dtsf:NazwaPozycji", L"dtsf:NazwaPozycji", L"", true, true},
      {ESF_COL_TAG, L"Tag", L"Tag", L"", L"", true, true},
      {ESF_COL_VALUE, L"Wartość w tys.", L"Value", L"", L"", true, true},
      {ESF_COL_THOUSANDS, L"Wartość łączna w tys.", L"dtsf:KwotaA", L"dtsf:Kwota.dtsf:KwotaA", L"", true, true},
      {ESF_COL_THOUSANDS, L"z zysków kapitałowych w tys.", L"dtsf:KwotaB", L"dtsf:Kwota.dtsf:KwotaB", L"", false, true},
      {ESF_COL_THOUSANDS, L"z innych źródeł przychodów w tys.", L"dtsf:KwotaC", L"dtsf:Kwota.dtsf:KwotaC", L"", false,
       true},
      {ESF_COL_TEXT, L"Artykuł - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Art", L"", L"", true, true},
      {ESF_COL_TEXT, L"Ustęp - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Ust", L"", L"", false, true},
      {ESF_COL_TEXT, L"Punkt - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Pkt", L"", L"", false, true},
      {ESF_COL_TEXT, L"Litera - podstawa prawna", L"dtsf:PodstawaPrawna.dtsf:Lit", L"", L"", false, true},
  };
  return set;
}

const XmlDefTabela& TabelaPodatkuDochodowegoTys() {
  static const XmlDefTabela t{PodatekDochodowyTys(), KolumnyPodatkuDochodowegoTys()};
  return t;
}
