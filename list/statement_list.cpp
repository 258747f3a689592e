#include "list/statement_list.h"

#include <cassert>
#include <cstdio>
#include <functional>

#include "framework/objects/error_info.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/sql_scalar.h"
#include "list/element_type_dlg.h"
#include "morfalon/rt_instance.h"
#include "platform/com/runtime.h"
#include "platform/mfc/app.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/winuser.h"
#include "sending/sending_dlgs.h"
#include "statement/element.h"
#include "statement/element_lists.h"
#include "statement/header.h"

namespace {

constexpr char kCaption[] = "e-Sprawozdania finansowe";
constexpr char kInfoTitle[] = "e-Sprawozdania finansowe.";

// Value lists of the header columns.
const char kStatusBlokada[] = "Otwarty\nZablokowany";
const char kEsfKodSprawozdania[] =
    "\nJednostka inna\nJednostka mała\nJednostka mikro\nJednostka organizacji pozarządowych";
const char kEsfMiejsceSkladania[] = "KRS\nKAS";
const char kEsfStatus[] = "niepodpisane\npodpisane\nwysłane bez potwierdzenia\npoświadczenie odbioru\nodrzucone";
const char kIcon01[] = "cx=15\ncy=15\nval=0\n1";
const char kIconStatus[] = "cx=15\ncy=15\nval=0\n1\n2\n3\n4";

const CPelColInfo kHeaderCols[] = {
    {"sfn_Id", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"sfn_WersjaTechniczna", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"CASE WHEN sfn_OkresDo <= (SELECT ss_data_blokady_rach FROM pd_Sesja WHERE ss_spid = @@SPID ) THEN 1 ELSE 0 "
     "END AS Blokada",
     "Blokada", 15, PCI_ICON, nullptr, kStatusBlokada, 0, "B", 45, kIcon01},
    {"sfn_Zatwierdzony", "Zatwierdzony", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "Z", 46, kIcon01},
    {"sfn_Wyeksportowany", "Wyeksportowany", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "W", 46, kIcon01},
    {"sfn_Importowany", "Importowany", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "I", 46, kIcon01},
    {"sfn_Nazwa", "Nazwa", 120, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"sfn_Typ", "Typ", 120, 0, nullptr, kEsfKodSprawozdania, 0, nullptr, 0, nullptr},
    {"sfn_Wariant", "Wariant formularza", 60, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"sfn_OkresOd", "Data od", 60, 0, szFormatDateLongYear, nullptr, 0, nullptr, 0, nullptr},
    {"sfn_OkresDo", "Data do", 60, 0, szFormatDateLongYear, nullptr, 0, nullptr, 0, nullptr},
    {"sfn_DataZatwierdzenia", "Data sporządzenia", 80, 0, szFormatDateLongYear, nullptr, 0, nullptr, 0, nullptr},
    {"sfn_WybraneRodzaje", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"sfn_IdRoku", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"sfw_Id", nullptr, 0, PCI_KEY, nullptr, nullptr, 1, nullptr, 0, nullptr},
    {"sfw_Status", "e-Status", 15, PCI_ICON, nullptr, kEsfStatus, 1, "e", 20046, kIconStatus},
    {"sfn_MiejsceSkladania", "Miejsce składania", 60, 0, nullptr, kEsfMiejsceSkladania, 0, nullptr, 0, nullptr},
    {"sfn_WersjaSchemy", "Wersja schemy", 60, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelTableInfo kHeaderTables[] = {{"EsfHeaders", "es_SprawozdanieFinNaglowek", "sfn_Id", nullptr},
                                       {"EsfWysylka", "es_WysylkaElektroniczna", "sfw_Id", "sfw_IdNaglowka"}};
const CPelListInfo kHeaderList = {"eSprawozdanieFinPlik", kCaption};

const CPelColInfo kElementCols[] = {
    {"Wybrany", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Obowiazkowy", "Obowiązkowy", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "Obowiązkowy", 46, kIcon01},
    {"Wyliczony", "Wyliczony", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "Wyliczony", 46, kIcon01},
    {"Zatwierdzony", "Zatwierdzony", 15, PCI_ICON, nullptr, dorn_lpszStatusBoolNieTak, 0, "Zatwierdzony", 46, kIcon01},
    {"Rodzaj", "Rodzaj elementu", 30, 0, nullptr, dorn_lpszEsfRodzajSprawozdania, 0, nullptr, 0, nullptr},
    {"NazwaTypu", "Typ elementu", 50, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Zrodlo", "Źródło", 30, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"IdElementu", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelTableInfo kElementTables[] = {{"RodzajeSprawozdan", nullptr, "IdElementu", nullptr}};
const CPelListInfo kElementList = {"eSprawozdanieFinElement", "SprawozdaniaFinElementy"};

bool IsInt(const _variant_t& v) { return v.vt == VT_I4 || v.vt == VT_I2 || v.vt == VT_I8; }
bool IsBool(const _variant_t& v) { return v.vt == VT_BOOL; }
bool IsTrue(const _variant_t& v) { return v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE; }

// An object of the class, run, as IVktItem; a failure raises.
CComPtr<IVktItem> CreateItem(REFCLSID clsid) {
  CComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown.p));
  if (FAILED(hr)) _com_issue_error(hr);
  hr = OleRun(unknown);
  if (FAILED(hr)) _com_issue_error(hr);
  CComPtr<IVktItem> item;
  hr = unknown->QueryInterface(IID_IVktItem, reinterpret_cast<void**>(&item.p));
  if (FAILED(hr)) _com_issue_error(hr);
  return item;
}

template <class T>
CComPtr<T> Ask(IUnknown* object, REFIID iid) {
  CComPtr<T> answer;
  const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&answer.p));
  if (FAILED(hr)) _com_issue_error(hr);
  return answer;
}

// The object's edit state; -1 when it cannot say.
[[maybe_unused]] LONG EditState(IVktItem* item) {
  LONG state = -1;
  return item && SUCCEEDED(item->GetEditStateLong(&state)) ? state : -1;
}

// Loads the object of the class and takes its lock; editing tells whether EndEdit is owed. prepare, when
// given, sees the object before it is read.
[[nodiscard]] HRESULT LoadForEdit(REFCLSID clsid, IVktInstance* instance, const VARIANT& id, CComPtr<IVktItem>& item,
                                  bool* editing, const std::function<void(IVktItem*)>& prepare = {}) {
  *editing = false;
  item = CreateItem(clsid);
  if (prepare) prepare(item);
  CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(instance, IID_IVktDataFactory);
  HRESULT hr = item->Load(factory, id);
  if (SUCCEEDED(hr)) hr = item->BeginEdit();
  *editing = SUCCEEDED(hr);
  return hr;
}

// The notice about the order of signatures, shown before an export; its answer does not matter.
void ShowSignatureOrderNotice(CWnd* parent) {
  CSprawozdanieHelpDlg notice(parent);
  notice.DoModal();
}

}  // namespace

// ---- the command table ---------------------------------------------------------------------------------

const SCommandTableEntry* StatementListCommandTable(LONG* count) {
  static SCommandTableEntry table[] = {
      {0, "Definiuj e-Sprawozdanie", 13312},
      {0, "Popraw obiekt", 13328},
      {0, "Pokaż obiekt", 13376},
      {0, "Usuń obiekt", 13344},
      {0, "Powiel obiekt", 13392},
      {0, "Dodaj wprowadzenie", 13313},
      {0, "Dodaj bilans", 13314},
      {0, "Dodaj RZiS", 13315},
      {0, "Dodaj zestawienie zmian", 13316},
      {0, "Dodaj rachunek przepływów", 13317},
      {0, "Dodaj dodatkowe informacje", 13318},
      {0, "Importuj", 16582},
      {0, "Eksportuj", 16580},
      {0, "Eksportuj podpisane", 16581},
      {0, "Zatwierdź", 16583},
      {0, "Wycofaj zatwierdzenie", 16584},
      {0, "Wylicz", 16574},
      {0, "Popraw element", 16575},
      {0, "Pokaż element", 16577},
      {0, "Usuń element", 16576},
      {0, "Zatwierdź element", 16578},
      {0, "Wycofaj zatwierdzenie elementu", 16579},
      {0, "Drukuj obiekt", 16592},
      {0, "Drukuj zbiorczo", 16593},
      {0, "Podpisz", 16585},
      {0, "Wysyłka elektroniczna", 16591},
  };
  static const bool prepared = (PrepareCommandTable(table, LONG(std::size(table))), true);
  (void)prepared;
  *count = LONG(std::size(table));
  return table;
}

// ---- the service ---------------------------------------------------------------------------------------

HMENU CCoSprawozdaniaFinansoweSvc::GetMenu() { return LoadMenu(AfxGetResourceHandle(), ESF_IDR_LIST_MENU); }

CVktServiceView* CCoSprawozdaniaFinansoweSvc::CreateView() {
  try {
    return new CSprawozdaniaFinansoweSvcView(this, m_pHostWindow, m_pInstance);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// ---- associated services ------------------------------------------------------------------------------

HRESULT CStatementListAssocSvc::Init() {
  return LoadMenu(m_pView->GetInstance(), L"Kalvero.SprawozdaniaFinansoweSvc.1");
}

HRESULT CStatementListAssocSvc::Activate(REFCLSID clsid, const VARIANT& context) {
  return ActivateInFrame(m_pView->GetParentWindowObject(), clsid, context);
}

// ---- the view -------------------------------------------------------------------------------------------

namespace {

// The view's common operations: the add family's define goes to the framework, compute to the view.
class CListCommOps : public CVktGridViewCommOpHelper {
 public:
  CListCommOps(IVktInstance* instance, CComVktService* service, CBaseCnt* grid, CSprawozdaniaFinansoweSvcView* view)
      : CVktGridViewCommOpHelper(instance, service, grid), m_pView(view) {}
  HRESULT AddObject(UINT id, VARIANT* newId) override { return m_pView->AddObject(id, newId); }
  [[nodiscard]] HRESULT DefineObject(UINT id, VARIANT* newId) { return CVktGridViewCommOpHelper::AddObject(id, newId); }

 private:
  CSprawozdaniaFinansoweSvcView* m_pView;
};

}  // namespace

IMPLEMENT_DYNAMIC(CSprawozdaniaFinansoweSvcView, CVktSplitGridView)

BEGIN_MESSAGE_MAP(CSprawozdaniaFinansoweSvcView, CVktSplitGridView)
ON_COMMAND(ESF_ID_COMPUTE_CURRENT, &CSprawozdaniaFinansoweSvcView::OnComputeCurrent)
ON_COMMAND(ESF_ID_ELEMENT_EDIT, &CSprawozdaniaFinansoweSvcView::OnElementEdit)
ON_COMMAND(ESF_ID_ELEMENT_DELETE, &CSprawozdaniaFinansoweSvcView::OnElementDelete)
ON_COMMAND(ESF_ID_ELEMENT_SHOW, &CSprawozdaniaFinansoweSvcView::OnElementShow)
ON_COMMAND(ESF_ID_ELEMENT_PRINT, &CSprawozdaniaFinansoweSvcView::OnElementPrint)
ON_COMMAND(ESF_ID_ELEMENT_APPROVE, &CSprawozdaniaFinansoweSvcView::OnElementApprove)
ON_COMMAND(ESF_ID_ELEMENT_WITHDRAW, &CSprawozdaniaFinansoweSvcView::OnElementWithdraw)
ON_COMMAND(ESF_ID_PRINT, &CSprawozdaniaFinansoweSvcView::OnPrint)
ON_COMMAND(ESF_ID_IMPORT, &CSprawozdaniaFinansoweSvcView::OnImport)
ON_COMMAND(ESF_ID_EXPORT, &CSprawozdaniaFinansoweSvcView::OnExport)
ON_COMMAND(ESF_ID_EXPORT_SIGNED, &CSprawozdaniaFinansoweSvcView::OnExportSigned)
ON_COMMAND(ESF_ID_APPROVE, &CSprawozdaniaFinansoweSvcView::OnApprove)
ON_COMMAND(ESF_ID_WITHDRAW, &CSprawozdaniaFinansoweSvcView::OnWithdraw)
ON_COMMAND(ESF_ID_SIGNATURES, &CSprawozdaniaFinansoweSvcView::OnSignatures)
ON_COMMAND(ESF_ID_SENDING, &CSprawozdaniaFinansoweSvcView::OnSending)
ON_UPDATE_COMMAND_UI_RANGE(13313, 13327, &CSprawozdaniaFinansoweSvcView::OnUpdateCompute)
ON_UPDATE_COMMAND_UI_RANGE(16574, 16577, &CSprawozdaniaFinansoweSvcView::OnUpdateElementCommands)
ON_UPDATE_COMMAND_UI_RANGE(16578, 16579, &CSprawozdaniaFinansoweSvcView::OnUpdateElementApproval)
ON_UPDATE_COMMAND_UI_RANGE(16583, 16584, &CSprawozdaniaFinansoweSvcView::OnUpdateApproval)
ON_UPDATE_COMMAND_UI(ESF_ID_EXPORT, &CSprawozdaniaFinansoweSvcView::OnUpdateApproved)
ON_UPDATE_COMMAND_UI(ESF_ID_EXPORT_SIGNED, &CSprawozdaniaFinansoweSvcView::OnUpdateApproved)
ON_UPDATE_COMMAND_UI(ESF_ID_SIGNATURES, &CSprawozdaniaFinansoweSvcView::OnUpdateApproved)
ON_UPDATE_COMMAND_UI(ESF_ID_SENDING, &CSprawozdaniaFinansoweSvcView::OnUpdateSending)
ON_UPDATE_COMMAND_UI(ESF_ID_ELEMENT_PRINT, &CSprawozdaniaFinansoweSvcView::OnUpdateElementPrint)
ON_UPDATE_COMMAND_UI(ESF_ID_PRINT, &CSprawozdaniaFinansoweSvcView::OnUpdatePrint)
END_MESSAGE_MAP()

CSprawozdaniaFinansoweSvcView::CSprawozdaniaFinansoweSvcView(CComVktService* service, IVktWnd* parentWindow,
                                                             IVktInstance* instance)
    : CVktSplitGridView(service, parentWindow, instance), m_filter(instance) {
  m_pCommOps = std::make_unique<CListCommOps>(instance, service, &m_upper, this);
  m_upper.SetConfig(&kHeaderList, kHeaderCols, int(std::size(kHeaderCols)), kHeaderTables, 2, instance, kCaption);
  m_upper.SetViewAppendMenu(ESF_IDR_LIST_MENU, 0, int(VKT_ID_EDIT));
  m_lower.SetConfig(&kElementList, kElementCols, int(std::size(kElementCols)), kElementTables, 1, instance,
                    "SprawozdaniaFinElementy");
  m_lower.SetViewAppendMenu(ESF_IDR_ELEMENT_MENU, 0, int(ESF_ID_ELEMENT_EDIT));
  m_pCommOps->SetClass(0, CLSID_CoSprawozdanieFinHeader);
  m_pCommOps->SetClass(1, CLSID_CoSprawozdanieFinElement);
  m_hElementAccel = LoadAccelerators(AfxGetResourceHandle(), ESF_IDR_ELEMENT_ACCEL);
  m_strCfgSection = "ESprawozdaniaFinansowe";
  m_nViewKind = 2;
  static const CLSID* const kRefreshClasses[] = {&CLSID_CoSprawozdanieFinHeader, &CLSID_CoSprawozdanieFinElement,
                                                 &CLSID_HostRefreshClass, &CLSID_CoRokObrotowy};
  m_pCommOps->SetRefreshClasses(kRefreshClasses, 4);
  m_strHelpTopic = "eSprawozdania_finansowe";
  m_upper.AttachObserver(&m_rebuild);
}

CSprawozdaniaFinansoweSvcView::~CSprawozdaniaFinansoweSvcView() {
  m_upper.DetachObserver(&m_rebuild);
  if (m_hElementAccel) DestroyAcceleratorTable(m_hElementAccel);
  if (m_title.m_hWnd) m_title.DestroyWindow();
  if (m_filter.m_hWnd) m_filter.DestroyWindow();
}

// Called from inside the grid kit's reading, which a COM error must not unwind: the element list then
// keeps what it showed.
void CSprawozdaniaFinansoweSvcView::CRebuildOnRefresh::OnGridRefreshed() {
  try {
    m_pView->RebuildElementList();
  } catch (const _com_error&) {
    // The element list keeps what it showed.
  }
}

void CSprawozdaniaFinansoweSvcView::GetCaption(CString& text, LONG) { text = kCaption; }

CWnd* CSprawozdaniaFinansoweSvcView::GetTitleWnd() {
  if (!m_title.m_hWnd) {
    m_assoc.Init();
    m_title.SetAssocSvc(&m_assoc);
    if (!m_title.Create(3009, this)) return nullptr;
  }
  return &m_title;
}

CWnd* CSprawozdaniaFinansoweSvcView::GetFilterWnd() {
  if (!m_filter.m_hWnd && !m_filter.Create(7015, this)) return nullptr;
  return &m_filter;
}

BOOL CSprawozdaniaFinansoweSvcView::LoadFiltersData(IStream* stream, LONG) {
  CComPtr<IStream> held;
  held.Attach(stream);
  if (!stream) return TRUE;
  return m_filter.LoadFilter(stream);
}

BOOL CSprawozdaniaFinansoweSvcView::SaveFiltersData(IStream* stream) {
  CComPtr<IStream> held;
  held.Attach(stream);
  if (!stream) return FALSE;
  return m_filter.SaveFilter(stream);
}

void CSprawozdaniaFinansoweSvcView::AppendContextMenu(LONG subViewId, HMENU menu, LONG) {
  UINT menuId = 0;
  if (subViewId == ESF_SUBVIEW_HEADERS) menuId = ESF_IDR_LIST_MENU;
  if (subViewId == ESF_SUBVIEW_ELEMENTS) menuId = ESF_IDR_ELEMENT_MENU;
  if (!menuId || !menu) return;
  HMENU loaded = LoadMenu(AfxGetResourceHandle(), menuId);
  if (!loaded) return;
  if (HMENU popup = GetSubMenu(loaded, 0)) {
    // The popup keeps its own title ("e-&Sprawozdanie", "&Element").
    char title[128] = {};
    GetMenuString(loaded, 0, title, int(sizeof title), MF_BYPOSITION);
    RemoveMenu(loaded, 0, MF_BYPOSITION);
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
  }
  DestroyMenu(loaded);
}

CWnd* CSprawozdaniaFinansoweSvcView::CreateSecondPane() {
  _RecordsetPtr empty;
  if (SUCCEEDED(CCoSprawozdanieFinHeader::CreateElementKindsRs(0, 0, 0, empty)) && empty)
    m_lower.SetMainRecordset(empty);
  return CVktSplitGridView::CreateSecondPane();
}

CString CSprawozdaniaFinansoweSvcView::GetWhere() { return m_filter.GetWhere(); }

CString CSprawozdaniaFinansoweSvcView::GetDetailWhere() {
  const _variant_t id = HeaderValue(L"sfn_Id");
  if (!IsInt(id)) return "1 = 0";
  char text[64];
  std::snprintf(text, sizeof text, "sfe_IdNaglowka = %ld", long(LONG(id)));
  return text;
}

void CSprawozdaniaFinansoweSvcView::OnCurrentRowChanged(UINT controlId, LONG) {
  if (controlId != VKT_ID_MAIN_PANE || !m_lower.HasGridCfg()) return;
  // A window message's handler: a COM error ends here.
  try {
    RebuildElementList();
  } catch (const _com_error&) {
    // The element list keeps what it showed.
  }
}

// A list opened with a statement's id as its context starts on that statement's row.
int CSprawozdaniaFinansoweSvcView::OnActivateView() {
  const int result = CVktSplitGridView::OnActivateView();
  if (m_bContextShown) return result;
  m_bContextShown = true;
  const auto* service = dynamic_cast<CCoSprawozdaniaFinansoweSvc*>(m_pService);
  CBaseGrid* grid = m_upper.GetGrid();
  if (!service || !IsInt(service->GetContext()) || !grid || !grid->m_hWnd) return result;
  const ROWCOL row = grid->FindRowByID(service->GetContext());
  if (row != GX_INVALID) grid->SelectRowCol(row, 1);
  return result;
}

void CSprawozdaniaFinansoweSvcView::RebuildElementList() {
  if (!HasHeaderGrid()) return;
  const _variant_t id = HeaderValue(L"sfn_Id"), kind = HeaderValue(L"sfn_Typ"),
                   version = HeaderValue(L"sfn_WersjaTechniczna"), mask = HeaderValue(L"sfn_WybraneRodzaje");
  _RecordsetPtr parts;
  HRESULT hr = S_OK;
  if (IsInt(id) && IsInt(kind) && IsInt(version) && IsInt(mask)) {
    hr = CCoSprawozdanieFinHeader::LoadElementList(LONG(id), LONG(kind), LONG(version), LONG(mask), parts);
    if (SUCCEEDED(hr)) {
      _RecordsetPtr chosen = parts->Clone(adLockReadOnly);
      chosen->PutFilter(_variant_t(L"Wybrany = 1"));
      parts = chosen;
    }
  } else {
    hr = CCoSprawozdanieFinHeader::CreateElementKindsRs(0, 0, 0, parts);
  }
  if (FAILED(hr)) _com_issue_error(hr);
  m_parts = parts;
  m_partsHeader = IsInt(id) ? id : _variant_t();
  m_lower.ReplaceMainRecordset(parts, FALSE);
  m_lower.Refresh();
  if (CBaseGrid* grid = m_lower.GetGrid(); grid && grid->m_hWnd) {
    grid->ClearSelection();
    if (grid->GetRecordCountFromRecordset() > 0) grid->SelectRowCol(grid->GetHeaderRows() + 1, 1);
  }
}

int CSprawozdaniaFinansoweSvcView::OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) {
  m_pCommOps->SetNoticeSuppressed(true);
  if (clsid == CLSID_HostRefreshClass || clsid == CLSID_CoRokObrotowy) {
    m_filter.ApplyPeriodChoice(m_filter.GetPeriodChoice(), false);
    m_upper.SetUserWhere(m_filter.GetWhere());
  }
  int result = 0;
  if (clsid == CLSID_CoSprawozdanieFinElement) {
    // An element's notice carries the element's id, never a header's: its statement's row is read
    // again instead, or every row when that statement is not known.
    if (CBaseGrid* grid = m_upper.GetGrid(); grid && grid->m_hWnd && m_pService && m_pService->IsActive()) {
      const _variant_t header = type == rhtRefresh ? _variant_t() : ElementHeader(context);
      if (IsInt(header))
        grid->PostEdit(header);
      else
        m_upper.RefreshGrid();
    }
  } else {
    result = CVktSplitGridView::OnObjectChanged(clsid, type, context);
  }
  RebuildElementList();
  return result;
}

_variant_t CSprawozdaniaFinansoweSvcView::ElementHeader(const VARIANT& element) {
  const _variant_t id(element);
  if (!IsInt(id)) return _variant_t();
  try {
    CComPtr<IUnknown> connection = CRtInstance::GetConnectionSelect();
    if (connection) {
      CSqlScalarCommand query;
      query.Init(connection, adInteger, 4);
      query.AddInputParameter(adInteger, 4, _variant_t(LONG(id)));
      const _variant_t header =
          query.Execute(L"SELECT ?=sfe_IdNaglowka FROM es_SprawozdanieFinElement WHERE sfe_Id = ?");
      if (IsInt(header)) return header;
    }
  } catch (const _com_error&) {
    // Not readable here: the parts the list shows are asked below.
  }
  // A deleted element's row is gone; it may still be a part the list shows.
  if (!IsInt(m_partsHeader) || !m_parts || m_parts->GetState() != adStateOpen) return _variant_t();
  _RecordsetPtr walk = m_parts->Clone(adLockReadOnly);
  for (; !walk->GetadoEOF(); walk->MoveNext()) {
    const _variant_t part = walk->GetCollect(kKindIdElementu);
    if (IsInt(part) && LONG(part) == LONG(id)) return m_partsHeader;
  }
  return _variant_t();
}

BOOL CSprawozdaniaFinansoweSvcView::PreTranslateMessage(MSG* message) {
  const HWND focus = ::GetFocus();
  CBaseGrid* grid = m_lower.GetGrid();
  if (m_hElementAccel && grid && grid->m_hWnd && focus && (focus == grid->m_hWnd || ::IsChild(grid->m_hWnd, focus)) &&
      TranslateAccelerator(m_hWnd, m_hElementAccel, message))
    return TRUE;
  return CVktSplitGridView::PreTranslateMessage(message);
}

void CSprawozdaniaFinansoweSvcView::OnAddCommand(UINT id) {
  _variant_t newId;
  (void)AddObject(id, &newId);  // a command: the define and compute paths tell their own failures
}

// ---- the current rows --------------------------------------------------------------------------------

bool CSprawozdaniaFinansoweSvcView::HasHeaderGrid() {
  CBaseGrid* grid = m_upper.GetGrid();
  return grid && grid->m_hWnd;
}

bool CSprawozdaniaFinansoweSvcView::HasElementGrid() {
  CBaseGrid* grid = m_lower.GetGrid();
  return grid && grid->m_hWnd;
}

HWND CSprawozdaniaFinansoweSvcView::HeaderGridWindow() { return HasHeaderGrid() ? m_upper.GetGrid()->m_hWnd : nullptr; }
HWND CSprawozdaniaFinansoweSvcView::ElementGridWindow() {
  return HasElementGrid() ? m_lower.GetGrid()->m_hWnd : nullptr;
}

namespace {

_variant_t CurrentValue(CBaseCnt& container, const wchar_t* field) {
  CBaseGrid* grid = container.GetGrid();
  ROWCOL row = 0, col = 0;
  if (!grid || !grid->m_hWnd || !grid->GetCurrentCell(&row, &col) || row <= grid->GetHeaderRows()) return _variant_t();
  try {
    return grid->GetValueFromRow(row, _variant_t(field));
  } catch (const _com_error&) {
    return _variant_t();
  }
}

}  // namespace

_variant_t CSprawozdaniaFinansoweSvcView::HeaderValue(const wchar_t* field) { return CurrentValue(m_upper, field); }
_variant_t CSprawozdaniaFinansoweSvcView::PartValue(const wchar_t* field) { return CurrentValue(m_lower, field); }

void CSprawozdaniaFinansoweSvcView::Info(const char* text) {
  if (!m_pInstance) return;
  m_pInstance->ShowInfoTip(CComBSTR(_com_util::FromUtf8(kInfoTitle).c_str()),
                           CComBSTR(_com_util::FromUtf8(text).c_str()), nullptr);
}

bool CSprawozdaniaFinansoweSvcView::RightGranted(LONG right) {
  CComBSTR info;
  return m_pInstance && SUCCEEDED(m_pInstance->RightCheck(right, &info));
}

int CSprawozdaniaFinansoweSvcView::StatementApproved() {
  const _variant_t approved = HeaderValue(L"sfn_Zatwierdzony");
  if (!IsBool(approved)) return -1;
  return IsTrue(approved) ? 1 : 0;
}

// ---- update rules ---------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnUpdateCompute(CCmdUI* ui) {
  const _variant_t id = HeaderValue(L"sfn_Id"), mask = HeaderValue(L"sfn_WybraneRodzaje");
  const UINT bit = ui->m_nID - ESF_ID_COMPUTE_FIRST;
  ui->Enable(IsInt(id) && IsInt(mask) && bit < 32 && ((ULONG(LONG(mask)) >> bit) & 1u));
}

void CSprawozdaniaFinansoweSvcView::OnUpdateElementCommands(CCmdUI* ui) {
  _variant_t id;
  if (!CurrentId(&id)) {
    ui->Enable(FALSE);
    return;
  }
  m_upper.OnUpdateSvcCmds(ui, 1);
}

void CSprawozdaniaFinansoweSvcView::OnUpdateElementApproval(CCmdUI* ui) {
  const _variant_t approved = PartValue(L"Zatwierdzony"), computed = PartValue(L"Wyliczony");
  bool on = IsBool(approved) && IsBool(computed) && IsTrue(computed);
  if (on) on = ui->m_nID == ESF_ID_ELEMENT_APPROVE ? !IsTrue(approved) : IsTrue(approved);
  ui->Enable(on);
}

void CSprawozdaniaFinansoweSvcView::OnUpdateApproval(CCmdUI* ui) {
  const int approved = StatementApproved();
  ui->Enable(approved >= 0 && (ui->m_nID == ESF_ID_APPROVE ? approved == 0 : approved == 1));
}

void CSprawozdaniaFinansoweSvcView::OnUpdateApproved(CCmdUI* ui) { ui->Enable(StatementApproved() == 1); }

void CSprawozdaniaFinansoweSvcView::OnUpdateSending(CCmdUI* ui) {
  const _variant_t place = HeaderValue(L"sfn_MiejsceSkladania");
  ui->Enable(StatementApproved() == 1 && IsInt(place) && LONG(place) == 1);
}

// With the print right refused the items are disabled: a print item that stays enabled only to be
// refused when chosen tells the user nothing.
void CSprawozdaniaFinansoweSvcView::OnUpdateElementPrint(CCmdUI* ui) {
  const _variant_t computed = PartValue(L"Wyliczony");
  ui->Enable(IsBool(computed) && RightGranted(ESF_RIGHT_PRINT) && IsTrue(computed));
}

void CSprawozdaniaFinansoweSvcView::OnUpdatePrint(CCmdUI* ui) { ui->Enable(RightGranted(ESF_RIGHT_PRINT)); }

// ---- define and compute ---------------------------------------------------------------------------------

HRESULT CSprawozdaniaFinansoweSvcView::AddObject(UINT id, VARIANT* newId) {
  if (id == ESF_ID_DEFINE) return static_cast<CListCommOps*>(m_pCommOps.get())->DefineObject(id, newId);
  if (id > ESF_ID_DEFINE && id < ESF_ID_DEFINE + 16) {
    if (!CheckRightWithTip(ESF_RIGHT_COMPUTE)) return E_ACCESSDENIED;
    return Compute(id, newId);
  }
  return E_INVALIDARG;
}

HRESULT CSprawozdaniaFinansoweSvcView::Compute(UINT id, VARIANT* newId) {
  CWaitCursor wait;
  try {
    const LONG part = LONG(id) - LONG(ESF_ID_COMPUTE_FIRST);
    if (part < 0 || part > 5) return E_INVALIDARG;
    const _variant_t headerId = HeaderValue(L"sfn_Id"), kind = HeaderValue(L"sfn_Typ"),
                     version = HeaderValue(L"sfn_WersjaTechniczna"), year = HeaderValue(L"sfn_IdRoku");
    if (!IsInt(headerId) || !IsInt(kind) || !IsInt(version) || !IsInt(year)) return S_FALSE;
    CComPtr<IHostFiscalYear> fiscalYear;
    if (!m_pInstance ||
        FAILED(m_pInstance->QueryInterface(IID_IHostFiscalYear, reinterpret_cast<void**>(&fiscalYear.p))))
      return E_FAIL;
    LONG currentYear = 0;
    if (FAILED(fiscalYear->GetCurrentYearId(&currentYear)) || currentYear != LONG(year)) {
      Info("Dodanie elementu sprawozdania wymaga wybrania właściwego kontekstu roku obrotowego.");
      return E_FAIL;
    }
    if (!CCoSprawozdanieFinHeader::HasNoElementOfPart(LONG(headerId), part)) {
      Info("Element sprawozdania już został wyliczony.");
      return E_FAIL;
    }
    CElementTypeChoiceDlg choice(LONG(kind), LONG(version), part);
    if (choice.DoModal() != IDOK) return S_FALSE;

    CComPtr<IVktItem> element;
    try {
      element = CreateItem(CLSID_CoSprawozdanieFinElement);
    } catch (const _com_error&) {
      return E_FAIL;
    }
    CComPtr<IUnknown> paramObject;
    HRESULT hr = CoCreateInstance(CLSID_CoSprawozdanieFinElementParam, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  reinterpret_cast<void**>(&paramObject.p));
    if (FAILED(hr)) _com_issue_error(hr);
    CComPtr<ISprawozdanieFinElementParam> param =
        Ask<ISprawozdanieFinElementParam>(paramObject, IID_ISprawozdanieFinElementParam);
    param->put_IdNaglowka(LONG(headerId));
    param->put_IdWersja(choice.GetChosenType());
    if (const LONG sourceId = choice.GetChosenSource(); sourceId != 0) {
      CComPtr<ISprawozdanieZrodlo> source;
      hr = CoCreateInstance(CLSID_CoSprawozdanieZrodlo, nullptr, CLSCTX_ALL, IID_ISprawozdanieZrodlo,
                            reinterpret_cast<void**>(&source.p));
      if (FAILED(hr)) _com_issue_error(hr);
      _RecordsetPtr recordset;
      hr = source->Wylicz(sourceId, &recordset);
      // A failure of the books is the user's to see, with the host's text.
      if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, source, IID_ISprawozdanieZrodlo);
      if (hr != S_OK) return hr;
      param->put_IdZrodla(_variant_t(sourceId));
      param->put_Zrodlo(recordset);
    }
    CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
    _variant_t context(static_cast<IUnknown*>(param.p));
    hr = element->New(factory, context);
    if (FAILED(hr)) {
      m_pCommOps->ReportError(HeaderGridWindow(), hr, element, IID_IVktItem);
      return hr;
    }
    CComPtr<IVktItemView> view = Ask<IVktItemView>(element, IID_IVktItemView);
    hr = view->EditInDialog(static_cast<IVktServiceView*>(m_pService), m_pInstance);
    if (SUCCEEDED(hr) && newId) {
      CComPtr<IVktData> data;
      if (SUCCEEDED(element->QueryInterface(IID_IVktData, reinterpret_cast<void**>(&data.p)))) {
        VariantClear(newId);
        data->GetId(newId);
      }
    }
    return hr;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

void CSprawozdaniaFinansoweSvcView::OnComputeCurrent() {
  if (!HasElementGrid()) return;
  if (IsInt(PartValue(L"IdElementu"))) {
    m_pCommOps->ShowNotice(ElementGridWindow(), "Element sprawozdania już został wyliczony.");
    return;
  }
  const _variant_t part = PartValue(L"Rodzaj");
  if (!IsInt(part)) return;
  _variant_t newId;
  (void)AddObject(ESF_ID_COMPUTE_FIRST + UINT(LONG(part)), &newId);  // as OnAddCommand
}

// ---- elements -------------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnElementEdit() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_EDIT) || !HasElementGrid()) return;
  const _variant_t part = PartValue(L"Rodzaj"), element = PartValue(L"IdElementu");
  if (!IsInt(part)) return;
  if (!IsInt(element)) {
    _variant_t newId;
    (void)AddObject(ESF_ID_COMPUTE_FIRST + UINT(LONG(part)), &newId);  // as OnAddCommand
    return;
  }
  // An approved part opens to be looked at only: the person is told why, and what undoes it (a statement
  // approved keeps its parts' approval until its own is withdrawn).
  if (IsTrue(PartValue(L"Zatwierdzony")))
    m_pCommOps->ShowNotice(
        ElementGridWindow(),
        StatementApproved() != 0
            ? "Element jest zatwierdzony, więc można go tylko obejrzeć. Aby go poprawić, wycofaj zatwierdzenie "
              "e-Sprawozdania („Wycofaj zatwierdzenie”), a potem zatwierdzenie elementu („Wycofaj zatwierdzenie "
              "elementu”)."
            : "Element jest zatwierdzony, więc można go tylko obejrzeć. Aby go poprawić, wycofaj jego zatwierdzenie "
              "(„Wycofaj zatwierdzenie elementu”).");
  m_pCommOps->EditObject(element, VKT_ID_EDIT + 1);
}

bool CSprawozdaniaFinansoweSvcView::CurrentComputedPart(_variant_t* element) {
  if (!IsInt(PartValue(L"Rodzaj"))) return false;
  *element = PartValue(L"IdElementu");
  if (IsInt(*element)) return true;
  m_pCommOps->ShowNotice(ElementGridWindow(), "Wybrany element jeszcze nie został wyliczony.");
  return false;
}

void CSprawozdaniaFinansoweSvcView::OnElementShow() {
  _variant_t element;
  if (CheckRightWithTip(ESF_RIGHT_ELEMENT_SHOW) && CurrentComputedPart(&element))
    m_pCommOps->ShowObject(element, VKT_ID_SHOW + 1);
}

void CSprawozdaniaFinansoweSvcView::OnElementDelete() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_DELETE)) return;
  if (IsInt(PartValue(L"Rodzaj")) && IsTrue(PartValue(L"Zatwierdzony"))) {
    m_pCommOps->ReportError(ElementGridWindow(), ESF_E_ELEMENT_APPROVED_REFUSAL, nullptr, IID_IVktItem);
    return;
  }
  _variant_t element;
  if (CurrentComputedPart(&element)) m_pCommOps->DeleteObject(element, VKT_ID_DELETE + 1);
}

HRESULT CSprawozdaniaFinansoweSvcView::ElementApproval(bool approve, bool messages, const VARIANT& elementId) {
  _variant_t id(elementId);
  if (!IsInt(id)) id = PartValue(L"IdElementu");
  if (!IsInt(id)) return S_FALSE;
  CComPtr<IVktItem> element;
  HRESULT hr = S_OK;
  try {
    bool editing = false;
    // Only the flag changes: the part stays where it is.
    hr = LoadForEdit(CLSID_CoSprawozdanieFinElement, m_pInstance, id, element, &editing, [&](IVktItem* item) {
      if (auto* object = dynamic_cast<CCoSprawozdanieFinElement*>(item)) object->LeaveXmlUnread(m_pInstance);
    });
    if (editing) {
      CComPtr<ISprawozdanieFinElement> face = Ask<ISprawozdanieFinElement>(element, IID_ISprawozdanieFinElement);
      hr = face->put_StatusZatwierdzenia(approve ? VARIANT_BOOL(1) : VARIANT_BOOL(0));
      if (SUCCEEDED(hr)) hr = element->Validate();
      assert(EditState(element) == VKT_EDIT_EDITING);  // saved under the lock its editing took
      if (SUCCEEDED(hr)) hr = element->Save();
      element->EndEdit();
    }
  } catch (const _com_error& e) {
    hr = e.Error();
  }
  if (messages) {
    if (FAILED(hr))
      m_pCommOps->ReportError(ElementGridWindow(), hr, element, IID_IVktItem);
    else
      m_pCommOps->ShowNotice(ElementGridWindow(),
                             approve ? "Element został zatwierdzony." : "Zatwierdzenie elementu zostało wycofane.");
  }
  return hr;
}

void CSprawozdaniaFinansoweSvcView::OnElementApprove() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_APPROVE)) return;
  (void)ElementApproval(true, true, _variant_t());  // with its messages: a failure is told there
}

void CSprawozdaniaFinansoweSvcView::OnElementWithdraw() {
  if (!CheckRightWithTip(ESF_RIGHT_ELEMENT_WITHDRAW)) return;
  // A statement whose approval flag cannot be read may be approved: the withdrawal is refused.
  if (StatementApproved() != 0) {
    m_pCommOps->ShowNotice(ElementGridWindow(),
                           "Nie można wycofać zatwierdzenia elementu, jeżeli zatwierdzono e-Sprawozdanie.");
    return;
  }
  (void)ElementApproval(false, true, _variant_t());  // as OnElementApprove
}

// ---- statements -----------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnDeleteCommand(UINT id) {
  if (id != VKT_ID_DELETE) {
    CVktSplitGridView::OnDeleteCommand(id);
    return;
  }
  if (IsTrue(HeaderValue(L"sfn_Zatwierdzony"))) {
    m_pCommOps->ReportError(HeaderGridWindow(), ESF_E_HEADER_APPROVED_REFUSAL, nullptr, IID_IVktItem);
    return;
  }
  bool approvedElement = false;
  if (m_parts && m_parts->GetState() == adStateOpen) {
    _RecordsetPtr walk = m_parts->Clone(adLockReadOnly);
    walk->PutFilter(m_parts->GetFilter());
    for (; !approvedElement && !walk->GetadoEOF(); walk->MoveNext())
      approvedElement = IsTrue(walk->GetCollect(kKindZatwierdzony)) && IsInt(walk->GetCollect(kKindIdElementu));
  }
  if (approvedElement &&
      AfxMessageBox("Co najmiej jeden element e-sprawozdania finansowego został zatwierdzony. Czy chcesz usunąć mimo "
                    "to?",
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
    m_pCommOps->ShowNotice(HeaderGridWindow(),
                           "Nie można usunąć e-sprawozdania, jeżeli jego elementy są zatwierdzone.");
    return;
  }
  CVktSplitGridView::OnDeleteCommand(id);
}

// A statement is approved with all its parts or not at all, in one transaction: one reported approved
// while a part stayed unapproved, or parts approved for a statement that was not, would be a promise the
// database does not keep, also when the process ends half way.
HRESULT CSprawozdaniaFinansoweSvcView::SaveWithParts(IVktItem* header, const std::vector<_variant_t>& parts) {
  assert(EditState(header) == VKT_EDIT_EDITING);  // saved under the lock its editing took
  const _ConnectionPtr connection = VktOwnerConnection(Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory));
  if (!connection) return E_POINTER;
  LONG level = 0;
  HRESULT hr = connection->raw_BeginTrans(&level);
  if (FAILED(hr)) return ReportDbError(CLSID_CoSprawozdanieFinHeader, IID_IVktItem, hr, "Błąd zapisu do bazy danych.");
  for (const _variant_t& part : parts) {
    hr = ElementApproval(true, false, part);
    if (FAILED(hr)) break;
  }
  // The lists read the statement again when they hear of it: after the commit, not before.
  header->SuppressRefresh();
  if (SUCCEEDED(hr)) hr = header->Save();
  if (SUCCEEDED(hr)) {
    hr = connection->raw_CommitTrans();
    if (SUCCEEDED(hr)) {
      _variant_t id;
      if (SUCCEEDED(Ask<IVktDataSet>(header, IID_IVktDataSet)->GetId(&id)))
        m_pInstance->RefreshAllServices(CLSID_CoSprawozdanieFinHeader, rhtPostEdit, id);
      for (const _variant_t& part : parts)
        m_pInstance->RefreshAllServices(CLSID_CoSprawozdanieFinElement, rhtPostEdit, part);
      return S_OK;
    }
    ReportDbError(CLSID_CoSprawozdanieFinHeader, IID_IVktItem, hr, "Błąd zapisu do bazy danych.");
  }
  IErrorInfo* info = nullptr;
  GetErrorInfo(0, &info);
  connection->raw_RollbackTrans();
  SetErrorInfo(0, info);
  if (info) info->Release();
  return hr;
}

void CSprawozdaniaFinansoweSvcView::ApproveStatement(bool approve) {
  if (!CheckRightWithTip(approve ? ESF_RIGHT_APPROVE : ESF_RIGHT_WITHDRAW)) return;
  _variant_t id;
  if (!CurrentId(&id)) return;
  CComPtr<IVktItem> header;
  HRESULT hr = S_OK;
  bool editing = false;
  std::vector<_variant_t> unapproved;
  try {
    hr = LoadForEdit(CLSID_CoSprawozdanieFinHeader, m_pInstance, id, header, &editing);
    // The parts that go with the approval are the list's: parts it could not read are no reason to approve
    // the statement without them.
    if (editing && approve &&
        (!m_parts || m_parts->GetState() != adStateOpen || !IsInt(m_partsHeader) || LONG(m_partsHeader) != LONG(id))) {
      hr = ReportErrorText(CLSID_CoSprawozdanieFinHeader, IID_IVktItem, E_FAIL, L"Błąd odczytu z bazy danych.");
      m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
      header->EndEdit();
      return;
    }
    if (editing && approve && m_parts && m_parts->GetState() == adStateOpen) {
      // The parts as the list shows them: the chosen ones, in part order.
      _RecordsetPtr walk = m_parts->Clone(adLockReadOnly);
      walk->PutFilter(m_parts->GetFilter());
      for (; !walk->GetadoEOF(); walk->MoveNext()) {
        const _variant_t chosen = walk->GetCollect(kKindWybrany), computed = walk->GetCollect(kKindWyliczony);
        if (IsTrue(chosen) && !IsTrue(computed)) {
          const _variant_t part = walk->GetCollect(kKindRodzaj);
          char text[256];
          std::snprintf(text, sizeof text,
                        "Nie można zatwierdzić e-Sprawozdania, ponieważ element %s nie został wyliczony.",
                        GetPartName(IsInt(part) ? LONG(part) : -1).c_str());
          m_pCommOps->ShowNotice(HeaderGridWindow(), text);
          header->EndEdit();
          return;
        }
        if (IsTrue(computed) && !IsTrue(walk->GetCollect(kKindZatwierdzony)))
          unapproved.push_back(walk->GetCollect(kKindIdElementu));
      }
      if (!unapproved.empty()) {
        if (AfxMessageBox("Czy chcesz zatwierdzić wszystkie niezatwierdzone elementy sprawozdania?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES) {
          m_pCommOps->ShowNotice(HeaderGridWindow(),
                                 "Nie można zatwierdzić e-Sprawozdania, jeżeli jego elementy są niezatwierdzone.");
          header->EndEdit();
          return;
        }
      }
    }
    if (editing) {
      CComPtr<ISprawozdanieFinHeader> face = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader);
      hr = face->put_StatusZatwierdzenia(approve ? VARIANT_TRUE : VARIANT_BOOL(0));
      if (SUCCEEDED(hr)) hr = header->Validate();
      if (SUCCEEDED(hr)) hr = SaveWithParts(header, unapproved);
      header->EndEdit();
    }
  } catch (const _com_error& e) {
    hr = e.Error();
    if (editing && header) header->EndEdit();
  }
  if (FAILED(hr))
    m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
  else if (hr == S_OK)
    m_pCommOps->ShowNotice(HeaderGridWindow(), approve ? "e-Sprawozdanie zostało zatwierdzone."
                                                       : "Zatwierdzenie e-Sprawozdania zostało wycofane.");
}

void CSprawozdaniaFinansoweSvcView::OnImport() {
  if (!CheckRightWithTip(ESF_RIGHT_IMPORT)) return;
  CComPtr<IVktItem> header;
  HRESULT hr = S_OK;
  try {
    header = CreateItem(CLSID_CoSprawozdanieFinHeader);
    CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_NULL;
    hr = header->New(factory, none);
    if (SUCCEEDED(hr)) hr = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader)->Importuj();
    if (hr == S_OK)
      hr = Ask<IVktItemView>(header, IID_IVktItemView)
               ->EditInDialog(static_cast<IVktServiceView*>(m_pService), m_pInstance);
  } catch (const _com_error& e) {
    hr = e.Error();
  }
  if (FAILED(hr))
    m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
  else if (hr == S_OK)
    Info("Plik został poprawnie zaimportowany.");
}

void CSprawozdaniaFinansoweSvcView::OnExport() {
  if (!CheckRightWithTip(ESF_RIGHT_EXPORT) || !HasHeaderGrid()) return;
  const _variant_t id = HeaderValue(L"sfn_Id");
  if (!IsInt(id) || !IsTrue(HeaderValue(L"sfn_Zatwierdzony"))) {
    Info("Plik nie jest zatwierdzony.");
    return;
  }
  ShowSignatureOrderNotice(this);
  CComPtr<IVktItem> header;
  HRESULT hr = S_OK;
  bool editing = false;
  try {
    hr = LoadForEdit(CLSID_CoSprawozdanieFinHeader, m_pInstance, id, header, &editing);
    if (editing) hr = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader)->Eksportuj();
    if (hr == S_OK) hr = header->Validate();
    assert(hr != S_OK || EditState(header) == VKT_EDIT_EDITING);  // saved under the lock its editing took
    if (hr == S_OK) hr = header->Save();
  } catch (const _com_error& e) {
    hr = e.Error();
  }
  if (editing) header->EndEdit();
  if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
}

void CSprawozdaniaFinansoweSvcView::OnExportSigned() {
  if (!CheckRightWithTip(ESF_RIGHT_EXPORT) || !HasHeaderGrid()) return;
  const _variant_t sending = HeaderValue(L"sfw_Id");
  if (!IsTrue(HeaderValue(L"sfn_Zatwierdzony"))) {
    Info("Plik nie jest zatwierdzony.");
    return;
  }
  if (!IsInt(sending)) {
    Info("Nie ma podpisanych danych sprawozdania.");
    return;
  }
  ShowSignatureOrderNotice(this);
  CComPtr<IVktItem> item;
  HRESULT hr = S_OK;
  bool editing = false;
  try {
    hr = LoadForEdit(CLSID_CoSprawozdanieWysylka, m_pInstance, sending, item, &editing);
    if (editing) hr = Ask<ISprawozdanieWysylka>(item, IID_ISprawozdanieWysylka)->Eksportuj();
  } catch (const _com_error& e) {
    hr = e.Error();
  }
  if (editing) item->EndEdit();
  if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, item, IID_IVktItem);
}

// The statement stays locked while the person works in the signatures or sending window.
void CSprawozdaniaFinansoweSvcView::RunSending(UINT id) {
  // A statement whose approval flag cannot be read counts as not approved.
  if (StatementApproved() != 1) {
    m_pCommOps->ShowNotice(HeaderGridWindow(), "e-Sprawozdanie nie zostało jeszcze zatwierdzone.");
    return;
  }
  const _variant_t statement = HeaderValue(L"sfn_Id"), sending = HeaderValue(L"sfw_Id");
  if (!IsInt(statement)) return;
  CComPtr<IVktItem> header;
  bool editing = false;
  try {
    HRESULT hr = LoadForEdit(CLSID_CoSprawozdanieFinHeader, m_pInstance, statement, header, &editing);
    if (!editing) {
      m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
      return;
    }
    CComPtr<IVktItem> item;
    try {
      item = CreateItem(CLSID_CoSprawozdanieWysylka);
      CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
      if (IsInt(sending)) {
        hr = item->Load(factory, sending);
      } else {
        const _variant_t context(LONG(statement), VT_I4);
        hr = item->New(factory, context);
      }
      if (SUCCEEDED(hr)) {
        IVktWnd* window = static_cast<IVktServiceView*>(m_pService);
        hr = id == ESF_ID_SIGNATURES
                 ? Ask<ISprawozdanieWysylka>(item, IID_ISprawozdanieWysylka)->Podpis(window, m_pInstance)
                 : Ask<IVktItemView>(item, IID_IVktItemView)->EditInDialog(window, m_pInstance);
      }
      if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, item, IID_IVktItem);
      // The sending object's lock goes with the command, not whenever the object does; one that could not
      // be released is said so.
      if (item && FAILED(hr = item->EndEdit())) m_pCommOps->ReportError(HeaderGridWindow(), hr, item, IID_IVktItem);
    } catch (const _com_error& e) {
      m_pCommOps->ReportError(HeaderGridWindow(), e);
    }
    if (CBaseGrid* grid = m_upper.GetGrid(); grid && grid->m_hWnd) grid->PostEdit(statement);
  } catch (const _com_error& e) {
    m_pCommOps->ReportError(HeaderGridWindow(), e);
  }
  if (editing) header->EndEdit();
}

// ---- printing ---------------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnPrint() {
  if (!CheckRightWithTip(ESF_RIGHT_PRINT) || !HasHeaderGrid()) return;
  Print(_variant_t(), -1);
}

void CSprawozdaniaFinansoweSvcView::OnElementPrint() {
  if (!CheckRightWithTip(ESF_RIGHT_PRINT) || !HasElementGrid()) return;
  const _variant_t part = PartValue(L"Rodzaj"), element = PartValue(L"IdElementu");
  if (IsInt(part) && IsInt(element)) Print(element, LONG(part));
}

void CSprawozdaniaFinansoweSvcView::Print(const VARIANT&, LONG part) {
  try {
    const _variant_t id = HeaderValue(L"sfn_Id");
    CComPtr<IVktItem> header = CreateItem(CLSID_CoSprawozdanieFinHeader);
    CComPtr<IVktDataFactory> factory = Ask<IVktDataFactory>(m_pInstance, IID_IVktDataFactory);
    // A header that did not load is reported, never printed empty.
    const HRESULT hr = header->Load(factory, id);
    if (hr != S_OK) {
      if (FAILED(hr)) m_pCommOps->ReportError(HeaderGridWindow(), hr, header, IID_IVktItem);
      return;
    }
    CComPtr<ISprawozdanieFinHeader> face = Ask<ISprawozdanieFinHeader>(header, IID_ISprawozdanieFinHeader);
    // The print methods show nothing of their own: a failed print is shown here, from their error
    // information.
    const HRESULT printed =
        part == -1 ? face->DrukujNaglowek() : face->DrukujElement(part, 0, 1, 0, 0, CComBSTR(L""), 0);
    if (FAILED(printed)) m_pCommOps->ReportError(HeaderGridWindow(), printed, header, IID_ISprawozdanieFinHeader);
  } catch (const _com_error& e) {
    m_pCommOps->ReportError(HeaderGridWindow(), e);
  }
}
