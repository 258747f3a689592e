// The address dictionaries' fillers of the dialog base (declared in vkt_dialog.h).
#include "morfalon/convert_tools.h"
#include "morfalon/filter_dlg.h"
#include "morfalon/vkt_dialog.h"
#include "platform/com/comdef.h"
#include "platform/mfc/controls.h"

namespace {

// Column 0 of the query is the id and column 1 the text shown. S_FALSE means that nothing had to
// be filled, S_OK that the rows were read.
[[nodiscard]] HRESULT FillFromQuery(_Connection* connection, CVktDataExchange& dx, int controlId, const wchar_t* sql,
                                    bool withIds, bool withEmpty) {
  if (!dx.IsLoading()) return S_FALSE;
  auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(dx.GetControl(controlId)));
  // A combo that already has entries is left alone, so a repeated loading pass neither runs the
  // query again nor doubles the list.
  if (!combo || combo->GetCount() > 0) return S_FALSE;
  if (!connection) return E_POINTER;
  try {
    _RecordsetPtr rows;
    const HRESULT hr = OpenRS(&rows, connection, sql, adOpenForwardOnly, adLockReadOnly);
    if (FAILED(hr)) return hr;
    // The empty entry is added after the query has opened, so a query that fails to open leaves
    // the combo empty and a later pass can still fill it.
    if (withEmpty) CB_Add(combo, "", DWORD_PTR(-1));
    for (; !rows->GetadoEOF(); rows->MoveNext()) {
      FieldsPtr fields = rows->GetFields();
      const _variant_t id = fields->GetItem(0L)->GetValue();
      // Item data is -1 when ids are not wanted or the id is not a VT_I4, the same value as the
      // empty entry carries.
      const LONG data = withIds && id.vt == VT_I4 ? id.lVal : -1;
      CB_Add(combo, _com_util::ToUtf8(ConvertTools::CV2S(fields->GetItem(1L)->GetValue())).c_str(), DWORD_PTR(data));
    }
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

}  // namespace

[[nodiscard]] HRESULT CB_FillWojewodztwo(_Connection* connection, CVktDataExchange& dx, int controlId, int withIds,
                                         int withEmpty) {
  return FillFromQuery(connection, dx, controlId, L"SELECT woj_Id, woj_Nazwa FROM sl_Wojewodztwo", withIds != 0,
                       withEmpty != 0);
}

[[nodiscard]] HRESULT CB_FillKrajPochodzenia(_Connection* connection, CVktDataExchange& dx, int controlId,
                                             int withIds) {
  return FillFromQuery(connection, dx, controlId, L"SELECT krp_Id, krp_Kod FROM sl_KrajPochodzenia", withIds != 0,
                       false);
}
