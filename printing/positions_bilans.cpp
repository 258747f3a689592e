// Print position lists of the balance sheets of the four kinds, as their definition trees stand: the
// labels are the definitions' own.
#include "definitions/inna/inna.h"
#include "definitions/mala/mala.h"
#include "definitions/mikro_op/mikro_op.h"
#include "printing/print_defs.h"
#include "printing/print_rows.h"

namespace {

// The first argument becomes the caption of the root row, which is never printed, and the second
// its element. tns:Bilans is the root in a document of Jednostka inna itself; inside a document of
// another kind the same form stands under PrintRootBilansJednostkaInna, so the first record's
// element can't serve as the path there.
std::vector<PrintPositionDef> MakeBilansInna() {
  return print_rows::FromDefinition(L"Bilans - Jednostka inna", L"tns:Bilans", BilansJednostkaInna());
}

std::vector<PrintPositionDef> MakeBilansMala() {
  return print_rows::FromDefinition(L"Bilans - Jednostka mała", L"tns:BilansJednostkaMala", BilansJednostkaMala());
}

std::vector<PrintPositionDef> MakeBilansMikro() {
  return print_rows::FromDefinition(L"Bilans - Jednostka mikro", L"tns:BilansJednostkaMikro", BilansJednostkaMikro());
}

std::vector<PrintPositionDef> MakeBilansOp() {
  return print_rows::FromDefinition(L"Bilans - Jednostka organizacji pozarządowych", L"tns:BilansJednostkaOp",
                                    BilansJednostkaOp());
}

}  // namespace

// The function-local static is built by the first call, once even if several threads make it
// together. The returned reference stays valid until program exit.
const std::vector<PrintPositionDef>& PrintPositionsBilansInna() {
  static const std::vector<PrintPositionDef> t = MakeBilansInna();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsBilansMala() {
  static const std::vector<PrintPositionDef> t = MakeBilansMala();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsBilansMikro() {
  static const std::vector<PrintPositionDef> t = MakeBilansMikro();
  return t;
}
const std::vector<PrintPositionDef>& PrintPositionsBilansOp() {
  static const std::vector<PrintPositionDef> t = MakeBilansOp();
  return t;
}
