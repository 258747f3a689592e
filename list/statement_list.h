// The module's statement list: the service CCoSprawozdaniaFinansoweSvc that the host shows in its frame,
// and its view, a split grid view of the statement headers (with the state of their electronic
// sending) over the parts of the statement under the cursor, with the title pane, the filter bar and
// the statement commands.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/dialogs/split_view.h"
#include "framework/dialogs/title_wnd.h"
#include "framework/module/resource_ids.h"
#include "framework/module/vkt_com_object.h"
#include "framework/services/assoc_svc.h"
#include "framework/services/service_object.h"
#include "interfaces/module.h"
#include "list/list_filter_dlg.h"
#include "platform/atl/atlcom.h"

// Menus and shortcuts of the list.
constexpr UINT ESF_IDR_LIST_MENU = 7003;
constexpr UINT ESF_IDR_ELEMENT_MENU = 7004;
constexpr UINT ESF_IDR_ELEMENT_ACCEL = 7018;

// The module's own commands of the list.
constexpr UINT ESF_ID_DEFINE = 13312;
constexpr UINT ESF_ID_COMPUTE_FIRST = 13313;  // + part 0..5
constexpr UINT ESF_ID_COMPUTE_CURRENT = 16574;
constexpr UINT ESF_ID_ELEMENT_EDIT = 16575;
constexpr UINT ESF_ID_ELEMENT_DELETE = 16576;
constexpr UINT ESF_ID_ELEMENT_SHOW = 16577;
constexpr UINT ESF_ID_ELEMENT_APPROVE = 16578;
constexpr UINT ESF_ID_ELEMENT_WITHDRAW = 16579;
constexpr UINT ESF_ID_EXPORT = 16580;
constexpr UINT ESF_ID_EXPORT_SIGNED = 16581;
constexpr UINT ESF_ID_IMPORT = 16582;
constexpr UINT ESF_ID_APPROVE = 16583;
constexpr UINT ESF_ID_WITHDRAW = 16584;
constexpr UINT ESF_ID_SIGNATURES = 16585;
constexpr UINT ESF_ID_SENDING = 16591;
constexpr UINT ESF_ID_ELEMENT_PRINT = 16592;
constexpr UINT ESF_ID_PRINT = 16593;

// User rights of the commands.
constexpr LONG ESF_RIGHT_APPROVE = 5305;
constexpr LONG ESF_RIGHT_WITHDRAW = 5306;
constexpr LONG ESF_RIGHT_EXPORT = 5307;
constexpr LONG ESF_RIGHT_COMPUTE = 5308;
constexpr LONG ESF_RIGHT_ELEMENT_EDIT = 5309;
constexpr LONG ESF_RIGHT_ELEMENT_DELETE = 5310;
constexpr LONG ESF_RIGHT_ELEMENT_SHOW = 5311;
constexpr LONG ESF_RIGHT_ELEMENT_APPROVE = 5312;
constexpr LONG ESF_RIGHT_ELEMENT_WITHDRAW = 5313;
constexpr LONG ESF_RIGHT_IMPORT = 5316;
constexpr LONG ESF_RIGHT_PRINT = 5317;

// Sub-view ids of the two lists' context menus.
constexpr LONG ESF_SUBVIEW_HEADERS = 182;
constexpr LONG ESF_SUBVIEW_ELEMENTS = 183;

// Framework refusals shown by the commands.
constexpr HRESULT ESF_E_ELEMENT_APPROVED_REFUSAL = HRESULT(0x800418AD);
constexpr HRESULT ESF_E_HEADER_APPROVED_REFUSAL = HRESULT(0x800418AE);

// Host classes whose change notices refresh the header list.
inline constexpr CLSID CLSID_HostRefreshClass = MakeGuid("D8EB5B86-E119-4178-A49B-6EF1258B0573");

// The 26 named commands, prepared (upper-cased and hashed) on first use.
const SCommandTableEntry* StatementListCommandTable(LONG* count);

class CSprawozdaniaFinansoweSvcView;

// The title pane: the list's name opens the associated services; Delete is one of its command links.
class CSprawozdaniaFinansoweTitleDlg : public CVktTitleWnd {
 public:
  CSprawozdaniaFinansoweTitleDlg() : CVktTitleWnd(3009, nullptr) {
    SetAssocLinkId(3004);
    AddNotifyCmdId(13344);
  }
};

// The associated services of the list: its menu from the host's configuration, opened in the frame.
class CStatementListAssocSvc : public CVktAssocSvc {
 public:
  explicit CStatementListAssocSvc(CSprawozdaniaFinansoweSvcView* view) : m_pView(view) {}
  [[nodiscard]] HRESULT Init() override;
  [[nodiscard]] HRESULT Activate(REFCLSID clsid, const VARIANT& context) override;

 private:
  CSprawozdaniaFinansoweSvcView* m_pView;
};

class CSprawozdaniaFinansoweSvcView : public CVktSplitGridView {
  DECLARE_DYNAMIC(CSprawozdaniaFinansoweSvcView)
 public:
  CSprawozdaniaFinansoweSvcView(CComVktService* service, IVktWnd* parentWindow, IVktInstance* instance);
  ~CSprawozdaniaFinansoweSvcView() override;

  // ---- the framework view's hooks ---------------------------------------------------------------
  BOOL PreTranslateMessage(MSG* message) override;
  int OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) override;
  void GetCaption(CString& text, LONG kind) override;
  CWnd* GetTitleWnd() override;
  CWnd* GetFilterWnd() override;
  [[nodiscard]] BOOL LoadFiltersData(IStream* stream, LONG version) override;
  BOOL SaveFiltersData(IStream* stream) override;
  void OnDeleteCommand(UINT id) override;
  void OnAddCommand(UINT id) override;
  void AppendContextMenu(LONG subViewId, HMENU menu, LONG defaultCommand) override;
  HMENU GetContextMenu(int* subMenuIndex) override;
  CWnd* CreateSecondPane() override;
  CString GetWhere() override;
  CString GetDetailWhere() override;
  void OnCurrentRowChanged(UINT controlId, LONG rowId) override;
  int OnActivateView() override;
  // Prints the current statement (part -1) or one part of it; failures are the print methods' own.
  virtual void Print(const VARIANT& elementId, LONG part);

  // The define and compute commands (13312 to 13318); the new element's id comes back.
  [[nodiscard]] HRESULT AddObject(UINT id, VARIANT* newId);
  // Builds the element list of the current statement again.
  void RebuildElementList();

  CSprawozdaniaFinansoweFilterDlg& GetFilterBar() { return m_filter; }
  CSprawozdaniaFinansoweTitleDlg& GetTitleBar() { return m_title; }
  HACCEL GetElementAccelerators() const { return m_hElementAccel; }

 protected:
  // ---- commands -----------------------------------------------------------------------------------
  afx_msg void OnComputeCurrent();
  afx_msg void OnElementEdit();
  afx_msg void OnElementDelete();
  afx_msg void OnElementShow();
  afx_msg void OnElementPrint();
  afx_msg void OnElementApprove();
  afx_msg void OnElementWithdraw();
  afx_msg void OnPrint();
  afx_msg void OnImport();
  afx_msg void OnExport();
  afx_msg void OnExportSigned();
  afx_msg void OnApprove() { ApproveStatement(true); }
  afx_msg void OnWithdraw() { ApproveStatement(false); }
  afx_msg void OnSignatures() { RunSending(ESF_ID_SIGNATURES); }
  afx_msg void OnSending() { RunSending(ESF_ID_SENDING); }
  afx_msg void OnUpdateCompute(CCmdUI* ui);
  afx_msg void OnUpdateElementCommands(CCmdUI* ui);
  afx_msg void OnUpdateElementApproval(CCmdUI* ui);
  afx_msg void OnUpdateApproval(CCmdUI* ui);
  afx_msg void OnUpdateApproved(CCmdUI* ui);
  afx_msg void OnUpdateSending(CCmdUI* ui);
  afx_msg void OnUpdateElementPrint(CCmdUI* ui);
  afx_msg void OnUpdatePrint(CCmdUI* ui);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
  DECLARE_MESSAGE_MAP()

  [[nodiscard]] HRESULT Compute(UINT id, VARIANT* newId);
  void ApproveStatement(bool approve);
  // Stores the approval of the parts and then of the statement, together or not at all.
  [[nodiscard]] HRESULT SaveWithParts(IVktItem* header, const std::vector<_variant_t>& parts, bool approve);
  // Runs save in one transaction of the owner's connection: committed when it succeeds, rolled back
  // otherwise, its failure's information kept for the report.
  [[nodiscard]] HRESULT SaveInOneTransaction(REFCLSID clsid, const std::function<HRESULT()>& save);
  // What the database holds now, read on the owner's connection (inside its transaction, when one is
  // open): the count the query (with one parameter, id) gives, 0 for none. A failure raises.
  long StoredCount(const wchar_t* sql, const _variant_t& id);
  // Approves or withdraws an element (the current part's without an id), with or without messages.
  [[nodiscard]] HRESULT ElementApproval(bool approve, bool messages, const VARIANT& elementId);
  void RunSending(UINT id);
  // The current part's element id; false, with the notice when the part is not computed, without one.
  bool CurrentComputedPart(_variant_t* element);

  // ---- the current rows ---------------------------------------------------------------------------
  _variant_t HeaderValue(const wchar_t* field);
  _variant_t PartValue(const wchar_t* field);
  bool HasHeaderGrid();
  bool HasElementGrid();
  HWND HeaderGridWindow();
  HWND ElementGridWindow();
  void Info(const char* text);
  bool RightGranted(LONG right);
  // The statement's approval flag: 1 approved, 0 not, -1 unreadable.
  int StatementApproved();
  // The id of the element's statement; empty when it is not known.
  _variant_t ElementHeader(const VARIANT& element);

  // The header container's listener that rebuilds the element list after the headers were read.
  class CRebuildOnRefresh : public CGridEvents {
   public:
    explicit CRebuildOnRefresh(CSprawozdaniaFinansoweSvcView* view) : m_pView(view) {}
    void OnGridRefreshed() override;

   private:
    CSprawozdaniaFinansoweSvcView* m_pView;
  };

  CSprawozdaniaFinansoweTitleDlg m_title;
  CSprawozdaniaFinansoweFilterDlg m_filter;
  CStatementListAssocSvc m_assoc{this};
  HACCEL m_hElementAccel = nullptr;
  // The window a right click was in, while its context menu is chosen.
  HWND m_hContextSource = nullptr;
  CRebuildOnRefresh m_rebuild{this};
  _RecordsetPtr m_parts;
  _variant_t m_partsHeader;  // the statement whose parts m_parts holds
  bool m_bContextShown = false;
};

class CCoSprawozdaniaFinansoweSvc : public CComVktService,
                                    public CComCoClass<CCoSprawozdaniaFinansoweSvc, &CLSID_CoSprawozdaniaFinansoweSvc>,
                                    public ISprawozdaniaFinansoweSvc {
 public:
  DECLARE_VKT_COMOBJECT(CCoSprawozdaniaFinansoweSvc)
  DECLARE_REGISTRY_RESOURCEID(IDR_SPRAWOZDANIAFINANSOWESVC)
  BEGIN_COM_MAP(CCoSprawozdaniaFinansoweSvc)
  COM_INTERFACE_ENTRY(ISprawozdaniaFinansoweSvc)
  COM_INTERFACE_ENTRY_CHAIN(CComVktService)
  END_COM_MAP()

  // The right to open the statement list.
  static constexpr LONG kListRight = 5300;
  CCoSprawozdaniaFinansoweSvc() { m_nRightId = kListRight; }

  HMENU GetMenu() override;
  void GetCLSID(CLSID* clsid) override { *clsid = CLSID_CoSprawozdaniaFinansoweSvc; }
  CVktServiceView* CreateView() override;
  const SCommandTableEntry* GetCommandTable(LONG* count) override { return StatementListCommandTable(count); }
  [[nodiscard]] HRESULT ExecuteExtension(LONG) override { return E_NOTIMPL; }
  // The creation context: the id of the statement the list opens on, when it is an integer.
  const _variant_t& GetContext() const { return m_context; }
};
