// Why the statement list disables a command now, in words, from what its grids show: the current
// statement's row (approved, place of filing) and the current part's (computed, approved), as the list's
// own rules read them.
#include <string>
#include <vector>

#include "host/esf_service_internal.h"
#include "platform/mfc/ui_actions.h"

namespace esf_service {
namespace {

// Works out a reason, as text, for a command being disabled, by reading grid cells through
// UiDescribe. ShownIn turns one grid into a Shown, whose cells are then looked up by column title.
// WhyListDisables first makes sure it has the statement grid, then tests the statement and the
// part in turn, and the first condition that fails supplies the text. An empty result means that
// no reason was found here.
constexpr int kStatementGrid = 59648, kPartGrid = 59649;
// Compared exactly, so an empty or absent cell counts as no.
const char kYes[] = "Tak";

// A grid's current row as its columns show it.
struct Shown {
  bool rows = false, current = false;
  std::vector<std::string> columns, row;
  std::string Cell(const std::string& column) const {
    // Both sizes bound the search, because row stays empty when the grid has no current row.
    for (size_t k = 0; k < columns.size() && k < row.size(); ++k)
      if (columns[k] == column) return row[k];
    return "";
  }
  bool Has(const std::string& column) const {
    for (const std::string& c : columns)
      if (c == column) return true;
    return false;
  }
};

Shown ShownIn(HWND view, int grid) {
  Shown shown;
  const HWND window = GetDlgItem(view, grid);
  if (!window) return shown;
  const UiControlState state = UiDescribe(window);
  shown.columns = state.columns;
  shown.rows = !state.rows.empty();
  // curRow counts from 1: 3 reads rows[2], while 0 or a number past the end leaves current false.
  if (state.curRow >= 1 && size_t(state.curRow) <= state.rows.size()) {
    shown.current = true;
    shown.row = state.rows[size_t(state.curRow) - 1];
  }
  return shown;
}

// The part names of the list, by part number.
const char* const kParts[] = {"Wprowadzenie",        "Bilans", "RZiS", "Zestawienie zmian", "Rachunek przepływów",
                              "Dodatkowe informacje"};

}  // namespace

std::string WhyListDisables(HWND view, UINT command) {
  const Shown statement = ShownIn(view, kStatementGrid);
  // Only the statement list says why: another service's grids are not read.
  if (!statement.Has("Zatwierdzony") || !statement.Has("Miejsce składania")) return "";
  // These three commands need no chosen statement, so they get no reason even from an empty list.
  const bool onStatement = command != 13312 && command != 16582 && command != 16593;
  if (onStatement && !statement.current)
    return statement.rows ? "no statement is chosen in the list (steps=cell=59648=ROW:1 chooses one)"
                          : "the list shows no statement";
  if (!onStatement) return "";
  const std::string name = "statement \"" + statement.Cell("Nazwa") + "\"";
  const bool approved = statement.Cell("Zatwierdzony") == kYes;
  const Shown part = ShownIn(view, kPartGrid);
  // The range must match the six entries of kParts: 13315 gives index 2, "RZiS".
  if (command >= 13313 && command <= 13318) {
    const std::string wanted = kParts[command - 13313];
    // The grid is read again because Shown keeps only the current row, and the wanted part may be
    // in another.
    const HWND parts = GetDlgItem(view, kPartGrid);
    for (const auto& row : parts ? UiDescribe(parts).rows : std::vector<std::vector<std::string>>()) {
      // The copy brings the column titles that Cell needs to search the replaced row.
      Shown one = part;
      one.row = row;
      if (one.Cell("Rodzaj elementu") == wanted) return "";
    }
    return "part " + std::to_string(command - 13313) + " (" + wanted + ") is not among the parts chosen for " + name;
  }
  if (command == 16578 || command == 16579 || command == 16592) {
    if (!part.current) return "no part of " + name + " is chosen in the list (steps=cell=59649=ROW:1 chooses one)";
    const std::string which = "part " + part.Cell("Rodzaj elementu") + " of " + name;
    // Tested before approval, so an uncomputed part is reported as such first; 16592 needs nothing
    // more.
    if (part.Cell("Wyliczony") != kYes) return which + " is not computed";
    if (command == 16578 && part.Cell("Zatwierdzony") == kYes) return which + " is approved already";
    if (command == 16579 && part.Cell("Zatwierdzony") != kYes) return which + " is not approved";
    return "";
  }
  if (command == 16583) return approved ? name + " is approved already" : "";
  if (command == 16584 || command == 16580 || command == 16581 || command == 16585 || command == 16591) {
    if (!approved) return name + " is not approved";
    if (command == 16591 && statement.Cell("Miejsce składania") != "KAS")
      return name +
             " is filed with the court register (KRS), and only statements filed with the tax administration "
             "(KAS) are sent";
  }
  return "";
}

}  // namespace esf_service
