// The host's accounting lock date and the approval-date dialog.
//
// A statement whose period ends on or before the host's lock date (host parameter 240) must not be
// changed or deleted. When a statement is approved, the user is asked for the date on which it was
// drawn up (template 26255); that date becomes its approval date.
#pragma once

#include "morfalon/vkt_dialog.h"
#include "morfalon/vkt_host.h"
#include "platform/mfc/oledate.h"

// The date lies on or before the host's lock date.
constexpr HRESULT ESF_E_PERIOD_LOCKED = HR(0x80040F99);
// The lock date the host holds cannot be read, or is no date: the error information says which and what to do.
constexpr HRESULT ESF_E_LOCK_DATE_UNREADABLE = HR(0x800418CC);
// The host parameter that holds the lock date, and its field.
constexpr LONG ESF_PARAM_LOCK_DATE = 240;
inline constexpr wchar_t kLockDateField[] = L"bl_BlokadaKlv";
// What the statement objects pass as the context of the parameter call.
constexpr LONG ESF_LOCK_DATE_CONTEXT = -999;

// S_OK when date is not locked; ESF_E_PERIOD_LOCKED when it is on or before the lock date (the time
// of day counts: equal moments are locked). E_POINTER without host; E_FAIL when the host does not
// offer its fiscal-year interface; ESF_E_LOCK_DATE_UNREADABLE, with its reason, when the lock date cannot be
// read or is no date.
[[nodiscard]] HRESULT CheckLockDate(IVktInstance* instance, LONG context, DATE date);

// The lock date field of parameter 240 (VT_NULL when nothing is locked). The ERP host is asked with
// GetParamFromDbEx(240, context, 0), the other with GetParam(240).
[[nodiscard]] HRESULT ReadLockDateParam(IVktInstance* instance, LONG context, VARIANT* lockDate);

// The approval-date dialog. The caller presets m_dtData (else it is the moment of construction),
// runs DoModal and takes m_dtData on IDOK.
class CDataZatwierdzeniaDlg : public CVktDialog {
  DECLARE_DYNAMIC(CDataZatwierdzeniaDlg)
 public:
  enum { IDD = 26255 };
  static constexpr int IDC_COLOR_STRIP = 138;
  static constexpr int IDC_DATA = 3010;

  CDataZatwierdzeniaDlg();

  COleDateTime m_dtData;
  // The period the statement covers (invalid: not known): a statement is approved after its period ends.
  COleDateTime m_dtPeriodFrom, m_dtPeriodTo;

  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;

 private:
  // The text put into the date edit, to tell an untouched date from an entered one.
  CString m_loadedText;
};
