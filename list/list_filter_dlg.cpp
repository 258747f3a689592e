/*
 * Keeps a period choice, its two dates, a date basis and two status filters, and turns them into a
 * WHERE text. The host's interfaces decide which period choices are offered: its own current
 * period or fiscal year, or else calendar years. New period choices from the lists and from a
 * saved state go through ApplyPeriodChoice, which keeps the choice and its dates in step. A change
 * is sent to the parent window, which can then read the new condition. The state is loaded and
 * saved as a fixed sequence of fields, so reading and writing must keep the same order.
 */
#include "list/list_filter_dlg.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/services/service_view.h"
#include "morfalon/period_dlg.h"
#include "morfalon/stream_tools.h"
#include "morfalon/vkt_controls.h"
#include "platform/base/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/controls.h"

namespace {

constexpr int kIdcBasis = 3010;
constexpr int kIdcPeriod = 3005;
constexpr int kIdcApproval = 3011;
constexpr int kIdcExport = 3012;

COleDateTime YearStart(int year) { return COleDateTime(year, 1, 1, 0, 0, 0); }
COleDateTime YearEnd(int year) { return COleDateTime(year, 12, 31, 0, 0, 0); }
int CurrentYear() { return COleDateTime(EsfToday()).GetYear(); }

// Month names in lower case: the Polish letters of their UTF-8 spelling included.
std::string LowerMonthName(int month) {
  CString name(NazwaMiesiaca(month, 21));
  name.MakeLower();
  return name.GetString();
}

}  // namespace

CSprawozdaniaFinansoweFilterDlg::CSprawozdaniaFinansoweFilterDlg(IVktInstance* instance)
    : CVktFilterDlg(7015, nullptr), m_pInstance(instance) {
  m_hResource = AfxGetResourceHandle();
  bool period = false, fiscalYear = false, calendar = false;
  AskContexts(&period, &fiscalYear, &calendar);
  // The default matches what CurrentPeriodDates returns: the host's dates where it has a period or
  // fiscal year, otherwise January 1 to December 31 of this year.
  m_nPeriod = period || fiscalYear ? ESF_PERIOD_CURRENT : ESF_PERIOD_CURRENT_YEAR;
  CurrentPeriodDates(&m_dateFrom, &m_dateTo);
  static const int kModified[] = {kIdcBasis, kIdcPeriod, kIdcApproval, kIdcExport};
  SetCtrlIdsForModified(kModified, 4);
}

CSprawozdaniaFinansoweFilterDlg::~CSprawozdaniaFinansoweFilterDlg() = default;

// Asks the host anew on each call and caches nothing. Without an instance all three answers are
// false.
void CSprawozdaniaFinansoweFilterDlg::AskContexts(bool* period, bool* fiscalYear, bool* calendar) {
  *period = *fiscalYear = *calendar = false;
  if (!m_pInstance) return;
  const auto has = [&](REFIID iid) {
    CComPtr<IUnknown> unknown;
    const HRESULT hr = m_pInstance->QueryInterface(iid, reinterpret_cast<void**>(&unknown.p));
    // Only E_NOINTERFACE means "not offered". Another failure is raised as a _com_error, so that a
    // host in trouble is not mistaken for one without the context.
    if (hr == E_NOINTERFACE) return false;
    if (FAILED(hr)) _com_issue_error(hr);
    return true;
  };
  *period = has(IID_IHostPeriod);
  *fiscalYear = has(IID_IHostFiscalYear);
  *calendar = has(IID_IHostCalendarYears);
}

// The calendar year is written first and replaced only after a successful host call, so both dates
// are set on every return. A host that has IHostPeriod is not asked for its fiscal year, even if
// the period call fails.
void CSprawozdaniaFinansoweFilterDlg::CurrentPeriodDates(COleDateTime* from, COleDateTime* to) {
  const int year = CurrentYear();
  *from = YearStart(year);
  *to = YearEnd(year);
  if (!m_pInstance) return;
  DATE first = 0, last = 0;
  CComPtr<IHostPeriod> period;
  CComPtr<IHostFiscalYear> fiscalYear;
  HRESULT hr = E_FAIL;
  if (SUCCEEDED(m_pInstance->QueryInterface(IID_IHostPeriod, reinterpret_cast<void**>(&period.p))))
    hr = period->GetCurrentPeriodDates(&first, &last);
  else if (SUCCEEDED(m_pInstance->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&fiscalYear.p))))
    hr = fiscalYear->GetCurrentYearDates(&first, &last);
  if (FAILED(hr)) return;
  *from = COleDateTime(first);
  *to = COleDateTime(last);
}

// Clears the selection first, so a value that is no item, such as a month of another year, leaves
// the list with nothing selected.
void CSprawozdaniaFinansoweFilterDlg::SelectByValue(int controlId, LONG value) {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(controlId));
  if (!combo) return;
  combo->SetCurSel(-1);
  // Item data is pointer-sized; cutting it back to LONG restores the negative choices, so -100
  // stored as DWORD_PTR compares equal to -100 again.
  for (int i = 0; i < combo->GetCount(); ++i)
    if (LONG(combo->GetItemData(i)) == value) {
      combo->SetCurSel(i);
      break;
    }
}

// Answers -1 when the control is missing or nothing is selected.
LONG CSprawozdaniaFinansoweFilterDlg::SelectedValue(int controlId) {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(controlId));
  const int sel = combo ? combo->GetCurSel() : -1;
  return sel < 0 ? -1 : LONG(combo->GetItemData(sel));
}

void CSprawozdaniaFinansoweFilterDlg::FillPeriodList() {
  auto* combo = static_cast<CComboBox*>(GetDlgItem(kIdcPeriod));
  if (!combo) return;
  CB_ResetContent(combo);
  bool period = false, fiscalYear = false, calendar = false;
  AskContexts(&period, &fiscalYear, &calendar);
  if (period || fiscalYear) {
    CB_Add(combo, fiscalYear ? "bieżący rok obrotowy" : "bieżący okres", DWORD_PTR(ESF_PERIOD_CURRENT));
    // The empty entries are separators with data 0. Picking one reaches ApplyPeriodChoice as month
    // 0 and is refused.
    CB_Add(combo, "", 0);
    CB_Add(combo, "z zakresu", DWORD_PTR(ESF_PERIOD_RANGE));
    CB_Add(combo, "", 0);
  } else {
    CB_Add(combo, "nieokreślony", DWORD_PTR(ESF_PERIOD_UNDEFINED));
    CB_Add(combo, "", 0);
    CB_Add(combo, "poprzedni rok", DWORD_PTR(ESF_PERIOD_PREVIOUS_YEAR));
    CB_Add(combo, "bieżący rok", DWORD_PTR(ESF_PERIOD_CURRENT_YEAR));
    CB_Add(combo, "", 0);
    CB_Add(combo, "z zakresu", DWORD_PTR(ESF_PERIOD_RANGE));
    CB_Add(combo, "", 0);
  }
  const int year = CurrentYear();
  // Only the current calendar year's months are passed for listing, whichever branch ran above.
  LB_FillMiesiace(combo, YearStart(year), YearEnd(year));
}

// Builds the text from the choice and the stored dates, so both must be up to date before the
// call. The text is kept in m_strPeriodText even when the control does not exist yet.
void CSprawozdaniaFinansoweFilterDlg::ShowPeriodText() {
  char text[128] = {};
  if (m_nPeriod == ESF_PERIOD_RANGE) {
    std::snprintf(text, sizeof text, "od %s do %s", m_dateFrom.Format("%Y-%m-%d").GetString(),
                  m_dateTo.Format("%Y-%m-%d").GetString());
  } else if (m_nPeriod == ESF_PERIOD_CURRENT_YEAR || m_nPeriod == ESF_PERIOD_PREVIOUS_YEAR) {
    // The year comes from the stored start date, not from the clock, so the text agrees with the
    // dates the filter uses.
    std::snprintf(text, sizeof text, "z roku %4ld", m_dateFrom.IsValid() ? long(m_dateFrom.GetYear()) : -1L);
  } else if (m_nPeriod == ESF_PERIOD_CURRENT) {
    bool period = false, fiscalYear = false, calendar = false;
    AskContexts(&period, &fiscalYear, &calendar);
    std::snprintf(text, sizeof text, "%s", fiscalYear ? "bieżący okres obrotowy" : "bieżący okres");
  } else if (m_nPeriod == ESF_PERIOD_UNDEFINED) {
    std::snprintf(text, sizeof text, "(nieokreślony)");
  } else if (m_nPeriod % 65536 >= 1 && m_nPeriod % 65536 <= 12) {
    // Splits a month choice: 132644867 is 2024 * 65536 + 3, so the division gives 2024 and the
    // remainder 3, March.
    std::snprintf(text, sizeof text, "%s %4d", LowerMonthName(int(m_nPeriod % 65536)).c_str(), int(m_nPeriod / 65536));
  }
  m_strPeriodText = text;
  if (CWnd* combo = GetDlgItem(kIdcPeriod)) {
    combo->SetWindowText(text);
    Relayout();
  }
}

// Sets the dates first and m_nPeriod last; a refusal returns before either has changed. With ask
// false no dialog opens and no text is drawn, which lets LoadFilter use it before the window
// exists.
bool CSprawozdaniaFinansoweFilterDlg::ApplyPeriodChoice(LONG value, bool ask) {
  if (value == ESF_PERIOD_RANGE) {
    // Unasked, the range keeps the dates it was given.
    if (ask) {
      CDowolnyOkresDlg range(m_dateFrom, m_dateTo, this);
      if (range.DoModal() != IDOK) {
        // On cancel the list already stands on the range entry, so the selection and the text are
        // put back to the choice still in force.
        SelectByValue(kIdcPeriod, m_nPeriod);
        ShowPeriodText();
        return false;
      }
      m_dateFrom = range.m_dateFrom;
      m_dateTo = range.m_dateTo;
    }
  } else if (value == ESF_PERIOD_CURRENT_YEAR || value == ESF_PERIOD_PREVIOUS_YEAR) {
    const int year = CurrentYear() - (value == ESF_PERIOD_PREVIOUS_YEAR ? 1 : 0);
    m_dateFrom = YearStart(year);
    m_dateTo = YearEnd(year);
  } else if (value == ESF_PERIOD_CURRENT || value == ESF_PERIOD_UNDEFINED) {
    // The undefined choice gets dates too, although GetWhere ignores them; they serve as the
    // starting range if the person picks a range next.
    CurrentPeriodDates(&m_dateFrom, &m_dateTo);
  } else {
    const int year = int(value / 65536), month = int(value % 65536);
    COleDateTime first, next;
    // Catches the separators, whose value is 0, and years that SetDate cannot represent.
    if (month < 1 || month > 12 || first.SetDate(year, month, 1) != 0) return false;
    // The last day of the month is the day before the next month starts: for February 2024 that is
    // 2024-03-01 less one, 2024-02-29. December rolls over to January of the next year.
    next.SetDate(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1);
    m_dateFrom = first;
    m_dateTo = COleDateTime(DATE(next) - 1);
  }
  m_nPeriod = value;
  if (ask) ShowPeriodText();
  return true;
}

void CSprawozdaniaFinansoweFilterDlg::SubclassControls() {
  CVktFilterDlg::SubclassControls();
  // The lists are links: 3005 shows its period ("od ... do ...", a month of another year) though no item says it.
  for (int id : {kIdcBasis, kIdcPeriod, kIdcApproval, kIdcExport})
    if (CWnd* list = GetDlgItem(id)) VktMakeLinkList(list->m_hWnd);
}

void CSprawozdaniaFinansoweFilterDlg::OnLoadData(CVktDataExchange& dx) {
  if (!dx.IsLoading()) return;
  // The choice and its dates change together: the list is filtered by what the bar shows.
  if (const LONG choice = ChoiceForHost(m_nPeriod); choice != m_nPeriod) (void)ApplyPeriodChoice(choice, false);

  static const VKT_CB_ENTRY kBasis[] = {{0, "okresu"}, {1, "daty zatwierdzenia"}};
  static const VKT_CB_ENTRY kApproval[] = {{-2, "(dowolne)"}, {0, "niezatwierdzone"}, {1, "zatwierdzone"}};
  static const VKT_CB_ENTRY kExport[] = {{-2, "(dowolne)"}, {0, "niewyeksportowane"}, {1, "wyeksportowane"}};
  if (auto* c = static_cast<CComboBox*>(GetDlgItem(kIdcBasis))) CB_Fill(c, kBasis, 2);
  // The entries must be in place before SelectByValue looks for them below.
  FillPeriodList();
  if (auto* c = static_cast<CComboBox*>(GetDlgItem(kIdcApproval))) CB_Fill(c, kApproval, 3);
  if (auto* c = static_cast<CComboBox*>(GetDlgItem(kIdcExport))) CB_Fill(c, kExport, 3);
  SelectByValue(kIdcBasis, m_nDateBasis);
  SelectByValue(kIdcPeriod, m_nPeriod);
  SelectByValue(kIdcApproval, m_nApproval);
  SelectByValue(kIdcExport, m_nExport);
  // Comes last because selecting an item also changes what the list shows, and the period's own
  // text must replace it.
  ShowPeriodText();
}

// Examples: on a host with a fiscal year -102 becomes -100; on one with calendar years alone -100
// becomes -102. Ranges and months pass through unchanged, as does everything on a host that offers
// none of the three contexts.
LONG CSprawozdaniaFinansoweFilterDlg::ChoiceForHost(LONG choice) {
  bool period = false, fiscalYear = false, calendar = false;
  AskContexts(&period, &fiscalYear, &calendar);
  if ((period || fiscalYear) &&
      (choice == ESF_PERIOD_UNDEFINED || choice == ESF_PERIOD_PREVIOUS_YEAR || choice == ESF_PERIOD_CURRENT_YEAR))
    return ESF_PERIOD_CURRENT;
  if (!period && !fiscalYear && calendar && choice == ESF_PERIOD_CURRENT) return ESF_PERIOD_CURRENT_YEAR;
  return choice;
}

BOOL CSprawozdaniaFinansoweFilterDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Selection changes that arrive while the lists are being loaded are ignored, so filling them
  // does not overwrite the state. The fields are updated before the base class gets the message,
  // so a query it sets off sees the new values.
  if (lParam && HIWORD(wParam) == CBN_SELCHANGE && !IsLoading()) {
    const int id = LOWORD(wParam);
    const LONG value = SelectedValue(id);
    if (id == kIdcBasis) m_nDateBasis = value;
    if (id == kIdcApproval) m_nApproval = value;
    if (id == kIdcExport) m_nExport = value;
    // A refused period choice changes nothing, so nothing is filtered again.
    if (id == kIdcPeriod && !ApplyPeriodChoice(value, true)) return TRUE;
  }
  return CVktFilterDlg::OnCommand(wParam, lParam);
}

void CSprawozdaniaFinansoweFilterDlg::OnModified(BOOL modified) {
  // Before the window exists there is no parent to tell, and the call that clears the flag needs
  // no message.
  if (!modified || !m_hWnd) return;
  // The flag is cleared before the message goes out: SendMessage returns only when the parent has
  // finished, and the next change must count as new.
  SetModified(FALSE);
  if (CWnd* parent = GetParent()) parent->SendMessage(VKT_WM_PANE_DATA_CHANGED, 1, reinterpret_cast<LPARAM>(m_hWnd));
}

// Joins the active conditions with AND. With an undefined period and both statuses on "any" the
// result is empty, meaning no restriction.
CString CSprawozdaniaFinansoweFilterDlg::GetWhere() {
  std::string where;
  const auto add = [&](const std::string& part) { where += (where.empty() ? "" : " AND ") + part; };
  if (m_nPeriod != ESF_PERIOD_UNDEFINED) {
    // By period, a statement matches when its period overlaps the range, not only when it lies
    // inside: 2023-07-01 to 2024-06-30 is listed for the year 2024. By approval, the single date
    // must lie within the range, so a row whose date is NULL drops out. Both formats take the end
    // date first, then the start date.
    const char* format = m_nDateBasis == 1 ? "sfn_DataZatwierdzenia <= %s AND sfn_DataZatwierdzenia >= %s"
                                           : "sfn_OkresOd <= %s AND sfn_OkresDo >= %s";
    char text[256];
    std::snprintf(text, sizeof text, format, SqlOkDate(m_dateTo).c_str(), SqlOkDate(m_dateFrom).c_str());
    add(text);
  }
  if (m_nExport != ESF_STATUS_ANY) add("sfn_Wyeksportowany = " + std::to_string(m_nExport == 1 ? 1 : 0));
  if (m_nApproval != ESF_STATUS_ANY) add("sfn_Zatwierdzony = " + std::to_string(m_nApproval == 1 ? 1 : 0));
  return CString(where.c_str());
}

namespace {

struct SavedDate {
  DATE date;
  int32_t status;
};

// False when the stream does not hold the whole date.
[[nodiscard]] bool ReadDate(IStream* stream, COleDateTime* date) {
  unsigned char bytes[12] = {};
  ULONG read = 0;
  // A successful Read may still deliver fewer bytes, at the end of the stream for instance, so the
  // count is checked as well.
  if (FAILED(stream->Read(bytes, 12, &read)) || read != 12) return false;
  DATE d = 0;
  int32_t status = 0;
  std::memcpy(&d, bytes, 8);
  std::memcpy(&status, bytes + 8, 4);
  *date = COleDateTime(d);
  // Set after the assignment, which brings a status of its own; this way a date saved as invalid
  // is loaded as invalid.
  date->SetStatus(COleDateTime::DateTimeStatus(status));
  return true;
}

// False unless the stream took every byte.
[[nodiscard]] bool WriteAll(IStream* stream, const void* bytes, ULONG size) {
  ULONG written = 0;
  return SUCCEEDED(stream->Write(bytes, size, &written)) && written == size;
}

// Copies the value and the status into a 12-byte buffer, 8 and 4 bytes, the layout ReadDate
// expects. Writing the fields one by one keeps structure padding out of the saved form.
[[nodiscard]] bool WriteDate(IStream* stream, const COleDateTime& date) {
  unsigned char bytes[12] = {};
  const DATE d = date;
  const int32_t status = int32_t(date.GetStatus());
  std::memcpy(bytes, &d, 8);
  std::memcpy(bytes + 8, &status, 4);
  return WriteAll(stream, bytes, 12);
}

}  // namespace

// Reads into locals and checks everything before it touches a member. It returns TRUE on a bad
// state as well, so the caller cannot tell from the result whether the state was used.
BOOL CSprawozdaniaFinansoweFilterDlg::LoadFilter(IStream* stream) {
  if (!stream) return TRUE;
  LONG basis = 0, period = 0, approval = 0, exported = 0;
  COleDateTime from, to;
  // Each field is read whole or the state counts as short.
  bool whole = true;
  const auto read = [&](LONG* value) {
    ULONG got = 0;
    // Once one read fails, the && skips the rest, so later fields are never taken from a wrong
    // position.
    whole = whole && SUCCEEDED(stream->Read(value, 4, &got)) && got == 4;
  };
  read(&basis);
  read(&period);
  whole = whole && ReadDate(stream, &from) && ReadDate(stream, &to);
  read(&approval);
  read(&exported);
  // A short or out-of-range state keeps the defaults.
  const auto status = [](LONG v) { return v == ESF_STATUS_ANY || v == 0 || v == 1; };
  // The test for a positive value comes first; the remainder then has to be a month from 1 to 12.
  const bool month = period > 0 && period % 65536 >= 1 && period % 65536 <= 12;
  const bool choice = period == ESF_PERIOD_UNDEFINED || period == ESF_PERIOD_CURRENT ||
                      period == ESF_PERIOD_PREVIOUS_YEAR || period == ESF_PERIOD_CURRENT_YEAR ||
                      period == ESF_PERIOD_RANGE || month;
  if (!whole || (basis != 0 && basis != 1) || !choice || !status(approval) || !status(exported) ||
      (period == ESF_PERIOD_RANGE && (!from.IsValid() || !to.IsValid())))
    return TRUE;
  // Only a range needs its saved dates, and they must be in the members before ApplyPeriodChoice,
  // which keeps them when it does not ask. For other choices the dates are worked out afresh, so a
  // saved "current year" moves on with the calendar.
  if (period == ESF_PERIOD_RANGE) {
    m_dateFrom = from;
    m_dateTo = to;
  }
  // The list's first query comes before the bar is shown: a choice this host does not offer is taken as the
  // one the bar will show, with its dates, so that the first list is what the bar says. A month of a year
  // no date can hold is out of range too: it keeps the defaults whole.
  if (!ApplyPeriodChoice(ChoiceForHost(period), false)) return TRUE;
  m_nDateBasis = basis;
  m_nApproval = approval;
  m_nExport = exported;
  return TRUE;
}

// Writes basis, period, both dates, approval and export: 4 + 4 + 12 + 12 + 4 + 4 = 40 bytes, in
// the order LoadFilter reads them. The && stops at the first write that fails.
BOOL CSprawozdaniaFinansoweFilterDlg::SaveFilter(IStream* stream) {
  if (!stream) return TRUE;
  // A state the stream did not take whole is not kept: the view then keeps the one it had.
  const bool written = WriteAll(stream, &m_nDateBasis, 4) && WriteAll(stream, &m_nPeriod, 4) &&
                       WriteDate(stream, m_dateFrom) && WriteDate(stream, m_dateTo) &&
                       WriteAll(stream, &m_nApproval, 4) && WriteAll(stream, &m_nExport, 4);
  return written ? TRUE : FALSE;
}
