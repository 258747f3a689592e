/*
 * Fills a split grid in which the upper list holds statement headers and the lower one the chosen
 * parts of the header under the cursor. The filter bar gives the condition for the upper list; a
 * refresh of that list or a cursor move in it leads to RebuildElementList, which reads the current
 * header's fields and puts a new recordset into the lower list. The update handlers read the same
 * current rows again through HeaderValue and PartValue, so a command's state follows the cursor.
 * Change notices enter through OnObjectChanged, which uses m_parts and m_partsHeader, kept as a
 * pair, to trace an element back to its header.
 */
#include "list/statement_list.h"

#include <cassert>
#include <cstdio>
#include <functional>

#include "framework/module/rt_base.h"
#include "framework/objects/error_info.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/sql_scalar.h"
#include "list/element_type_dlg.h"
#include "list/statement_list_shared.h"
#include "morfalon/rt_instance.h"
#include "platform/com/runtime.h"
#include "platform/mfc/app.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/winuser.h"
#include "sending/sending_dlgs.h"
#include "statement/element.h"
#include "statement/element_lists.h"
#include "statement/header.h"

using namespace statement_list;

namespace {

constexpr char kCaption[] = "e-Sprawozdania finansowe";
constexpr char kInfoTitle[] = "e-Sprawozdania finansowe.";

// Value lists of the header columns.
const char kStatusBlokada[] = "Otwarty\nZablokowany";
// The leading newline makes the first entry an empty text, so "Jednostka inna" is the second
// entry. Dropping it would shift each label by one stored value.
const char kEsfKodSprawozdania[] =
    "\nJednostka inna\nJednostka mała\nJednostka mikro\nJednostka organizacji pozarządowych";
const char kEsfMiejsceSkladania[] = "KRS\nKAS";
const char kEsfStatus[] = "niepodpisane\npodpisane\nwysłane bez potwierdzenia\npoświadczenie odbioru\nodrzucone";
const char kIcon01[] = "cx=15\ncy=15\nval=0\n1";
const char kIconStatus[] = "cx=15\ncy=15\nval=0\n1\n2\n3\n4";

// HeaderValue looks fields up by these names, so renaming sfn_Id, sfn_Typ, sfn_WersjaTechniczna,
// sfn_WybraneRodzaje, sfn_Zatwierdzony or sfn_MiejsceSkladania here means changing its callers
// too. The columns without a title carry values for the code. Blokada is worked out in SQL: 1 when
// the period ends on or before the session's lock date, otherwise 0, and a null date also falls to
// the ELSE branch. The seventh field matches a position in kHeaderTables: 1 for the two sfw_
// columns, 0 for the rest.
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
// The constructor passes the number of tables as a literal 2, unlike the number of columns, so a
// table added here needs that number changed as well.
const CPelTableInfo kHeaderTables[] = {{"EsfHeaders", "es_SprawozdanieFinNaglowek", "sfn_Id", nullptr},
                                       {"EsfWysylka", "es_WysylkaElektroniczna", "sfw_Id", "sfw_IdNaglowka"}};
const CPelListInfo kHeaderList = {"eSprawozdanieFinPlik", kCaption};

// PartValue reads Wyliczony and Zatwierdzony by name, and RebuildElementList filters on Wybrany,
// so these names must agree with the recordsets that CCoSprawozdanieFinHeader builds.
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
// No database table is named: the rows come from the recordset that CreateSecondPane and
// RebuildElementList hand to the lower list.
const CPelTableInfo kElementTables[] = {{"RodzajeSprawozdan", nullptr, "IdElementu", nullptr}};
const CPelListInfo kElementList = {"eSprawozdanieFinElement", "SprawozdaniaFinElementy"};

}  // namespace

// ---- the command table ---------------------------------------------------------------------------------

const SCommandTableEntry* StatementListCommandTable(LONG* count) {
  // Static because the caller receives a pointer to it, and not const because PrepareCommandTable
  // works on the entries in place.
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
  // The comma expression turns the call into a bool that a static can hold. A function-local
  // static is initialised once, even when two threads make the first call together, so the table
  // is not prepared twice.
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
    // No view: the service's window is not opened, and the framework that asked says so.
    return nullptr;
  }
}

// ---- associated services ------------------------------------------------------------------------------

HRESULT CStatementListAssocSvc::Init() {
  // This LoadMenu returns an HRESULT and is not the Win32 function of the same name that the view
  // uses for its resource menus.
  return LoadMenu(m_pView->GetInstance(), L"Kalvero.SprawozdaniaFinansoweSvc.1");
}

HRESULT CStatementListAssocSvc::Activate(REFCLSID clsid, const VARIANT& context) {
  return ActivateInFrame(m_pView->GetParentWindowObject(), clsid, context);
}

// ---- the view -------------------------------------------------------------------------------------------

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
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CSprawozdaniaFinansoweSvcView::CSprawozdaniaFinansoweSvcView(CComVktService* service, IVktWnd* parentWindow,
                                                             IVktInstance* instance)
    : CVktSplitGridView(service, parentWindow, instance), m_filter(instance) {
  // Created first because the SetClass and SetRefreshClasses calls below go through this pointer.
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
  // OnObjectChanged tells these classes apart: the last two make it apply the period filter again,
  // and the element class takes a path of its own. The count 4 in the call below is a literal and
  // must follow the array.
  static const CLSID* const kRefreshClasses[] = {&CLSID_CoSprawozdanieFinHeader, &CLSID_CoSprawozdanieFinElement,
                                                 &CLSID_HostRefreshClass, &CLSID_CoRokObrotowy};
  m_pCommOps->SetRefreshClasses(kRefreshClasses, 4);
  m_strHelpTopic = "eSprawozdania_finansowe";
  // From here on a refresh of the upper list calls CRebuildOnRefresh, which rebuilds the lower
  // one. The listener is a member of this view, so the destructor has to detach it.
  m_upper.AttachObserver(&m_rebuild);
}

// The listener is detached first: m_rebuild belongs to this class and is destroyed before the base
// class's m_upper, which would otherwise keep a pointer to a dead object.
CSprawozdaniaFinansoweSvcView::~CSprawozdaniaFinansoweSvcView() {
  m_upper.DetachObserver(&m_rebuild);
  if (m_hElementAccel) DestroyAcceleratorTable(m_hElementAccel);
  // The title and filter windows are created on request, so either may not exist when the view
  // goes away.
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
  // The window is made on the first request and reused later. The associated service is set before
  // Create, so the title has it from the start. After a failed Create the handle is still null,
  // and the next request tries again.
  if (!m_title.m_hWnd) {
    // A menu that cannot be read stays unread and is asked for again next time: the title shows no associated service
    // till then.
    (void)m_assoc.Init();
    m_title.SetAssocSvc(&m_assoc);
    if (!m_title.Create(3009, this)) return nullptr;
  }
  return &m_title;
}

CWnd* CSprawozdaniaFinansoweSvcView::GetFilterWnd() {
  // Created on first use like the title; null tells the caller that the bar could not be created.
  if (!m_filter.m_hWnd && !m_filter.Create(7015, this)) return nullptr;
  return &m_filter;
}

BOOL CSprawozdaniaFinansoweSvcView::LoadFiltersData(IStream* stream, LONG) {
  // Attach takes over the caller's reference without adding one, and held releases it on each way
  // out. A caller must therefore pass a reference it gives up. A null stream counts as success and
  // leaves the filter as it is.
  CComPtr<IStream> held;
  held.Attach(stream);
  if (!stream) return TRUE;
  return m_filter.LoadFilter(stream);
}

BOOL CSprawozdaniaFinansoweSvcView::SaveFiltersData(IStream* stream) {
  // Ownership passes as in LoadFiltersData, but a null stream is a failure here, since nothing can
  // be written.
  CComPtr<IStream> held;
  held.Attach(stream);
  if (!stream) return FALSE;
  return m_filter.SaveFilter(stream);
}

void CSprawozdaniaFinansoweSvcView::AppendContextMenu(LONG subViewId, HMENU menu, LONG) {
  // An id that belongs to neither list leaves menuId at 0, and the menu is then returned
  // unchanged.
  UINT menuId = 0;
  if (subViewId == ESF_SUBVIEW_HEADERS) menuId = ESF_IDR_LIST_MENU;
  if (subViewId == ESF_SUBVIEW_ELEMENTS) menuId = ESF_IDR_ELEMENT_MENU;
  if (!menuId || !menu) return;
  HMENU loaded = LoadMenu(AfxGetResourceHandle(), menuId);
  if (!loaded) return;
  if (HMENU popup = GetSubMenu(loaded, 0)) {
    // The popup keeps its own title ("e-&Sprawozdanie", "&Element").
    char title[128] = {};
    // The title has to be read before RemoveMenu takes the item away. It is cut at 127 characters.
    GetMenuString(loaded, 0, title, int(sizeof title), MF_BYPOSITION);
    // RemoveMenu detaches the popup without destroying it, which DeleteMenu would do. After
    // AppendMenu the popup belongs to the caller's menu, so DestroyMenu below frees only the
    // emptied bar.
    RemoveMenu(loaded, 0, MF_BYPOSITION);
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
  }
  DestroyMenu(loaded);
}

void CSprawozdaniaFinansoweSvcView::OnContextMenu(CWnd* wnd, CPoint point) {
  // The source window is held just for the length of the base call, where GetContextMenu can read
  // it. Clearing it afterwards keeps a later call from choosing a menu by an old click.
  m_hContextSource = wnd ? wnd->m_hWnd : nullptr;
  CVktSplitGridView::OnContextMenu(wnd, point);
  m_hContextSource = nullptr;
}

// A right click in the part list shows the part list's menu (its view menu); elsewhere the service's.
HMENU CSprawozdaniaFinansoweSvcView::GetContextMenu(int* subMenuIndex) {
  const HWND parts = m_lower.m_hWnd;
  // IsChild is false for the window itself, hence the separate comparison with the list's own
  // handle.
  if (m_hContextSource && parts && (m_hContextSource == parts || ::IsChild(parts, m_hContextSource))) {
    *subMenuIndex = 0;
    return LoadMenu(AfxGetResourceHandle(), ESF_IDR_ELEMENT_MENU);
  }
  return CVktSplitGridView::GetContextMenu(subMenuIndex);
}

// Gives the lower list a recordset before the base class creates the pane, from the same call that
// RebuildElementList uses when no header can be read. If that call fails, the pane is still
// created, without this recordset.
CWnd* CSprawozdaniaFinansoweSvcView::CreateSecondPane() {
  _RecordsetPtr empty;
  if (SUCCEEDED(CCoSprawozdanieFinHeader::CreateElementKindsRs(0, 0, 0, empty)) && empty)
    m_lower.SetMainRecordset(empty);
  return CVktSplitGridView::CreateSecondPane();
}

// A list opened on a statement (its id the service's context) holds that statement's row, as the filter bar
// shows it: a command on one statement then reads and refreshes one row, however many stand beside it.
CString CSprawozdaniaFinansoweSvcView::GetWhere() {
  const CString where = m_filter.GetWhere();
  const auto* service = dynamic_cast<CCoSprawozdaniaFinansoweSvc*>(m_pService);
  if (!service || !IsInt(service->GetContext())) return where;
  char one[48];
  std::snprintf(one, sizeof one, "sfn_Id = %ld", long(LONG(service->GetContext())));
  // The brackets keep an OR inside the filter from binding more loosely than the added AND. With
  // the filter "a = 1 OR b = 2" and context 42 the result is "(a = 1 OR b = 2) AND sfn_Id = 42";
  // with an empty filter it is just "sfn_Id = 42".
  return where.IsEmpty() ? CString(one) : CString(("(" + where.str() + ") AND " + one).c_str());
}

CString CSprawozdaniaFinansoweSvcView::GetDetailWhere() {
  const _variant_t id = HeaderValue(L"sfn_Id");
  // Without a readable header the condition is one that no row meets, so the detail list stays
  // empty instead of showing parts of other statements.
  if (!IsInt(id)) return "1 = 0";
  char text[64];
  std::snprintf(text, sizeof text, "sfe_IdNaglowka = %ld", long(LONG(id)));
  return text;
}

void CSprawozdaniaFinansoweSvcView::OnCurrentRowChanged(UINT controlId, LONG) {
  // Cursor moves in the lower pane are ignored: a rebuild selects the first part again, so
  // reacting to them would throw the user back to the top of the list.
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
  // The jump is tried on the first activation only. Later ones leave the cursor where the user put
  // it.
  if (m_bContextShown) return result;
  m_bContextShown = true;
  const auto* service = dynamic_cast<CCoSprawozdaniaFinansoweSvc*>(m_pService);
  CBaseGrid* grid = m_upper.GetGrid();
  if (!service || !IsInt(service->GetContext()) || !grid || !grid->m_hWnd) return result;
  const ROWCOL row = grid->FindRowByID(service->GetContext());
  // The filter may hide the statement, in which case FindRowByID gives GX_INVALID and the
  // selection stays as the base class left it.
  if (row != GX_INVALID) grid->SelectRowCol(row, 1);
  return result;
}

// Reads id, kind, technical version and part mask from the current header row, loads the matching
// parts and swaps them into the lower list. A COM error is thrown to the caller, so handlers that
// must not let it out catch it themselves.
void CSprawozdaniaFinansoweSvcView::RebuildElementList() {
  if (!HasHeaderGrid()) return;
  const _variant_t id = HeaderValue(L"sfn_Id"), kind = HeaderValue(L"sfn_Typ"),
                   version = HeaderValue(L"sfn_WersjaTechniczna"), mask = HeaderValue(L"sfn_WybraneRodzaje");
  _RecordsetPtr parts;
  HRESULT hr = S_OK;
  // Without a current row HeaderValue gives empty variants, which fail these tests. An empty
  // header list thus leads to the CreateElementKindsRs branch and clears the parts of the previous
  // statement.
  if (IsInt(id) && IsInt(kind) && IsInt(version) && IsInt(mask)) {
    hr = CCoSprawozdanieFinHeader::LoadElementList(LONG(id), LONG(kind), LONG(version), LONG(mask), parts);
    if (SUCCEEDED(hr)) {
      // A clone has its own filter and cursor over the same rows, so the recordset that was loaded
      // stays unfiltered. Only parts marked Wybrany = 1 go on to the list.
      _RecordsetPtr chosen = parts->Clone(adLockReadOnly);
      chosen->PutFilter(_variant_t(L"Wybrany = 1"));
      parts = chosen;
    }
  } else {
    hr = CCoSprawozdanieFinHeader::CreateElementKindsRs(0, 0, 0, parts);
  }
  // Thrown before any member changes, so after a failure the list, m_parts and m_partsHeader still
  // describe the same statement.
  if (FAILED(hr)) _com_issue_error(hr);
  m_parts = parts;
  // Has to be set together with m_parts: ElementHeader returns this id for an element it finds
  // there. It is empty when no header is current.
  m_partsHeader = IsInt(id) ? id : _variant_t();
  m_lower.ReplaceMainRecordset(parts, FALSE);
  m_lower.Refresh();
  if (CBaseGrid* grid = m_lower.GetGrid(); grid && grid->m_hWnd) {
    grid->ClearSelection();
    // Rows up to and including GetHeaderRows() are captions, the same limit that CurrentValue
    // applies. With a value of 0 the first part is row 1. With no records nothing is selected, and
    // PartValue then finds no part to read.
    if (grid->GetRecordCountFromRecordset() > 0) grid->SelectRowCol(grid->GetHeaderRows() + 1, 1);
  }
}

int CSprawozdaniaFinansoweSvcView::OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context) {
  m_pCommOps->SetNoticeSuppressed(true);
  if (clsid == CLSID_HostRefreshClass || clsid == CLSID_CoRokObrotowy) {
    // The choice in force, checked when it was loaded: only a month of a year no date holds is refused, and the
    // filter then keeps its dates.
    (void)m_filter.ApplyPeriodChoice(m_filter.GetPeriodChoice(), false);
    // Comes after the filter has worked out its dates again and before the base class handles the
    // notice below, so that the new condition is already in place then.
    m_upper.SetUserWhere(GetWhere());
  }
  int result = 0;
  if (clsid == CLSID_CoSprawozdanieFinElement) {
    // An element's notice carries the element's id, never a header's: its statement's row is read
    // again instead, or every row when that statement is not known.
    if (CBaseGrid* grid = m_upper.GetGrid(); grid && grid->m_hWnd && m_pService && m_pService->IsActive()) {
      // A general refresh names no single element, so it goes straight to reading all rows. For
      // element 7 of statement 42 the lookup gives 42, and just that row is posted.
      const _variant_t header = type == rhtRefresh ? _variant_t() : ElementHeader(context);
      if (IsInt(header))
        grid->PostEdit(header);
      else
        m_upper.RefreshGrid();
    }
  } else {
    result = CVktSplitGridView::OnObjectChanged(clsid, type, context);
  }
  // Done for each kind of notice, because a change to an element can alter the parts while the
  // header row stays under the cursor.
  RebuildElementList();
  return result;
}

// Looks for the statement in the database first and then among the parts on show, which still hold
// an element that has just been deleted. Returns an empty variant when both fail or when the id is
// not an integer.
_variant_t CSprawozdaniaFinansoweSvcView::ElementHeader(const VARIANT& element) {
  const _variant_t id(element);
  if (!IsInt(id)) return _variant_t();
  try {
    CComPtr<IUnknown> connection = CRtInstance::GetConnectionSelect();
    if (connection) {
      CSqlScalarCommand query;
      // Init describes the result, which the first question mark in the query receives; the input
      // parameter added next fills the second. Parameters are matched by position, so this order
      // has to follow the text.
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
  // Walking a clone leaves the cursor of m_parts alone, which the lower list also uses.
  _RecordsetPtr walk = m_parts->Clone(adLockReadOnly);
  for (; !walk->GetadoEOF(); walk->MoveNext()) {
    const _variant_t part = walk->GetCollect(kKindIdElementu);
    // Rows whose element id is not an integer are passed over, since converting a null variant to
    // LONG would throw.
    if (IsInt(part) && LONG(part) == LONG(id)) return m_partsHeader;
  }
  return _variant_t();
}

BOOL CSprawozdaniaFinansoweSvcView::PreTranslateMessage(MSG* message) {
  // A key pressed in the grid may come from the host's own loop, not through the service: the command it
  // stands for opens the module's windows, from the module's resources, as the same command chosen does.
  AFX_MANAGE_STATE(VktModuleState());
  // The element shortcuts apply only while the focus is in the lower grid or a child of it, so the
  // same keys keep their usual meaning elsewhere. A matching key is sent to this view as a command
  // and goes through the message map.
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
  // A grid object can be there before its window is created or after it is gone, so both are
  // checked.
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

// Reads one field of the container's current row. A missing grid, no current cell, a caption row
// and a failed read all give an empty variant, so callers must test the type with IsInt or IsBool
// before they use the value.
_variant_t CurrentValue(CBaseCnt& container, const wchar_t* field) {
  CBaseGrid* grid = container.GetGrid();
  ROWCOL row = 0, col = 0;
  if (!grid || !grid->m_hWnd || !grid->GetCurrentCell(&row, &col) || row <= grid->GetHeaderRows()) return _variant_t();
  try {
    return grid->GetValueFromRow(row, _variant_t(field));
  } catch (const _com_error&) {
    // No value: every command that reads it refuses or does nothing for a row it cannot read.
    return _variant_t();
  }
}

}  // namespace

// Nothing is cached: the row is the one current at the time of the call. Code that refreshes a
// list or moves the cursor should read the values it needs beforehand.
_variant_t CSprawozdaniaFinansoweSvcView::HeaderValue(const wchar_t* field) { return CurrentValue(m_upper, field); }
_variant_t CSprawozdaniaFinansoweSvcView::PartValue(const wchar_t* field) { return CurrentValue(m_lower, field); }

void CSprawozdaniaFinansoweSvcView::Info(const char* text) {
  // Without a host instance there is no place to show the tip and the message is dropped. The
  // texts are UTF-8 literals and are converted before they are passed on.
  if (!m_pInstance) return;
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  (void)m_pInstance->ShowInfoTip(CComBSTR(_com_util::FromUtf8(kInfoTitle).c_str()),
                                 CComBSTR(_com_util::FromUtf8(text).c_str()), nullptr);
}

// Without a host instance the right counts as refused. The explanation that RightCheck returns is
// discarded, so the check itself shows no message and can run from the update handlers.
bool CSprawozdaniaFinansoweSvcView::RightGranted(LONG right) {
  CComBSTR info;
  return m_pInstance && SUCCEEDED(m_pInstance->RightCheck(right, &info));
}

int CSprawozdaniaFinansoweSvcView::StatementApproved() {
  const _variant_t approved = HeaderValue(L"sfn_Zatwierdzony");
  // The third result, -1, keeps a missing or unreadable row from passing as "not approved", which
  // would enable the approve command with no statement under the cursor.
  if (!IsBool(approved)) return -1;
  return IsTrue(approved) ? 1 : 0;
}

// ---- update rules ---------------------------------------------------------------------------------------

void CSprawozdaniaFinansoweSvcView::OnUpdateCompute(CCmdUI* ui) {
  const _variant_t id = HeaderValue(L"sfn_Id"), mask = HeaderValue(L"sfn_WybraneRodzaje");
  // The distance from the first compute command is the part's bit in the mask. Command 13315 gives
  // bit 2, so mask 5 (binary 101) enables it, while 13314 gives bit 1 and is disabled. An id below
  // the first would wrap to a huge unsigned number and fail the test against 32, which also keeps
  // the shift within range.
  const UINT bit = ui->m_nID - ESF_ID_COMPUTE_FIRST;
  ui->Enable(IsInt(id) && IsInt(mask) && bit < 32 && ((ULONG(LONG(mask)) >> bit) & 1u));
}

void CSprawozdaniaFinansoweSvcView::OnUpdateElementCommands(CCmdUI* ui) {
  _variant_t id;
  // Without a current id the commands are disabled here; otherwise the upper container's own rule
  // decides.
  if (!CurrentId(&id)) {
    ui->Enable(FALSE);
    return;
  }
  m_upper.OnUpdateSvcCmds(ui, 1);
}

void CSprawozdaniaFinansoweSvcView::OnUpdateElementApproval(CCmdUI* ui) {
  const _variant_t approved = PartValue(L"Zatwierdzony"), computed = PartValue(L"Wyliczony");
  // A part that is not computed can be neither approved nor withdrawn. For a computed one exactly
  // one of the two commands is on: approve while the flag is false, withdraw once it is true.
  bool on = IsBool(approved) && IsBool(computed) && IsTrue(computed);
  if (on) on = ui->m_nID == ESF_ID_ELEMENT_APPROVE ? !IsTrue(approved) : IsTrue(approved);
  ui->Enable(on);
}

void CSprawozdaniaFinansoweSvcView::OnUpdateApproval(CCmdUI* ui) {
  const int approved = StatementApproved();
  // Unreadable approval, -1, disables both commands; otherwise the state picks one of them.
  ui->Enable(approved >= 0 && (ui->m_nID == ESF_ID_APPROVE ? approved == 0 : approved == 1));
}

// Serves both exports and the signatures command, which need an approved statement; an unreadable
// flag disables them too.
void CSprawozdaniaFinansoweSvcView::OnUpdateApproved(CCmdUI* ui) { ui->Enable(StatementApproved() == 1); }

void CSprawozdaniaFinansoweSvcView::OnUpdateSending(CCmdUI* ui) {
  const _variant_t place = HeaderValue(L"sfn_MiejsceSkladania");
  // IsInt stands before the conversion because a null place would make it throw. A statement with
  // any place other than 1 leaves the command disabled even when approved.
  ui->Enable(StatementApproved() == 1 && IsInt(place) && LONG(place) == 1);
}

// With the print right refused the items are disabled: a print item that stays enabled only to be
// refused when chosen tells the user nothing.
void CSprawozdaniaFinansoweSvcView::OnUpdateElementPrint(CCmdUI* ui) {
  const _variant_t computed = PartValue(L"Wyliczony");
  // The flag's type is tested first, so with no part under the cursor the host is not asked about
  // the right.
  ui->Enable(IsBool(computed) && RightGranted(ESF_RIGHT_PRINT) && IsTrue(computed));
}

// Depends on the right alone and not on the current row.
void CSprawozdaniaFinansoweSvcView::OnUpdatePrint(CCmdUI* ui) { ui->Enable(RightGranted(ESF_RIGHT_PRINT)); }
