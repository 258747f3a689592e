// CSprawozdaniaFinansoweFilterDlg: the statement list's filter bar: one line of drop-down lists that
// restricts the listed statements by a date range (of the period or of the approval date), by
// approval and by export, gives the header list its WHERE text and keeps its choices in the view's
// configuration.
#pragma once

#include "framework/dialogs/vkt_filter_dlg.h"
#include "morfalon/vkt_host.h"
#include "platform/atl/atlbase.h"
#include "platform/com/stream.h"
#include "platform/mfc/oledate.h"

// Period choices of list 3005 besides the months (year * 65536 + month).
constexpr LONG ESF_PERIOD_UNDEFINED = -1;
constexpr LONG ESF_PERIOD_CURRENT = -100;
constexpr LONG ESF_PERIOD_PREVIOUS_YEAR = -101;
constexpr LONG ESF_PERIOD_CURRENT_YEAR = -102;
constexpr LONG ESF_PERIOD_RANGE = -200;
constexpr LONG ESF_STATUS_ANY = -2;

// Tested for presence: a host that offers the calendar-year choices by default.
struct IHostCalendarYears : IUnknown {};
ESF_IID(IHostCalendarYears, "696DCC40-452E-4E32-8A05-AE73AFC75F1E");

class CSprawozdaniaFinansoweFilterDlg : public CVktFilterDlg {
 public:
  explicit CSprawozdaniaFinansoweFilterDlg(IVktInstance* instance);
  ~CSprawozdaniaFinansoweFilterDlg() override;

  CString GetWhere() override;
  // The saved form: 40 bytes, the state's six fields little-endian; a period choice this host does not
  // offer is loaded as the one the bar shows here. Both answer 1.
  [[nodiscard]] virtual BOOL LoadFilter(IStream* stream);
  virtual BOOL SaveFilter(IStream* stream);
  // Takes a period choice; with ask, a free range asks for its dates and the text is shown. False
  // when the choice was refused.
  [[nodiscard]] bool ApplyPeriodChoice(LONG value, bool ask);

  void SubclassControls() override;
  void OnLoadData(CVktDataExchange& dx) override;
  void OnModified(BOOL modified) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The state, for the view and for tests.
  LONG GetDateBasis() const { return m_nDateBasis; }
  LONG GetPeriodChoice() const { return m_nPeriod; }
  const COleDateTime& GetDateFrom() const { return m_dateFrom; }
  const COleDateTime& GetDateTo() const { return m_dateTo; }
  LONG GetApprovalFilter() const { return m_nApproval; }
  LONG GetExportFilter() const { return m_nExport; }
  const CString& GetPeriodText() const { return m_strPeriodText; }

 protected:
  // Which host contexts answer: the period, the fiscal year, the calendar-year switch.
  void AskContexts(bool* period, bool* fiscalYear, bool* calendar);
  // The choice as this host offers it: a calendar choice where the host gives a period or fiscal year is
  // its current one, and the current one where it gives only calendar years is the current year.
  LONG ChoiceForHost(LONG choice);
  // The dates of the current period: the host's period, else its fiscal year, else the calendar year.
  void CurrentPeriodDates(COleDateTime* from, COleDateTime* to);
  void FillPeriodList();
  void ShowPeriodText();
  void SelectByValue(int controlId, LONG value);
  LONG SelectedValue(int controlId);

  CComPtr<IVktInstance> m_pInstance;
  LONG m_nDateBasis = 0;
  LONG m_nPeriod = ESF_PERIOD_CURRENT_YEAR;
  COleDateTime m_dateFrom;
  COleDateTime m_dateTo;
  LONG m_nApproval = ESF_STATUS_ANY;
  LONG m_nExport = ESF_STATUS_ANY;
  CString m_strPeriodText;
};
