// The framework library's months and periods: month names, the month list of a period, and the free
// range dialog that asks for two dates.
#pragma once

#include "morfalon/vkt_dialog.h"
#include "platform/mfc/oledate.h"

// The name of month 1 to 12 ("Styczeń" ...), capitalised; an empty text for any other month. Every form
// the callers ask for (21: the month alone, as a list shows it) is the nominative.
const char* NazwaMiesiaca(int month, int form);
// Adds the months from the month of from to that of to, each named by NazwaMiesiaca (form 21) with the
// item value year * 65536 + month; answers the number of items added.
int LB_FillMiesiace(CComboBox* combo, const COleDateTime& from, const COleDateTime& to);

// The free range (template 26299): two dates typed as YYYY-MM-DD (from 3001, to 3002). OK is refused
// with an error at the field while a date cannot be read, or while the range ends before it starts.
class CDowolnyOkresDlg : public CVktDialog {
 public:
  enum { IDD = 26299, IDC_FROM = 3001, IDC_TO = 3002 };
  CDowolnyOkresDlg(COleDateTime from, COleDateTime to, CWnd* parent);
  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;

  COleDateTime m_dateFrom, m_dateTo;
};
