// The SQL grid tab page: an extension's query shown as a read-only list grid under the tab's name,
// with the extension's named filters kept in the host's filter group of that name and the user's
// active filter saved per tab. The query is outside input: exactly one read-only SELECT, run on a
// read-only connection; named filters are checked the same way before they are stored. Every failure
// is silent: a tab whose query does not run stays empty.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/dialogs/grid_helper.h"
#include "framework/dialogs/property_dlg.h"
#include "morfalon/grid_cnt.h"
#include "platform/ado/ado.h"

// The grid control of the page template.
constexpr int VKT_IDC_CUSTOMGRID = 3077;
// The page template (IDD_INF_ZAKLADKA; templates are found by number here).
constexpr UINT VKT_IDD_INF_ZAKLADKA = 3076;

// The host's filter group (slots as the host declares them; only those used are named).
struct IVktFilterGroup : IUnknown {
  [[nodiscard]] virtual HRESULT AddFilter(BSTR name, BSTR sql) = 0;  // slot 3
  [[nodiscard]] virtual HRESULT ReservedFg04() = 0;
  [[nodiscard]] virtual HRESULT ReservedFg05() = 0;
  [[nodiscard]] virtual HRESULT FindFilter(BSTR name, LONG* id, BSTR* sql) = 0;  // slot 6: id -1 when absent
  [[nodiscard]] virtual HRESULT DeleteFilter(LONG id) = 0;                       // slot 7
  [[nodiscard]] virtual HRESULT ReservedFg08() = 0;
  [[nodiscard]] virtual HRESULT ReservedFg09() = 0;
  [[nodiscard]] virtual HRESULT ReservedFg10() = 0;
  [[nodiscard]] virtual HRESULT GetFilters(IUnknown** rs) = 0;  // slot 11: grf_Id, grf_Nazwa
  [[nodiscard]] virtual HRESULT ReservedFg12() = 0;
  [[nodiscard]] virtual HRESULT ReservedFg13() = 0;
  [[nodiscard]] virtual HRESULT ReservedFg14() = 0;
  [[nodiscard]] virtual HRESULT ReservedFg15() = 0;
  [[nodiscard]] virtual HRESULT ReservedFg16() = 0;
  [[nodiscard]] virtual HRESULT PutName(BSTR name) = 0;  // slot 17
  [[nodiscard]] virtual HRESULT ReservedFg18() = 0;
  [[nodiscard]] virtual HRESULT PutOwner(LONG value) = 0;  // slot 19
  [[nodiscard]] virtual HRESULT ReservedFg20() = 0;
  [[nodiscard]] virtual HRESULT PutCaption(BSTR caption) = 0;  // slot 21
  [[nodiscard]] virtual HRESULT ReservedFg22() = 0;
  [[nodiscard]] virtual HRESULT PutKind(BSTR kind) = 0;  // slot 23
};
ESF_IID(IVktFilterGroup, "6F2A8D46-D1B4-4150-AA71-A9AB15142349");
inline constexpr CLSID CLSID_VktFilterGroup = MakeGuid("9A04A997-4A19-4A53-864D-5919931DBB00");

class CCustomGridBase {
 public:
  using NamedFilters = std::vector<std::pair<std::wstring, std::wstring>>;
  CCustomGridBase(BSTR caption, BSTR sql, SAFEARRAY** filters, BSTR name);
  virtual ~CCustomGridBase() = default;

  // New virtual operations, in slot order.
  [[nodiscard]] virtual HRESULT RestoreFilter(IStream* stream) = 0;
  [[nodiscard]] virtual HRESULT StoreFilter(IStream* stream) = 0;

  // Builds the grid in the control's window: the saved filter, the query, the filter group.
  void InitGrid(HWND window);
  void LoadSavedFilter();
  // The query on a read-only connection; E_ACCESSDENIED for a text that is not one read-only SELECT,
  // DB_E_ABORTLIMITREACHED for one stopped at the tab's bounds.
  [[nodiscard]] HRESULT OpenRecordset(_Recordset** rs);
  // The bounds of the tab's query: a person's SQL may never end or ask for more than memory holds.
  static constexpr AdoQueryLimits kQueryLimits = kAdoPersonQueryLimits;
  void SetQueryLimits(const AdoQueryLimits& limits);
  // What the person is told when the last query was stopped at a bound; empty when it was not.
  std::string StoppedQueryText();
  void RegisterFilterGroup();
  // Makes the group's filters those of the tab; changed tells whether anything was written.
  [[nodiscard]] HRESULT SyncFilterGroup(IVktFilterGroup* group, bool* changed);

  const CString& GetSql() const { return m_strSql; }
  const CString& GetName() const { return m_strName; }
  const CString& GetSection() const { return m_strSection; }
  const NamedFilters& GetNamedFilters() const { return m_filters; }
  // The named filters that are not one read-only SELECT on the tab's rows, with the reason: they stay the
  // extension's, are shown as refused and never reach the filter group, so nothing runs them.
  struct RefusedFilter {
    std::wstring name, reason;
  };
  const std::vector<RefusedFilter>& GetRefusedFilters() const { return m_refused; }
  CListCnt& GetListContainer() { return m_container; }
  // Reads named filters from an extension's array: one dimension of VT_RECORD pairs of BSTRs.
  static NamedFilters ReadNamedFilters(SAFEARRAY** filters);

 protected:
  // Writes the active filter to the tab's view-configuration row of the user (made when missing).
  void SaveActiveFilter();
  // Tells the person, at the grid, which named filters were refused and why.
  void ShowRefusedFilters();
  // A read-only connection on the host's database (null when none can be opened).
  _ConnectionPtr OpenReadOnlyConnection();

  CString m_strCaption, m_strSql, m_strName, m_strSection;
  LONG m_nUserId = 0;
  NamedFilters m_filters;
  std::vector<RefusedFilter> m_refused;
  CListCnt m_container;
  _ConnectionPtr m_readOnly;
  AdoQueryLimits m_limits = kQueryLimits;
};

class CCustomGridObjectPropPage : public CCustomGridBase, public CVktObjectPropertyPage, public CErpSingleGridHelper {
  DECLARE_DYNAMIC(CCustomGridObjectPropPage)
 public:
  CCustomGridObjectPropPage(CComVktObject* object, BSTR caption, BSTR sql, SAFEARRAY** filters, BSTR name);

  [[nodiscard]] HRESULT RestoreFilter(IStream* stream) override { return SetActiveFilters(stream); }
  [[nodiscard]] HRESULT StoreFilter(IStream* stream) override { return GetActiveFilters(stream); }
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  CString GetCaption() override { return CCustomGridBase::m_strCaption; }
  void SaveSettings() override { SaveActiveFilter(); }

 protected:
  IVktInstance* GetHelperInstance() override;
  CComPtr<IVktInstance> m_pInstance;
};
