// An element dialog without windows for the binding engine's tests: pages exist once shown, controls
// hold VARIANTs, lists and grids hold recordsets, and every Get and Set is written down.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editing/element_dlg.h"
#include "morfalon/convert_tools.h"
#include "platform/ado/ado.h"
#include "platform/mfc/wnd.h"

namespace edit_test {

class FakeElementDlg : public ISprawozdanieFinElementDlg {
 public:
  ~FakeElementDlg() {
    for (auto& page : pages_)
      if (page.second->GetSafeHwnd()) page.second->DestroyWindow();
  }

  // The page gets its window, as when the user first opens it.
  void Show(int32_t pageId) {
    auto& page = pages_[pageId];
    if (!page) page = std::make_unique<CWnd>();
    // The benchmarks use this fake too, so no test macro: a test fails on the exception.
    if (!page->GetSafeHwnd() && !page->CreateEx(0, "STATIC", "", 0, 0, 0, 10, 10, HWND(nullptr), HMENU(nullptr)))
      throw std::runtime_error("the page's window could not be made");
  }
  bool Shown(int32_t pageId) const {
    auto it = pages_.find(pageId);
    return it != pages_.end() && it->second->GetSafeHwnd();
  }

  // What a control holds (VT_EMPTY when nothing was put there).
  _variant_t Value(int32_t pageId, int32_t ctrlId) const {
    auto it = values_.find({pageId, ctrlId});
    return it == values_.end() ? _variant_t() : it->second;
  }
  void Put(int32_t pageId, int32_t ctrlId, const _variant_t& value) { values_[{pageId, ctrlId}] = value; }
  _RecordsetPtr Recordset(int32_t pageId, int32_t ctrlId) const {
    auto it = recordsets_.find({pageId, ctrlId});
    return it == recordsets_.end() ? nullptr : it->second;
  }
  void PutRecordset(int32_t pageId, int32_t ctrlId, _Recordset* rs) { recordsets_[{pageId, ctrlId}] = rs; }

  // "Set page/control=text", "SetRs page/control", "Get page/control" in call order.
  std::vector<std::wstring> calls;

  // ---- ISprawozdanieFinElementDlg ----
  CWnd* GetPage(int32_t pageId) override {
    auto it = pages_.find(pageId);
    return it == pages_.end() ? nullptr : it->second.get();
  }
  VARIANT GetCtrlValue(int32_t pageId, int32_t ctrlId, VARTYPE vt) override {
    calls.push_back(L"Get " + Where(pageId, ctrlId));
    _variant_t out;
    if (!Shown(pageId)) {
      out.vt = VT_NULL;
      return out.Detach();
    }
    auto it = values_.find({pageId, ctrlId});
    if (it == values_.end() || it->second.vt == VT_NULL) {
      // An untouched edit reads as empty text, a check box as unchecked; a combo has no selection.
      if (vt == VT_BSTR) out = _variant_t(L"");
      if (vt == VT_BOOL) out = _variant_t(false);
      return out.Detach();
    }
    if (FAILED(VariantChangeType(&out, &it->second, 0, vt))) out.Clear();
    return out.Detach();
  }
  void SetCtrlValue(int32_t pageId, int32_t ctrlId, VARIANT value) override {
    _variant_t owned;
    owned.Attach(value);
    if (!Shown(pageId)) return;
    calls.push_back(L"Set " + Where(pageId, ctrlId) + L"=" + ConvertTools::CV2S(owned));
    values_[{pageId, ctrlId}] = owned;
  }
  _Recordset* GetCtrlRecordset(int32_t pageId, int32_t ctrlId) override {
    if (!Shown(pageId)) return nullptr;
    _RecordsetPtr rs = Recordset(pageId, ctrlId);
    if (!rs) return nullptr;
    if (rs->GetRecordCount()) rs->MoveFirst();
    return rs.Detach();
  }
  void SetCtrlRecordset(int32_t pageId, int32_t ctrlId, _Recordset* rs) override {
    if (!Shown(pageId)) return;
    calls.push_back(L"SetRs " + Where(pageId, ctrlId));
    recordsets_[{pageId, ctrlId}] = rs;
  }

 private:
  static std::wstring Where(int32_t pageId, int32_t ctrlId) {
    return std::to_wstring(pageId) + L"/" + std::to_wstring(ctrlId);
  }
  std::map<int32_t, std::unique_ptr<CWnd>> pages_;
  std::map<std::pair<int32_t, int32_t>, _variant_t> values_;
  std::map<std::pair<int32_t, int32_t>, _RecordsetPtr> recordsets_;
};

}  // namespace edit_test
