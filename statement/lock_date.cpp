/*
 * Reads the host's lock date, compares a statement's date with it, and runs the dialog that takes
 * an approval date. CheckLockDate gets the raw field through ReadLockDateParam, takes a null as
 * "nothing is locked", and turns a failure to read or convert it into one error code with a Polish
 * explanation. The dialog shows m_dtData as a day and stores the entered one only when it parses
 * and does not precede the period's end.
 */
#include "statement/lock_date.h"

#include "framework/objects/error_info.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

[[nodiscard]] HRESULT ReadLockDateParam(IVktInstance* instance, LONG context, VARIANT* lockDate) {
  if (!instance || !lockDate) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    CComPtr<IUnknown> param;
    HRESULT hr;
    if (CRtInstance::IsERP()) {
      hr = instance->GetParamFromDbEx(ESF_PARAM_LOCK_DATE, _variant_t(context), _variant_t(0), &param);
    } else {
      hr = instance->GetParam(ESF_PARAM_LOCK_DATE, &param);
    }
    if (FAILED(hr)) return hr;
    // A call that succeeds but hands over no object counts as a failure, since the query below
    // needs one.
    if (!param) return E_POINTER;
    _RecordsetPtr rs;
    hr = rs.QueryFrom(param);
    if (FAILED(hr)) return hr;
    _variant_t value = rs->GetCollect(_variant_t(kLockDateField));
    // The field is read before this, so a GetCollect that throws leaves the caller's value as it
    // was. The caller must pass an initialised VARIANT, and owns what Detach hands over.
    VariantClear(lockDate);
    *lockDate = value.Detach();
    return S_OK;
  });
}

[[nodiscard]] HRESULT CheckLockDate(IVktInstance* instance, LONG context, DATE date) {
  if (!instance) return E_POINTER;
  return VktComCall([&]() -> HRESULT {
    CComPtr<IHostFiscalYear> year;
    // The interface is only asked for, as a condition: without it the lock date is not read at
    // all.
    if (FAILED(instance->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&year))) || !year) return E_FAIL;
    // Whatever keeps the lock date from being read, the person is told which setting to look at, never a
    // code or the database's words.
    auto unreadable = [](const std::wstring& what) {
      return ReportErrorText(GUID_NULL, IID_NULL, ESF_E_LOCK_DATE_UNREADABLE,
                             L"Nie można sprawdzić, czy okres e-Sprawozdania nie jest zablokowany: " + what +
                                 L" Popraw datę blokady okresu (bl_BlokadaKlv) w ustawieniach programu albo ją usuń.");
    };
    _variant_t lock;
    HRESULT hr = ReadLockDateParam(instance, context, &lock);
    if (FAILED(hr)) return unreadable(L"nie można odczytać daty blokady okresu.");
    if (VariantIsNull(lock)) return S_OK;
    _variant_t asDate;
    // A field that holds text is accepted too, as long as it converts to a date.
    if (FAILED(VariantChangeType(&asDate, &lock, 0, VT_DATE))) {
      _variant_t text;
      const bool shown = SUCCEEDED(VariantChangeType(&text, &lock, 0, VT_BSTR)) && text.bstrVal;
      return unreadable(shown
                            ? L"data blokady okresu „" + std::wstring(text.bstrVal).substr(0, 60) + L"” nie jest datą."
                            : std::wstring(L"data blokady okresu nie jest datą."));
    }
    // A lock of 31 March 00:00 locks a date of 31 March 00:00, but not one of 31 March 12:00.
    return COleDateTime(date) <= COleDateTime(asDate.date) ? ESF_E_PERIOD_LOCKED : S_OK;
  });
}

// ---- CDataZatwierdzeniaDlg -----------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDataZatwierdzeniaDlg, CVktDialog)

CDataZatwierdzeniaDlg::CDataZatwierdzeniaDlg() : CVktDialog(IDD), m_dtData(COleDateTime::GetCurrentTime()) {
  if (CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert()) {
    CComPtr<IVktSkin> skin;
    if (SUCCEEDED(instance->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin))) && skin) SetSkin(skin);
  }
  SetColorWindowBkgnd(IDC_COLOR_STRIP);
  SetHelpKey("eSprawozdania_finansowe");
  m_dtPeriodFrom.SetStatus(COleDateTime::null);
  m_dtPeriodTo.SetStatus(COleDateTime::null);
}

void CDataZatwierdzeniaDlg::OnLoadData(CVktDataExchange& dx) {
  m_loadedText = m_dtData.GetStatus() == COleDateTime::valid ? m_dtData.Format("%Y-%m-%d") : CString();
  DLX_Text(dx, IDC_DATA, m_loadedText);
}

void CDataZatwierdzeniaDlg::OnSaveData(CVktDataExchange& dx) {
  CString text;
  DSX_Text(dx, IDC_DATA, text);
  // An untouched edit keeps the full moment it was loaded with (the edit shows the day only).
  COleDateTime entered = m_dtData;
  // For unchanged text the parse is not run at all, so entered keeps its time of day.
  if (text.str() != m_loadedText.str() && !entered.ParseDateTime(text)) {
    dx.AddError(IDC_DATA, "Niepoprawna data.");
    return;
  }
  // Year-month-day texts sort as the days do, which leaves the time of day out: for a period
  // ending 2023-12-31 that same day passes and 2023-12-30 is refused.
  if (m_dtPeriodTo.GetStatus() == COleDateTime::valid && entered.GetStatus() == COleDateTime::valid &&
      entered.Format("%Y-%m-%d").str() < m_dtPeriodTo.Format("%Y-%m-%d").str()) {
    const std::string from =
        m_dtPeriodFrom.GetStatus() == COleDateTime::valid ? m_dtPeriodFrom.Format("%Y-%m-%d").str() + " - " : "";
    dx.AddError(IDC_DATA, ("Sprawozdanie nie może zostać zatwierdzone przed końcem okresu, który obejmuje (" + from +
                           m_dtPeriodTo.Format("%Y-%m-%d").str() + ").")
                              .c_str());
    return;
  }
  // Reached only when both checks pass, so a refused entry leaves m_dtData unchanged.
  m_dtData = entered;
}
