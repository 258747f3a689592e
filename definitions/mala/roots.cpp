// Root vectors of the Jednostka mała element types whose parts are position grids or lists: the kind's own
// balance sheet, profit and loss accounts and additional information, and the parts it may write in the
// Jednostka inna format, with the Jednostka inna trees under this kind's root elements.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/mala/mala.h"
#include "platform/com/com.h"

namespace {

// The part's element when it only holds one of the schema's variants.
XmlDef Container(const wchar_t* element) { return XmlDef({.level = 1, .element = element, .required = true}); }

XmlDef Grid(int32_t level, const wchar_t* element, const XmlDefTabela& table) {
  return XmlDef({.level = level,
                 .element = element,
                 .page = ESF_PAGE_GRID,
                 .control = ESF_CTRL_GRID,
                 .source = ESF_SRC_AMOUNTS,
                 .required = true,
                 .table = &table});
}

// Without a message of its own: an empty list is reported with the default text of lists.
XmlDef Attachments() {
  return XmlDef({.level = 2,
                 .element = L"tns:DodatkoweInformacjeIObjasnienia",
                 .page = ESF_PAGE_ATTACHMENTS,
                 .control = ESF_CTRL_GRID,
                 .source = ESF_SRC_ITEMS,
                 .required = true,
                 .table = &TabelaZalacznikow()});
}

std::vector<XmlDef> Variant(const wchar_t* container, const wchar_t* grid, const XmlDefTabela& table) {
  return {Container(container), Grid(2, grid, table)};
}

std::vector<XmlDef> Additional(const wchar_t* root, const XmlDefTabela& tax) {
  return {Container(root), Attachments(), Grid(2, L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego", tax)};
}

const wchar_t kRZiSMala[] = L"tns:RZiSJednostkaMala";
const wchar_t kRZiSInna[] = L"tns:RZiSJednostkaInna";
const wchar_t kPrzeplywy[] = L"tns:RachPrzeplywowJednostkaInna";
const wchar_t kDodatkoweMala[] = L"tns:DodatkoweInformacjeIObjasnieniaJednostkaMala";
const wchar_t kDodatkoweInna[] = L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna";

}  // namespace

#define ESF_ROOT(name, ...)                           \
  const std::vector<XmlDef>& name() {                 \
    static const std::vector<XmlDef> v = __VA_ARGS__; \
    return v;                                         \
  }

// ---- 1-0E ----
ESF_ROOT(RootBilansJednostkaMala, {Grid(1, L"tns:BilansJednostkaMala", TabelaBilansJednostkaMala())})
ESF_ROOT(RootBilansMalaJednostkaInna, {Grid(1, L"tns:BilansJednostkaInna", TabelaBilansJednostkaInna())})
ESF_ROOT(RootRZiSKalkJednostkaMala, Variant(kRZiSMala, L"jma:RZiSKalk", TabelaRZiSKalkJednostkaMala()))
ESF_ROOT(RootRZiSPorJednostkaMala, Variant(kRZiSMala, L"jma:RZiSPor", TabelaRZiSPorJednostkaMala()))
ESF_ROOT(RootRZiSKalkMalaJednostkaInna, Variant(kRZiSInna, L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna()))
ESF_ROOT(RootRZiSPorMalaJednostkaInna, Variant(kRZiSInna, L"jin:RZiSPor", TabelaRZiSPorJednostkaInna()))
ESF_ROOT(RootZestZmianWKapitaleMalaJednostkaInna,
         {Grid(1, L"tns:ZestZmianWKapitaleJednostkaInna", TabelaZestZmianWKapitaleJednostkaInna())})
ESF_ROOT(RootPrzeplywyBezpMalaJednostkaInna,
         Variant(kPrzeplywy, L"jin:PrzeplywyBezp", TabelaPrzeplywyBezpJednostkaInna()))
ESF_ROOT(RootPrzeplywyPosrMalaJednostkaInna,
         Variant(kPrzeplywy, L"jin:PrzeplywyPosr", TabelaPrzeplywyPosrJednostkaInna()))
ESF_ROOT(DodatkoweInformacjeJednostkaMala, Additional(kDodatkoweMala, TabelaPodatkuDochodowego()))
// The 1-0E statement schema gives the Jednostka inna format the income tax in thousands.
ESF_ROOT(DodatkoweInformacjeMalaJednostkaInna, Additional(kDodatkoweInna, TabelaPodatkuDochodowegoTys()))

// ---- 1-2 ----
ESF_ROOT(RootBilansJednostkaMala12, {Grid(1, L"tns:BilansJednostkaMala", TabelaBilansJednostkaMala12())})
ESF_ROOT(RootBilansMalaJednostkaInna12, {Grid(1, L"tns:BilansJednostkaInna", TabelaBilansJednostkaInna12())})
ESF_ROOT(RootRZiSKalkJednostkaMala12, Variant(kRZiSMala, L"jma:RZiSKalk", TabelaRZiSKalkJednostkaMala12()))
ESF_ROOT(RootRZiSPorJednostkaMala12, Variant(kRZiSMala, L"jma:RZiSPor", TabelaRZiSPorJednostkaMala12()))
ESF_ROOT(RootRZiSKalkMalaJednostkaInna12, Variant(kRZiSInna, L"jin:RZiSKalk", TabelaRZiSKalkJednostkaInna12()))
ESF_ROOT(RootRZiSPorMalaJednostkaInna12, Variant(kRZiSInna, L"jin:RZiSPor", TabelaRZiSPorJednostkaInna12()))
ESF_ROOT(RootZestZmianWKapitaleMalaJednostkaInna12,
         {Grid(1, L"tns:ZestZmianWKapitaleJednostkaInna", TabelaZestZmianWKapitaleJednostkaInna12())})
ESF_ROOT(RootPrzeplywyBezpMalaJednostkaInna12,
         Variant(kPrzeplywy, L"jin:PrzeplywyBezp", TabelaPrzeplywyBezpJednostkaInna12()))
ESF_ROOT(RootPrzeplywyPosrMalaJednostkaInna12,
         Variant(kPrzeplywy, L"jin:PrzeplywyPosr", TabelaPrzeplywyPosrJednostkaInna12()))
// Both formats take the income tax in złoty; the attachments keep the 1-0E pair.
ESF_ROOT(DodatkoweInformacjeJednostkaMala12, Additional(kDodatkoweMala, TabelaPodatkuDochodowego12()))
ESF_ROOT(DodatkoweInformacjeMalaJednostkaInna12, Additional(kDodatkoweInna, TabelaPodatkuDochodowego12()))
