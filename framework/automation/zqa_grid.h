// The automation grid component (ZQA::Grid) of one grid container of a grid helper, and the row
// iterators it hands out (ZQA::Iterator with IEnumVARIANT): over a column of the grid's rows, or over
// the selected rows. Components are reference-counted; when the window with the grids goes the
// helper detaches them, and a detached component answers as a component without a grid.
#pragma once

#include <vector>

#include "framework/automation/zqa_object.h"
#include "morfalon/grid_cnt.h"
#include "platform/atl/atlcom.h"
#include "platform/com/errorinfo.h"

// First command id of the entries scripts add to a grid's context menu, and how many they may add.
constexpr UINT kZqaFirstMenuCommand = 32679;
constexpr int kZqaMaxMenuEntries = 1000;

class _Px2ZQAComponentStatic
    : public CComHandout<ZQAImpl<ZQA::Grid>, CComAlso<ZQA::Grid, ZQAImpl<ZQA::Grid>>,
                         CComAlso<ZQA::_ZQA, ZQAImpl<ZQA::Grid>>, CComAlso<IDispatch, ZQAImpl<ZQA::Grid>>, IObjectImpl,
                         CComAlso<ZQE::IObject, IObjectImpl>, ISupportErrorInfo, System_Windows_Forms::IWin32Window> {
 public:
  // A new component over container (may be null), with one reference for the caller.
  static _Px2ZQAComponentStatic* Create(CBaseCnt* container);
  // The window went: from now on the component has no grid.
  void DetachContainer() { m_pContainer = nullptr; }

  [[nodiscard]] HRESULT get_Application(IDispatch** out) override;
  [[nodiscard]] HRESULT get_Parent(IDispatch** out) override;
  [[nodiscard]] HRESULT GetValue(LONG row, VARIANT column, VARIANT* out) override;
  [[nodiscard]] HRESULT get_CurrentRow(LONG* out) override;
  [[nodiscard]] HRESULT SelectRow(LONG row) override;
  [[nodiscard]] HRESULT get_SelectedRows(ZQA::Iterator** out) override;
  [[nodiscard]] HRESULT get_Rows(VARIANT column, ZQA::Iterator** out) override;
  [[nodiscard]] HRESULT get_RowCount(LONG* out) override;
  [[nodiscard]] HRESULT Redraw() override;
  [[nodiscard]] HRESULT get_GridDbId(VARIANT* out) override;
  [[nodiscard]] HRESULT get_ContainerName(BSTR* out) override;
  [[nodiscard]] HRESULT get_CurrentField(BSTR* out) override;
  [[nodiscard]] HRESULT AddContextMenuEntry(BSTR caption) override;
  [[nodiscard]] HRESULT Print(LONG number, BSTR text) override;
  [[nodiscard]] HRESULT Export(LONG number, BSTR first, BSTR second) override;
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  [[nodiscard]] HRESULT get_Handle(LONG_PTR* handle) override;

 protected:
  explicit _Px2ZQAComponentStatic(CBaseCnt* container) : CComHandout(0), m_pContainer(container) {}
  ~_Px2ZQAComponentStatic() override;
  IUnknown* GetObjectUnknown() override { return static_cast<ZQA::Grid*>(this); }

 public:
  CBaseGrid* Grid() const { return m_pContainer ? m_pContainer->GetGrid() : nullptr; }
  CBaseCnt* Container() const { return m_pContainer; }
  bool HasRecords();

 protected:
  CBaseCnt* m_pContainer;
};

// The row iterators: ZQA::Iterator and its own IEnumVARIANT (not a copy: the position is shared).
// Next gives up to the count asked for; S_FALSE when fewer were left.
class ZqaIterator
    : public CComHandout<ZqaDispatchImpl<ZQA::Iterator>, CComAlso<ZQA::Iterator, ZqaDispatchImpl<ZQA::Iterator>>,
                         CComAlso<IDispatch, ZqaDispatchImpl<ZQA::Iterator>>, IEnumVARIANT> {
 public:
  [[nodiscard]] HRESULT get__NewEnum(IUnknown** out) override;
  [[nodiscard]] HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
  [[nodiscard]] HRESULT Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

 protected:
  ZqaIterator() : CComHandout(0) {}
  ~ZqaIterator() override = default;
  // One item into out: S_OK, or S_FALSE when none is left.
  [[nodiscard]] virtual HRESULT FetchOne(VARIANT* out) = 0;
};

// The values of one field over the grid's rows, on an own read-only clone of the grid's recordset.
class ZQAIteratorRS : public ZqaIterator {
 public:
  // A column the recordset lacks gives the ADO error and no iterator.
  [[nodiscard]] static HRESULT Create(_Recordset* rs, const VARIANT& column, ZQA::Iterator** out);
  [[nodiscard]] HRESULT get_Count(LONG* out) override;
  [[nodiscard]] HRESULT Skip(ULONG count) override;
  [[nodiscard]] HRESULT Reset() override;

 protected:
  [[nodiscard]] HRESULT FetchOne(VARIANT* out) override;
  _RecordsetPtr m_rs;
  FieldPtr m_field;
};

// The numbers of the rows selected when it was made or last reset, in grid order.
class ZQAIteratorSelRows : public ZqaIterator {
 public:
  [[nodiscard]] static HRESULT Create(_Px2ZQAComponentStatic* grid, ZQA::Iterator** out);
  [[nodiscard]] HRESULT get_Count(LONG* out) override;
  [[nodiscard]] HRESULT Skip(ULONG count) override;
  [[nodiscard]] HRESULT Reset() override;

 protected:
  [[nodiscard]] HRESULT FetchOne(VARIANT* out) override;
  // The component, not its grid: a detached component leaves the iterator without rows.
  CComPtr<ZQA::Grid> m_owner;
  _Px2ZQAComponentStatic* m_pComponent = nullptr;
  CListEnum m_enum;
  ULONG m_count = 0;
};
