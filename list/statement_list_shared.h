// What the statement list's view and its commands share: the tests of grid values and the view's common
// operations.
#pragma once

#include "list/statement_list.h"

namespace statement_list {

inline bool IsInt(const _variant_t& v) { return v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_I8; }
inline bool IsBool(const _variant_t& v) { return v.vt == VT_BOOL; }
inline bool IsTrue(const _variant_t& v) { return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE; }

// The view's common operations: the add family's define goes to the framework, compute to the view.
class CListCommOps : public CVktGridViewCommOpHelper {
 public:
  CListCommOps(IVktInstance* instance, CComVktService* service, CBaseCnt* grid, CSprawozdaniaFinansoweSvcView* view)
      : CVktGridViewCommOpHelper(instance, service, grid), m_pView(view) {}
  [[nodiscard]] HRESULT AddObject(UINT id, VARIANT* newId) override { return m_pView->AddObject(id, newId); }
  [[nodiscard]] HRESULT DefineObject(UINT id, VARIANT* newId) { return CVktGridViewCommOpHelper::AddObject(id, newId); }

 private:
  CSprawozdaniaFinansoweSvcView* m_pView;
};

}  // namespace statement_list
