/*
 * Names months, fills a month list for a period and runs the dialog for a free date range. The
 * dialog writes its two dates as text on loading; on saving it parses both fields, stores what
 * could be read and reports the rest as errors at the fields, which keeps the dialog open.
 */
#include "morfalon/period_dlg.h"

#include <cstdio>
#include <string>

namespace {

const char* const kMonthNames[] = {"Styczeń", "Luty",     "Marzec",   "Kwiecień",    "Maj",      "Czerwiec",
                                   "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};

[[nodiscard]] bool ParseDate(const CString& text, COleDateTime* out) {
  int y = 0, m = 0, d = 0;
  char rest = 0;
  // The trailing %c converts only when something follows the day: "2024-05-01" gives 3 and passes,
  // "2024-05-01x" gives 4 and is refused. The widths are upper limits, so "2024-5-1" passes too.
  if (std::sscanf(text.GetString(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3) return false;
  COleDateTime date;
  // Refuses impossible days such as 2023-02-30; out keeps its old value then.
  if (date.SetDate(y, m, d) != 0) return false;
  *out = date;
  return true;
}

}  // namespace

const char* NazwaMiesiaca(int month, int /*form*/) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }

int LB_FillMiesiace(CComboBox* combo, const COleDateTime& from, const COleDateTime& to) {
  if (!combo || !from.IsValid() || !to.IsValid()) return 0;
  int added = 0;
  for (int year = from.GetYear(), month = from.GetMonth();
       year < to.GetYear() || (year == to.GetYear() && month <= to.GetMonth());) {
    // Year and month share one number: March 2024 is 2024 * 65536 + 3 = 132644867.
    CB_Add(combo, NazwaMiesiaca(month, 21), DWORD_PTR(year * 65536 + month));
    ++added;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return added;
}

CDowolnyOkresDlg::CDowolnyOkresDlg(COleDateTime from, COleDateTime to, CWnd* parent)
    : CVktDialog(UINT(IDD), parent), m_dateFrom(from), m_dateTo(to) {
  // Opened from a dialog of the module: the template is where the opener's came from.
  if (auto* opener = dynamic_cast<CDialog*>(parent)) m_hResource = opener->m_hResource;
}

void CDowolnyOkresDlg::OnLoadData(CVktDataExchange& dx) {
  DLX_Text(dx, IDC_FROM, m_dateFrom.Format("%Y-%m-%d"));
  DLX_Text(dx, IDC_TO, m_dateTo.Format("%Y-%m-%d"));
}

void CDowolnyOkresDlg::OnSaveData(CVktDataExchange& dx) {
  CString from, to;
  DSX_Text(dx, IDC_FROM, from);
  DSX_Text(dx, IDC_TO, to);
  // Both fields are parsed before any error is added, so one attempt can report both.
  const bool fromRead = ParseDate(from, &m_dateFrom), toRead = ParseDate(to, &m_dateTo);
  if (!fromRead) dx.AddError(IDC_FROM, "Należy podać datę w postaci RRRR-MM-DD");
  if (!toRead) dx.AddError(IDC_TO, "Należy podać datę w postaci RRRR-MM-DD");
  // A range that ends before it starts holds no day: nothing would be listed over it.
  if (fromRead && toRead && m_dateTo < m_dateFrom)
    dx.AddError(IDC_TO, ("Data końcowa nie może być wcześniejsza niż data początkowa (" +
                         std::string(m_dateFrom.Format("%Y-%m-%d").GetString()) + ").")
                            .c_str());
}
