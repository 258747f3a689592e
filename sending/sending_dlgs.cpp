/*
 * Lets a person sign a financial statement, send it, handle its receipt, attach documents and type
 * in a reference number. The sending and signatures windows decide nothing about the sending
 * themselves: a clicked link calls an operation of CCoSprawozdanieWysylka, the record is saved,
 * the HRESULT and text become a tip through ActionMessage, and the controls are set again from the
 * stored fields. The smaller dialogs work on members such as m_rsDocuments or m_strNumer, which
 * must be filled before the window opens. Grids are configured in the constructors and get their
 * recordset and window in SubclassControls.
 */
#include "sending/sending_dlgs.h"

#include <cerrno>
#include <iterator>
#include <regex>

#include "framework/objects/error_info.h"
#include "morfalon/file_tools.h"
#include "morfalon/grid_info.h"
#include "morfalon/grid_wnd.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_controls.h"
#include "morfalon/vkt_messages.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/ui_driver.h"
#include "sending/sending.h"

namespace {

const char kFailureText[] = "Operacja nie powiodła się.";
// The maker's page is a setting ("PomocPodpis" in "eSprawozdania"); this stands until one is set.
const char kHelpPageDefault[] = "https://pomoc.example/e-sprawozdania/podpisywanie";

// Gives a dialog that has no data object behind it the look of the host program. When there is no
// running instance, or it offers no IVktSkin, the dialog simply keeps its default look. The
// pointer from QueryInterface is owned by the CComPtr, which releases it on leaving.
void ApplyHostSkin(CVktDialog& dialog) {
  if (CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert()) {
    CComPtr<IVktSkin> skin;
    if (SUCCEEDED(instance->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin))) && skin)
      dialog.SetSkin(skin);
  }
}

// Turns a null object or a thrown COM error into an empty pointer, so the dialog constructors can
// pass the result straight to SetConfig without a handler of their own. A caller that uses the
// instance directly has to test it first.
CComPtr<IVktInstance> InstanceOf(CCoSprawozdanieWysylka* object) {
  try {
    return object ? object->GetInstance() : CComPtr<IVktInstance>();
  } catch (const _com_error&) {
    return CComPtr<IVktInstance>();
  }
}

// The signatures grids of the signatures window and of the import confirmation.
const CPelColInfo kSignatureColumns[] = {
    {"Id", "Id", 0, PCI_KEY | PCI_HIDDEN, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"SignatureId", "SignatureId", 0, PCI_HIDDEN, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"SimpleName", "Podpis", 80, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"SigningTime", "Data", 20, 0, szFormatDateLongYearHourMinuteSec, nullptr, 0, nullptr, 0, nullptr},
    {"Zaufany", "Zaufany", 12, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Wazny", "Ważny", 10, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Uwagi", "Uwagi", 60, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelTableInfo kSignatureTable = {"Podpisy", nullptr, "id", nullptr};
// The signatures window and the import confirmation share the columns and the table above; the two
// lists differ in their first name, so each grid is identified separately.
const CPelListInfo kSignatureList = {"eSprawozdaniePodpisy", "Podpisy"};
const CPelListInfo kImportList = {"eSprawozdanieImportPodpisy", "Podpisy"};

// The first text of each entry is a field name of the log's detail recordset and the second is the
// heading shown. A field renamed in the recordset has to be renamed here as well.
const CPelColInfo kLogColumns[] = {
    {"sfwl_Id", "sfwl_Id", 0, PCI_KEY | PCI_HIDDEN, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"sfwl_IdWysylki", "sfwl_IdWysylki", 0, PCI_HIDDEN, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"sfwl_Data", "Data", 19, 0, szFormatDateLongYearHourMinuteSec, nullptr, 0, nullptr, 0, nullptr},
    {"sfwl_Opis", "Opis operacji", 81, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelTableInfo kLogTable = {"WysylkaLog", nullptr, "sfwl_Id", nullptr};
const CPelListInfo kLogList = {"eSprawozdanieWysylkaLog", "Log wysyłki elektronicznej"};

// These names are the fields that OnAdd fills and CreateDocumentsRecordset declares. Typ holds the
// number of the chosen type and stays hidden; the person sees its label in TypOpis and the path in
// Plik.
const CPelColInfo kDocumentColumns[] = {
    {"Id", "Id", 0, PCI_KEY | PCI_HIDDEN, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Typ", "Typ", 0, PCI_HIDDEN, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"TypOpis", "Typ dokumentu", 80, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Plik", "Plik", 100, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelTableInfo kDocumentTable = {"Pliki", nullptr, "Id", nullptr};
const CPelListInfo kDocumentList = {"eSprawozdaniePliki", "Pliki"};

// The number goes into the Typ field of a document's row and the label into TypOpis, both read
// from the same selection. Changing a number therefore changes what the sending receives, while
// the order here only decides which entry OnLoadData preselects: the first, type 1.
const VKT_CB_ENTRY kDocumentTypes[] = {
    {1, "Opinia biegłego rewidenta sprawozdania finansowego"},
    {2, "Uchwała zatwierdzająca sprawozdanie"},
    {3, "Uchwała o podziale zysku lub straty"},
    {4, "Sprawozdanie z działalności"},
    {5, "Sprawozdanie z płatności na rzecz administracji publicznej"},
    {6, "Sprawozdanie skonsolidowane roczne"},
    {7, "Opinia biegłego rewidenta skonsolidowanego sprawozdania"},
    {8, "Uchwała zatwierdzająca skonsolidowane sprawozdanie"},
    {9, "Sprawozdanie z działalności jednostki dominującej"},
    {10, "Sprawozdanie skonsolidowane z płatności na rzecz administracji"},
    {11, "Informacja o braku obowiązku sporządzenia sprawozdania rocznego"},
};

// Builds the exchange object that the DLX_ and DSX_ calls need outside the framework's own load
// and save. Pass FALSE to write values into controls, as Refresh does, and TRUE to read them out,
// as OnAdd does for the document type.
CVktDataExchange Exchange(CVktDialog* dialog, BOOL saving) {
  return CVktDataExchange(dialog->GetErrorList(), dialog, dialog->GetTemplateID(), saving);
}

}  // namespace

// Decides what a person reads after an action. A text from the operation wins whatever the result;
// a success without text gives an empty string, which callers take as nothing to show. A failure
// without text gives the general sentence, followed on a second line by the system's description
// of hr when there is one.
std::string ActionMessage(HRESULT hr, const std::string& text) {
  if (!text.empty() || SUCCEEDED(hr)) return text;
  const CString description = CGetErrorInfo(hr, nullptr, IID_NULL).Description();
  return description.IsEmpty() ? std::string(kFailureText) : std::string(kFailureText) + "\n" + description.str();
}

// The whole string must match, not just its beginning, so a valid address followed by a space and
// more text is refused, as are an empty string and a file path. The scheme may be in capitals,
// because the pattern ignores case.
bool IsHelpPageAddress(const std::string& address) {
  static const std::regex web("https?://[^\\s]+", std::regex::icase);
  return std::regex_match(address, web);
}

// ==== the sending window ===========================================================================
IMPLEMENT_DYNAMIC(CSprawozdanieWysylkaDlg, CVktObjectDlg)

BEGIN_MESSAGE_MAP(CSprawozdanieWysylkaDlg, CVktObjectDlg)
ON_WM_CTLCOLOR()
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_PODPISZ, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_WYSLIJ, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_POBIERZ_UPO, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_POKAZ_UPO, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_EKSPORTUJ_UPO, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_IMPORTUJ_UPO, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_USUN_DANE, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_EKSPORTUJ_ARCHIWUM, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_WPISZ_NUMER, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_USUN_LOG, &CSprawozdanieWysylkaDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWysylkaDlg::IDC_POSWIADCZENIE, &CSprawozdanieWysylkaDlg::OnLink)
END_MESSAGE_MAP()

CSprawozdanieWysylkaDlg::CSprawozdanieWysylkaDlg(CCoSprawozdanieWysylka* object, CWnd* parent)
    : CVktObjectDlg(object, UINT(IDD), parent), m_pSending(object) {
  m_log.SetTitle("Log wysyłki elektronicznej");
  // The constructor only describes the grid. No window exists yet, so the recordset and the
  // control are attached later, in SubclassControls.
  m_log.SetSummaryGrid(FALSE);
  m_log.SetConfig(&kLogList, kLogColumns, int(std::size(kLogColumns)), &kLogTable, 1, InstanceOf(object),
                  "eSprawozdanieWysylkaLog");
  SetColorWindowBkgnd(IDC_STRIP);
  SetFlxProfileSection("CSprawozdanieWysylkaDlg");
  SetHelpKey("eSprawozdania_wysylka");
}

BOOL CSprawozdanieWysylkaDlg::OnInitDialog() {
  CVktObjectDlg::OnInitDialog();
  // FALSE tells the dialog manager not to move the focus to the first control, so a focus set
  // while the window was being filled, as SetDefaultLink does, stays where it is.
  return FALSE;
}

// The log grid takes up the growth in both directions. What lies beneath it shifts down by the
// same amount, and the progress bar also widens; the heading only widens.
void CSprawozdanieWysylkaDlg::AddFlexConstraints() {
  CPelFlexPlugin& flex = GetFlex();
  flex.AddFlexConstraint(IDC_NAGLOWEK, FLX_EXPANDRIGHT | FLX_VERTICALLYFIXED);
  flex.AddFlexConstraint(IDC_GRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  flex.AddFlexConstraint(IDCANCEL, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
  flex.AddFlexConstraint(9, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
  flex.AddFlexConstraint(IDC_TEST_GATE, FLX_HORIZONTALLYFIXED | FLX_SHIFTDOWN);
  flex.AddFlexConstraint(IDC_OPERACJA, FLX_HORIZONTALLYFIXED | FLX_SHIFTDOWN);
  flex.AddFlexConstraint(IDC_POSTEP, FLX_EXPANDRIGHT | FLX_SHIFTDOWN);
}

void CSprawozdanieWysylkaDlg::SubclassControls() {
  try {
    _RecordsetPtr log = m_pSending->GetRecordset(1);
    // The grid gets a clone: both share the same rows, but each has its own current row, so
    // scrolling the list does not move the record the object is working on. adLockUnspecified
    // gives the clone the lock type of the original.
    if (log) m_log.SetMainRecordset(log->Clone(adLockUnspecified));
  } catch (const _com_error&) {
    // The log list opens empty; the log itself is stored with the sending and is not touched.
  }
  m_log.Init(GetDlgItem(IDC_GRID));
  m_progress.Attach(GetDlgItem(IDC_POSTEP)->m_hWnd);
  // The test label appears only when the profile value TestGate is exactly 1; a missing value
  // reads as 0. This line affects the label alone, and OnCtlColor paints it red.
  if (CWinApp* app = AfxGetApp(); app && app->GetProfileInt("eSprawozdania", "TestGate", 0) == 1) {
    SetBold(IDC_TEST_GATE);
    GetDlgItem(IDC_TEST_GATE)->ShowWindow(SW_SHOW);
  }
  for (int id : {IDC_NAZWA, IDC_TYP, IDC_OKRES, IDC_STATUS, IDC_NUMER, IDC_WYSLANO, IDC_UPO}) SetBold(id);
}

// The base class runs first because it prepares the device context; the red of the test label is
// set afterwards so that it is not overwritten. The operation label takes the brush of CWnd
// instead of the dialog's own.
HBRUSH CSprawozdanieWysylkaDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  const HBRUSH brush = CVktDialog::OnCtlColor(dc, wnd, ctlColor);
  if (wnd && wnd->GetDlgCtrlID() == IDC_OPERACJA) return CWnd::OnCtlColor(dc, wnd, ctlColor);
  if (wnd && wnd->GetDlgCtrlID() == IDC_TEST_GATE && dc) dc->SetTextColor(RGB(255, 0, 0));
  return brush;
}

void CSprawozdanieWysylkaDlg::OnLoadData(CVktDataExchange& dx) {
  auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_TYPY));
  CB_FillTypSprawozdaniaFin(types);
  DLX_Text(dx, IDC_NAZWA, CString(m_pSending->GetStatementName().c_str()));
  DLX_Text(dx, IDC_OKRES, CString(m_pSending->GetPeriodText().c_str()));
  // A header that cannot be read leaves the kind unknown, and the list with none chosen.
  if (m_pSending->GetStatementKind() < 0) (void)m_pSending->LoadHeaderInfo();
  // The kind is translated into its name by way of the combo box: the number selects an entry,
  // then a second exchange in reading mode takes the entry's text back out for the IDC_TYP label.
  // The list must therefore be filled before this line.
  DLX_CBIdent(dx, IDC_TYPY, m_pSending->GetStatementKind());
  CString kind;
  CVktDataExchange reading = Exchange(this, TRUE);
  DSX_CBString(reading, IDC_TYPY, kind);
  DLX_Text(dx, IDC_TYP, kind);
  // The receipt links start folded. UpdateControls, called next, unfolds them when the statement
  // is signed and has a reference number, so the order of these two calls matters.
  ShowReceiptLinks(FALSE);
  UpdateControls(dx);
}

void CSprawozdanieWysylkaDlg::UpdateFields(CVktDataExchange& dx) {
  DLX_Text(dx, IDC_STATUS, CString(m_pSending->GetStatusText().c_str()));
  DLX_Text(dx, IDC_NUMER, CString(m_pSending->GetReferenceNumber().c_str()));
  DLX_Text(dx, IDC_WYSLANO, CString(m_pSending->GetSentDateText().c_str()));
  DLX_Text(dx, IDC_UPO, CString(m_pSending->GetUpoText().c_str()));
}

// Derives the whole state of the links from four stored columns, so it can be called after any
// action. For example, with a signed statement and a reference number but no receipt, sending is
// disabled, fetching is enabled, the receipt links unfold and fetching becomes the default. Once
// the receipt is stored, showing it becomes the default.
void CSprawozdanieWysylkaDlg::UpdateControls(CVktDataExchange& dx) {
  const bool isSigned = m_pSending->HasFieldData(L"sfw_XMLPodpisany");
  const bool package = m_pSending->HasFieldData(L"sfw_PaczkaZip");
  const bool reference = m_pSending->HasFieldData(L"sfw_NrReferencyjny");
  const bool receipt = m_pSending->HasFieldData(L"sfw_Upo");
  const std::pair<int, bool> links[] = {
      {IDC_WYSLIJ, isSigned && !reference},
      {IDC_POBIERZ_UPO, reference},
      {IDC_POKAZ_UPO, receipt},
      {IDC_EKSPORTUJ_UPO, receipt},
      {IDC_USUN_DANE, reference || package || receipt},
      {IDC_EKSPORTUJ_ARCHIWUM, package},
  };
  // Links are enabled before the default one is chosen, because SetDefaultLink gives it the focus
  // and a disabled window cannot take it.
  for (const auto& [id, enabled] : links)
    if (CWnd* link = GetDlgItem(id)) link->EnableWindow(enabled);
  if (!isSigned) {
    SetDefaultLink(IDC_PODPISZ);
  } else if (!reference) {
    SetDefaultLink(IDC_WYSLIJ);
  } else {
    ShowReceiptLinks(TRUE);
    SetDefaultLink(receipt ? IDC_POKAZ_UPO : IDC_POBIERZ_UPO);
  }
  UpdateFields(dx);
}

// Marks the suggested next step in bold and moves the focus there, returning the previous one to
// the normal font. When the default has not changed it does nothing, so a plain refresh does not
// pull the focus away from where the person is. Zero in m_nDefaultLink means that none has been
// chosen yet.
void CSprawozdanieWysylkaDlg::SetDefaultLink(int id) {
  if (id == m_nDefaultLink) return;
  if (m_nDefaultLink) SetNormalFont(m_nDefaultLink);
  SetBold(id);
  if (CWnd* link = GetDlgItem(id)) link->SetFocus();
  m_nDefaultLink = id;
}

// Folds or unfolds the five receipt links and moves the three links below them. Positions are
// computed from controls that this method never moves, so repeating a call gives the same layout.
// With the toggle at 100, the number link at 120 and the receipt export at 200, the step is 20:
// unfolded, the three stand at 220, 240 and 260; folded, they move up to 120, 140 and 160.
void CSprawozdanieWysylkaDlg::ShowReceiptLinks(BOOL show) {
  CWnd* first = GetDlgItem(IDC_WPISZ_NUMER);
  if (!first) return;
  if (show && first->IsWindowVisible()) return;
  auto rectOf = [this](int id) {
    CRect r;
    GetDlgItem(id)->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child relative to
    // its parent, so the rectangle is converted first.
    ScreenToClient(&r);
    return r;
  };
  const CRect toggle = rectOf(IDC_POSWIADCZENIE), enter = rectOf(IDC_WPISZ_NUMER);
  const int x = toggle.left, step = enter.top - toggle.top;
  const int y = show ? rectOf(IDC_EKSPORTUJ_UPO).top + step : enter.top;
  const int below[] = {IDC_USUN_DANE, IDC_USUN_LOG, IDC_EKSPORTUJ_ARCHIWUM};
  for (int i = 0; i < 3; ++i)
    GetDlgItem(below[i])->SetWindowPos(nullptr, x, y + i * step, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  for (int id : {IDC_WPISZ_NUMER, IDC_POBIERZ_UPO, IDC_POKAZ_UPO, IDC_IMPORTUJ_UPO, IDC_EKSPORTUJ_UPO})
    GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Does nothing before the window exists. The detail recordset is asked for anew on each call
// instead of being kept, so the list follows the object when it has opened a new one.
void CSprawozdanieWysylkaDlg::RefreshLog() {
  if (!m_hWnd) return;
  try {
    _RecordsetPtr log = m_pSending->GetRecordset(1);
    if (log) m_log.ReplaceMainRecordset(log->Clone(adLockUnspecified), TRUE);
  } catch (const _com_error&) {
    // The log list keeps what it showed; the stored log is not touched.
  }
}

// Starts a new step on screen: the label shows its text, and the bar stays hidden until
// BeginProgress gives a count. Clearing m_bRangeSet is what lets that next count set the range.
void CSprawozdanieWysylkaDlg::ShowOperation(const std::string& text) {
  if (!m_hWnd) return;
  GetDlgItem(IDC_OPERACJA)->ShowWindow(SW_SHOW);
  GetDlgItem(IDC_POSTEP)->ShowWindow(SW_HIDE);
  SetDlgItemText(IDC_OPERACJA, text.c_str());
  m_bRangeSet = false;
}

// The first count after ShowOperation sets the range and resets the bar to zero. Later counts
// within the same step leave the range alone, so the bar does not jump back.
void CSprawozdanieWysylkaDlg::BeginProgress(long count) {
  if (!m_hWnd) return;
  GetDlgItem(IDC_OPERACJA)->ShowWindow(SW_SHOW);
  if (m_bRangeSet) return;
  GetDlgItem(IDC_POSTEP)->ShowWindow(SW_SHOW);
  // The bar's range message carries 16 bits: a larger count fills the whole bar rather than wrapping.
  const long high = count < 0 ? 0 : count > 0xFFFF ? 0xFFFF : count;
  // The upper limit travels in the high word of the parameter. A count of 70000 is sent as 65535;
  // cut to 16 bits without the limit it would have become 4464, and the bar would have been full
  // far too early.
  m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, WORD(high)));
  m_progress.SetPos(0);
  m_bRangeSet = true;
}

void CSprawozdanieWysylkaDlg::SetProgressPos(long position) {
  if (m_hWnd && m_progress.m_hWnd) m_progress.SetPos(int(position));
}

void CSprawozdanieWysylkaDlg::HideProgress() {
  if (!m_hWnd) return;
  GetDlgItem(IDC_OPERACJA)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_POSTEP)->ShowWindow(SW_HIDE);
}

// Repeats only the part that depends on the sending's state; the name, period and kind stay as
// OnLoadData wrote them.
void CSprawozdanieWysylkaDlg::Refresh() {
  CVktDataExchange dx = Exchange(this, FALSE);
  UpdateControls(dx);
}

// OnLink calls this after an operation whether it succeeded or failed. A failed save is reported
// in a message of its own, and the caller then still shows the result of the operation itself.
void CSprawozdanieWysylkaDlg::Commit() {
  const HRESULT hr = m_pSending->SaveAndReopen();
  if (SUCCEEDED(hr)) return;
  TipMsgBox(this, "Błąd zapisu",
            ActionMessage(hr, "Nie udało się zapisać danych wysyłki.\n" +
                                  CGetErrorInfo(hr, nullptr, IID_NULL).Description().str())
                .c_str(),
            MB_ICONHAND);
}

// Shows the outcome next to the link that was clicked. An empty message, meaning a success with
// nothing to say, shows no tip.
void CSprawozdanieWysylkaDlg::Tip(int linkId, const char* title, HRESULT hr, const std::string& text) {
  const std::string message = ActionMessage(hr, text);
  if (!message.empty()) TipMsgBox(GetDlgItem(linkId), title, message.c_str(), MB_ICONINFORMATION);
}

void CSprawozdanieWysylkaDlg::OnLink(NMHDR* nm, LRESULT* result) {
  if (result) *result = 0;
  const int id = int(nm->idFrom);
  std::string text;
  HRESULT hr = S_OK;
  switch (id) {
    case IDC_POSWIADCZENIE:
      // The visibility of the first receipt link serves as the state of the toggle, so no separate
      // flag has to be kept in step with it.
      ShowReceiptLinks(!GetDlgItem(IDC_WPISZ_NUMER)->IsWindowVisible());
      return;
    case IDC_PODPISZ: {
      CComPtr<IVktInstance> instance = InstanceOf(m_pSending);
      if (instance) {
        CComBSTR info;
        if (FAILED(instance->RightCheck(ESF_RIGHT_SIGN, &info))) {
          // The tip is itself the report: one the host cannot show has nowhere further to go.
          (void)instance->RightShowTip(ESF_RIGHT_SIGN, GetDlgItem(id)->m_hWnd);
          return;
        }
      }
      CSprawozdaniePodpisDlg signatures(m_pSending, this);
      signatures.DoModal();
      // There is no Commit on this path: the signatures window saves its own changes in
      // OnModified. Only the links and fields need to catch up with what was signed, imported or
      // removed there.
      Refresh();
      return;
    }
    case IDC_WYSLIJ:
      hr = m_pSending->Send(text, this);
      // The save comes before the tip, so what the operation put into the record does not wait for
      // the person to read the message.
      Commit();
      Tip(id, "Wysyłka e-Sprawozdania", hr, text);
      Refresh();
      return;
    case IDC_POBIERZ_UPO:
      hr = m_pSending->FetchUpo(text);
      Commit();
      Tip(id, "Pobieranie UPO", hr, text);
      Refresh();
      return;
    case IDC_POKAZ_UPO:
      if (const HRESULT hr = m_pSending->ShowUpo(); FAILED(hr)) {
        // A receipt that cannot be shown says why, at its button.
        CGetErrorInfo info(hr, nullptr, IID_NULL);
        TipMsgBox(GetDlgItem(IDC_POKAZ_UPO), "Błąd", info.Description(), MB_ICONERROR);
      }
      return;
    case IDC_EKSPORTUJ_UPO:
      hr = m_pSending->ExportUpo(text);
      Commit();
      Tip(id, "Eksport UPO", hr, text);
      return;
    case IDC_IMPORTUJ_UPO:
      hr = m_pSending->ImportUpo(text);
      Commit();
      Refresh();
      Tip(id, "Import UPO", hr, text);
      return;
    case IDC_USUN_DANE:
      // This operation returns no text, and neither does DeleteLog. Success is therefore silent,
      // and a failure shows the general sentence with the system's description.
      hr = m_pSending->DeleteSendingData();
      Commit();
      Refresh();
      Tip(id, "Usuwanie danych wysyłki", hr, text);
      return;
    case IDC_EKSPORTUJ_ARCHIWUM:
      hr = m_pSending->ExportArchive(text);
      Commit();
      Tip(id, "Eksport archiwum wysyłki", hr, text);
      return;
    case IDC_WPISZ_NUMER:
      hr = m_pSending->EnterReferenceNumber(text, this);
      Commit();
      Refresh();
      Tip(id, "Numer referencyjny", hr, text);
      return;
    case IDC_USUN_LOG:
      hr = m_pSending->DeleteLog();
      Commit();
      Tip(id, "Usuwanie logu", hr, text);
      return;
    default:
      return;
  }
}

// ==== the signatures window =======================================================================
IMPLEMENT_DYNAMIC(CSprawozdaniePodpisDlg, CVktObjectDlg)

BEGIN_MESSAGE_MAP(CSprawozdaniePodpisDlg, CVktObjectDlg)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdaniePodpisDlg::IDC_PODPISZ, &CSprawozdaniePodpisDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdaniePodpisDlg::IDC_USUN, &CSprawozdaniePodpisDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdaniePodpisDlg::IDC_EKSPORTUJ, &CSprawozdaniePodpisDlg::OnLink)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdaniePodpisDlg::IDC_IMPORTUJ, &CSprawozdaniePodpisDlg::OnLink)
ON_MESSAGE(CSprawozdaniePodpisDlg::WM_SHOW_NOTICE, &CSprawozdaniePodpisDlg::OnShowNotice)
END_MESSAGE_MAP()

CSprawozdaniePodpisDlg::CSprawozdaniePodpisDlg(CCoSprawozdanieWysylka* object, CWnd* parent)
    : CVktObjectDlg(object, UINT(IDD), parent), m_pSending(object) {
  m_grid.SetTitle("e-Sprawozdanie - podpisy");
  m_grid.SetSummaryGrid(FALSE);
  m_grid.SetConfig(&kSignatureList, kSignatureColumns, int(std::size(kSignatureColumns)), &kSignatureTable, 1,
                   InstanceOf(object), "eSprawozdaniePodpisy");
  SetColorWindowBkgnd(138);
  SetFlxProfileSection("SprawozdaniePodpisDlg");
  SetHelpKey("eSprawozdania_podpis");
}

void CSprawozdaniePodpisDlg::AddFlexConstraints() {
  CPelFlexPlugin& flex = GetFlex();
  flex.AddFlexConstraint(IDC_STATUS, FLX_EXPANDRIGHT | FLX_VERTICALLYFIXED);
  flex.AddFlexConstraint(IDC_GRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  flex.AddFlexConstraint(IDCANCEL, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
  flex.AddFlexConstraint(9, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
}

void CSprawozdaniePodpisDlg::SubclassControls() {
  _RecordsetPtr rs;
  // Attaches the list the object already holds, without asking for a reload; OnLoadData then reads
  // it afresh. A failure is reported, but the window still opens, with whatever recordset came
  // back.
  ReportSignatureFailure(m_pSending->GetSignaturesRecordset(rs, false));
  m_grid.SetMainRecordset(rs);
  m_grid.Init(GetDlgItem(IDC_GRID));
  SetBold(IDC_STATUS);
}

void CSprawozdaniePodpisDlg::ReportSignatureFailure(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  CGetErrorInfo info(hr, nullptr, IID_NULL);
  TipMsgBox(this, "Błąd", info.Description(), MB_ICONERROR);
}

// Has the object read the signatures again and swaps the new list into the grid. When no recordset
// comes back, the grid keeps showing the previous list after the failure has been told.
void CSprawozdaniePodpisDlg::Reload() {
  _RecordsetPtr rs;
  ReportSignatureFailure(m_pSending->GetSignaturesRecordset(rs, true));
  if (rs) m_grid.ReplaceMainRecordset(rs, TRUE);
}

void CSprawozdaniePodpisDlg::OnLoadData(CVktDataExchange& /*dx*/) {
  Reload();
  UpdateStatus();
  // The notice is posted, not opened directly: it runs a modal loop of its own, which would
  // otherwise hold up the filling of this window until the person closed it.
  PostMessage(WM_SHOW_NOTICE, 0, 0);
}

// For a sent statement, signing, deleting and importing are disabled, while exporting stays
// available. No branch here enables them again. Otherwise the wording depends only on whether the
// list has at least one row.
void CSprawozdaniePodpisDlg::UpdateStatus() {
  std::string text = "e-Sprawozdanie finansowe ";
  if (m_pSending->IsSent()) {
    text += "jest wysłane.";
    for (int id : {IDC_PODPISZ, IDC_USUN, IDC_IMPORTUJ}) GetDlgItem(id)->EnableWindow(FALSE);
  } else {
    _RecordsetPtr rs;
    (void)m_pSending->GetSignaturesRecordset(rs, false);  // told where the list is read; no list counts none
    LONG count = 0;
    try {
      count = rs ? rs->GetRecordCount() : 0;
    } catch (const _com_error&) {
      // A list that cannot be read counts as no signatures: the status says "nie jest podpisane".
    }
    text += count > 0 ? "jest podpisane." : "nie jest podpisane.";
  }
  SetDlgItemText(IDC_STATUS, text.c_str());
}

// Saves as soon as a change is reported, without waiting for the window to close. The call with
// FALSE is ignored, so clearing the flag cannot start a second save. The flag is cleared whether
// or not the save succeeded; the result is held in hr and reported afterwards.
void CSprawozdaniePodpisDlg::OnModified(BOOL modified) {
  if (!modified) return;
  const HRESULT hr = m_pSending->SaveAndReopen();
  SetModified(FALSE);
  if (FAILED(hr))
    TipMsgBox(
        this, "Błąd zapisu",
        ("Nie udało się zapisać danych wysyłki.\n" + CGetErrorInfo(hr, nullptr, IID_NULL).Description().str()).c_str(),
        MB_ICONHAND);
}

// Handles the four links of the window. Exporting shows its message and returns at once; the other
// three go on to the common ending, which saves, tells the result, reads the list again and
// updates the status, in that order.
void CSprawozdaniePodpisDlg::OnLink(NMHDR* nm, LRESULT* result) {
  if (result) *result = 0;
  const int id = int(nm->idFrom);
  std::string text;
  HRESULT hr = S_OK;
  const char* title = nullptr;
  switch (id) {
    case IDC_PODPISZ:
      hr = m_pSending->Sign(text);
      title = "Podpisywanie e-Sprawozdania";
      break;
    case IDC_USUN:
      text = m_pSending->DeleteSignaturesRefusal();
      // A sending recorded as on its way is settled with the gateway first: one it filed keeps its signatures.
      if (text.empty()) hr = m_pSending->SettleRecordedSending(text);
      if (SUCCEEDED(hr)) hr = m_pSending->DeleteSignatures();
      // ActionMessage shows a text even with a success, so anything collected on the way is
      // dropped once the signatures are gone.
      if (SUCCEEDED(hr)) text.clear();
      title = "Usuwanie podpisów";
      break;
    case IDC_EKSPORTUJ: {
      hr = m_pSending->ExportSigned(text);
      const std::string message = ActionMessage(hr, text);
      if (!message.empty())
        TipMsgBox(GetDlgItem(id), "Eksportowanie podpisanego e-Sprawozdania", message.c_str(), MB_ICONINFORMATION);
      return;
    }
    case IDC_IMPORTUJ:
      hr = m_pSending->ImportSigned(text);
      title = "Importowanie podpisanego e-Sprawozdania";
      break;
    default:
      return;
  }
  // Compared with S_OK, not tested with SUCCEEDED: S_FALSE means that nothing was done, as when
  // the person cancels the choice of a file, and then there is nothing to save.
  if (hr == S_OK) {
    SetModified(TRUE);
    OnModified(TRUE);
  }
  const std::string message = ActionMessage(hr, text);
  if (!message.empty()) TipMsgBox(GetDlgItem(id), title, message.c_str(), MB_ICONINFORMATION);
  Reload();
  UpdateStatus();
}

LRESULT CSprawozdaniePodpisDlg::OnShowNotice(WPARAM, LPARAM) {
  CSprawozdanieHelpDlg notice(this);
  notice.DoModal();
  return 0;
}

// ==== the signing notice ==========================================================================
IMPLEMENT_DYNAMIC(CSprawozdanieHelpDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CSprawozdanieHelpDlg, CVktDialog)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieHelpDlg::IDC_WIECEJ, &CSprawozdanieHelpDlg::OnMore)
END_MESSAGE_MAP()

const char CSprawozdanieHelpDlg::kNotice[] =
    "Jeżeli e-Sprawozdanie będzie podpisywane wielokrotnie Profilem Zaufanym \n"
    "i podpisem kwalifikowanym, należy przestrzegać poniższych zasad:\n"
    "\n"
    "   • w pierwszej kolejności złożone muszą być podpisy wykorzystujące \n"
    "     Profil Zaufany,\n"
    "\n"
    "   • jako ostatnie należy złożyć podpisy kwalifikowane,\n"
    "\n"
    "   • należy upewnić się, że podpis kwalifikowany jest ustawiony na \n"
    "     \"otaczany (Enveloped)\".";

CSprawozdanieHelpDlg::CSprawozdanieHelpDlg(CWnd* parent) : CVktDialog(UINT(IDD), parent) {
  SetColorWindowBkgnd(138);
  ApplyHostSkin(*this);
}

void CSprawozdanieHelpDlg::SubclassControls() {
  SetNormalFont(IDC_TEXT);
  if (CWnd* link = GetDlgItem(IDC_WIECEJ)) link->SendMessage(WM_APP + 13, RGB(0, 0, 192), RGB(0, 0, 255));
}

void CSprawozdanieHelpDlg::OnLoadData(CVktDataExchange& dx) { DLX_Text(dx, IDC_TEXT, CString(kNotice)); }

void CSprawozdanieHelpDlg::OnMore(NMHDR* /*nm*/, LRESULT* result) {
  if (result) *result = 0;
  CWinApp* app = AfxGetApp();
  // The setting is read at each click, so a changed page takes effect without reopening the
  // window. The built-in page stands in when the setting or the application object is missing, and
  // it passes the same check as a configured one.
  const std::string address =
      app ? app->GetProfileString("eSprawozdania", "PomocPodpis", kHelpPageDefault).str() : kHelpPageDefault;
  // A web address only: the setting may name no file. The opener refuses no other address, so its answer is
  // known here.
  if (IsHelpPageAddress(address)) (void)UiOpenAddress(address);
}

// ==== the import confirmation =====================================================================
IMPLEMENT_DYNAMIC(CSprawozdaniePodpisImportDlg, CVktDialog)

CSprawozdaniePodpisImportDlg::CSprawozdaniePodpisImportDlg() : CVktDialog(UINT(IDD), nullptr) {
  m_grid.SetTitle("e-Sprawozdanie - podpisy");
  m_grid.SetSummaryGrid(FALSE);
  // This dialog has no sending object, so the instance comes from the running program and not from
  // InstanceOf.
  m_grid.SetConfig(&kImportList, kSignatureColumns, int(std::size(kSignatureColumns)), &kSignatureTable, 1,
                   CRtInstance::GetInstanceNoAssert(), "eSprawozdanieImportPodpisy");
  SetColorWindowBkgnd(138);
  SetFlxProfileSection("SprawozdanieImportPodpisDlg");
  SetHelpKey("eSprawozdania_podpis");
  ApplyHostSkin(*this);
}

void CSprawozdaniePodpisImportDlg::AddFlexConstraints() {
  CPelFlexPlugin& flex = GetFlex();
  flex.AddFlexConstraint(IDC_HEADING, FLX_EXPANDRIGHT | FLX_VERTICALLYFIXED);
  flex.AddFlexConstraint(IDC_GRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  flex.AddFlexConstraint(IDOK, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
  flex.AddFlexConstraint(IDCANCEL, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
}

// m_rsSignatures must be set before the dialog opens, since it is handed to the grid only here.
void CSprawozdaniePodpisImportDlg::SubclassControls() {
  m_grid.SetMainRecordset(m_rsSignatures);
  m_grid.Init(GetDlgItem(IDC_GRID));
}

void CSprawozdaniePodpisImportDlg::OnLoadData(CVktDataExchange& dx) {
  // Without a file name, the heading from the dialog template stays.
  if (!m_strFileName.empty()) DLX_Text(dx, IDC_HEADING, CString(("Lista podpisów w pliku " + m_strFileName).c_str()));
}

// ==== the additional documents ====================================================================
IMPLEMENT_DYNAMIC(CSprawozdanieWyslijDlg, CVktDialog)

BEGIN_MESSAGE_MAP(CSprawozdanieWyslijDlg, CVktDialog)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWyslijDlg::IDC_DODAJ, &CSprawozdanieWyslijDlg::OnAdd)
ON_NOTIFY(VKT_NM_HYPERLINKCLICK, CSprawozdanieWyslijDlg::IDC_USUN, &CSprawozdanieWyslijDlg::OnRemove)
END_MESSAGE_MAP()

CSprawozdanieWyslijDlg::CSprawozdanieWyslijDlg(CWnd* parent) : CVktDialog(UINT(IDD), parent) {
  m_grid.SetTitle("e-Sprawozdanie - dodatkowe dokumenty");
  m_grid.SetSummaryGrid(FALSE);
  m_grid.SetConfig(&kDocumentList, kDocumentColumns, int(std::size(kDocumentColumns)), &kDocumentTable, 1,
                   CRtInstance::GetInstanceNoAssert(), "eSprawozdaniePliki");
  SetHelpKey("eSprawozdania_wysylka");
  ApplyHostSkin(*this);
  SetColorWindowBkgnd(138);
}

// Supplies the second sentence of the refusal in OnAdd: WholeFileReadFailure says what went wrong,
// this says what to do about it. The codes mix errno values with the whole-file reader's own, so
// the latter must stay distinct from the errno values listed here. A missing file, ENOENT, gives
// the advice to choose one that exists; an unlisted code gives the general advice.
std::string CSprawozdanieWyslijDlg::UnreadableDocumentAdvice(int rc) {
  switch (rc) {
    case ENOENT:
    case ENOTDIR:
      return "Wybierz plik, który istnieje.";
    case EACCES:
    case EPERM:
      return "Nadaj prawo odczytu pliku albo wybierz inny.";
    case kFileNotRegular:
      return "Wybierz plik dokumentu, nie folder ani urządzenie.";
    case kFileTooLarge:
      return "Zmniejsz plik albo wybierz mniejszy.";
    default:
      return "Wybierz inny plik.";
  }
}

// Expects the bare name without its folder, as a slash or backslash would fail the pattern. The
// length includes the extension: "a.pdf" has 5 characters and passes, "a.xm" has 4 and does not.
// "opinia 1.pdf" fails on the space, and a name with a Polish letter fails because its bytes lie
// outside the permitted set.
bool CSprawozdanieWyslijDlg::IsValidDocumentName(const std::string& name) {
  static const std::regex rule("[a-zA-Z0-9_.-]{5,100}");
  return std::regex_match(name, rule);
}

void CSprawozdanieWyslijDlg::AddFlexConstraints() {
  CPelFlexPlugin& flex = GetFlex();
  flex.AddFlexConstraint(IDC_GRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
  for (int id : {IDC_TYP, IDC_DODAJ, IDC_USUN}) flex.AddFlexConstraint(id, FLX_HORIZONTALLYFIXED | FLX_SHIFTDOWN);
  for (int id : {IDOK, IDCANCEL, 9}) flex.AddFlexConstraint(id, FLX_SHIFTRIGHT | FLX_SHIFTDOWN);
}

// Sets the next row number to one above the highest Id found, so documents kept from an earlier
// opening do not clash with new ones: rows 1, 2 and 5 give 6, and an empty list gives 1. Gaps are
// not filled.
void CSprawozdanieWyslijDlg::SubclassControls() {
  m_nNextId = 1;
  try {
    // MoveFirst raises an error on an empty recordset, so the count is tested first.
    if (m_rsDocuments && m_rsDocuments->GetRecordCount() > 0) {
      for (m_rsDocuments->MoveFirst(); !m_rsDocuments->GetadoEOF(); m_rsDocuments->MoveNext()) {
        const _variant_t id = m_rsDocuments->GetCollect(_variant_t(L"Id"));
        if (id.vt == VT_I4 && id.lVal + 1 > m_nNextId) m_nNextId = int(id.lVal + 1);
      }
    }
  } catch (const _com_error&) {
    // Numbering goes on from the rows read: the ids only tell this dialog's rows apart.
  }
  m_grid.SetMainRecordset(m_rsDocuments);
  m_grid.Init(GetDlgItem(IDC_GRID));
}

void CSprawozdanieWyslijDlg::OnLoadData(CVktDataExchange& dx) {
  DLX_Text(dx, IDC_INFO,
           CString("W tym miejscu można dołączyć do wysyłki dodatkowe dokumenty, które nie są elementem "
                   "sprawozdania finansowego."));
  CB_Fill(static_cast<CComboBox*>(GetDlgItem(IDC_TYP)), kDocumentTypes, int(std::size(kDocumentTypes)));
  DLX_CBIndex(dx, IDC_TYP, 0);
}

// Checks the name, the length of the path and the readability of the file in turn; each refusal
// has its own message and leaves the list untouched. The row added at the end keeps the path and
// the type, not the contents of the file.
void CSprawozdanieWyslijDlg::OnAdd(NMHDR* /*nm*/, LRESULT* result) {
  if (result) *result = 0;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING,
                     "Wszystkie pliki|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  const std::string path = dialog.GetPathName().str();
  if (!IsValidDocumentName(FileTools::FileNameFromPath(path))) {
    TipMsgBox(GetDlgItem(IDC_DODAJ), "Plik nie został dodany",
              "Nazwa pliku nie może zawierać spacji ani znaków diakrytycznych.\nDługość nazwy pliku musi wynosić "
              "od 5 do 100 znaków.",
              MB_ICONERROR);
    return;
  }
  // A path longer than the documents' column would leave a row without its file.
  const std::wstring wide = _com_util::FromUtf8(path);
  LONG room = 0;
  try {
    room = m_rsDocuments->GetFields()->GetItem(_variant_t(L"Plik"))->GetDefinedSize();
  } catch (const _com_error&) {
    room = 0;  // the row's own write below says what is wrong
  }
  // The length is compared in wide characters, as the column receives the path, not in UTF-8
  // bytes, where a letter such as "ł" counts twice. With room for 260, a path of 260 is accepted
  // and one of 261 refused. Zero means that the size could not be read, and the check is passed
  // over.
  if (room > 0 && wide.size() > size_t(room)) {
    TipMsgBox(GetDlgItem(IDC_DODAJ), "Plik nie został dodany",
              ("Ścieżka pliku może mieć najwyżej " + std::to_string(room) + " znaków, a ma " +
               std::to_string(wide.size()) + ". Przenieś plik do folderu o krótszej ścieżce i dodaj go ponownie.")
                  .c_str(),
              MB_ICONERROR);
    return;
  }
  // A file the package cannot take would stop the sending later, far from where it was chosen: refused here, with
  // what to do.
  if (const int rc = WholeFileReadable(path, kMaxEsfAttachmentBytes); rc != 0) {
    TipMsgBox(GetDlgItem(IDC_DODAJ), "Plik nie został dodany",
              (WholeFileReadFailure(path, rc, kMaxEsfAttachmentBytes) + " " + UnreadableDocumentAdvice(rc)).c_str(),
              MB_ICONERROR);
    return;
  }
  LONG type = -1;
  CString typeText;
  CVktDataExchange dx = Exchange(this, TRUE);
  DSX_CBIdent(dx, IDC_TYP, type);
  DSX_CBString(dx, IDC_TYP, typeText);
  try {
    m_rsDocuments->AddNew();
    m_rsDocuments->PutCollect(_variant_t(L"Id"), _variant_t(LONG(m_nNextId)));
    m_rsDocuments->PutCollect(_variant_t(L"Typ"), _variant_t(type));
    m_rsDocuments->PutCollect(_variant_t(L"TypOpis"), _variant_t(_com_util::FromUtf8(typeText.str()).c_str()));
    m_rsDocuments->PutCollect(_variant_t(L"Plik"), _variant_t(wide.c_str()));
    m_rsDocuments->Update();
    // The grid is told only after Update has completed the row, and it is given the same Id that
    // was just written, by which it identifies the new row.
    if (CBaseGrid* grid = m_grid.GetGrid()) grid->PostAdd(_variant_t(LONG(m_nNextId)));
    ++m_nNextId;
  } catch (const _com_error&) {
    // A row begun and not finished is taken back: a row without its file would go to the sending.
    EditModeEnum mode = adEditNone;
    // Only a row still being added is cancelled; one that Update has already stored is no longer
    // in this mode. Both calls are the raw forms that return an HRESULT, because an exception
    // thrown inside this handler would leave the method.
    if (SUCCEEDED(m_rsDocuments->get_EditMode(&mode)) && mode == adEditAdd)
      (void)m_rsDocuments->raw_CancelUpdate();  // what failed is said below either way
    // The list's own failure says nothing a person can act on: the file and what to do are said.
    TipMsgBox(GetDlgItem(IDC_DODAJ), "Plik nie został dodany",
              ("Nie udało się dopisać pliku " + path + " do listy dokumentów. Dodaj go ponownie.").c_str(),
              MB_ICONERROR);
  }
}

// Deletes the current row of m_rsDocuments. This relies on the grid having been given that very
// recordset and not a clone, so that the grid's position and the current row are the same.
void CSprawozdanieWyslijDlg::OnRemove(NMHDR* /*nm*/, LRESULT* result) {
  if (result) *result = 0;
  CBaseGrid* grid = m_grid.GetGrid();
  if (!grid) return;
  try {
    // The Id is taken before the deletion, while the row can still supply it, because PostDel
    // needs it afterwards. An empty or null Id means that no row is selected, and nothing is
    // deleted.
    const _variant_t id = grid->GetID();
    if (id.vt == VT_EMPTY || id.vt == VT_NULL) return;
    m_rsDocuments->Delete(adAffectCurrent);
    grid->PostDel(id);
  } catch (const _com_error& e) {
    TipMsgBox(this, "Błąd", _com_util::ToUtf8(ComErrorText(e)).c_str(), MB_ICONERROR);
  }
}

// ==== the reference number ========================================================================
IMPLEMENT_DYNAMIC(CSprawozdanieNrRefDlg, CVktDialog)

CSprawozdanieNrRefDlg::CSprawozdanieNrRefDlg(CWnd* parent) : CVktDialog(UINT(IDD), parent) {
  // The array is static so that it outlives the constructor, whether or not the dialog keeps the
  // pointer. The count passed on the next line must match its length.
  static const int kModified[] = {IDC_NUMER};
  SetCtrlIdsForModified(kModified, 1);
  ApplyHostSkin(*this);
  SetColorWindowBkgnd(138);
}

void CSprawozdanieNrRefDlg::OnLoadData(CVktDataExchange& dx) { DLX_Text(dx, IDC_NUMER, m_strNumer); }

// When m_strNumerBramki is set, only that exact text is accepted, with no allowance for case or
// surrounding spaces. Anything else adds an error to the exchange at the field and leaves
// m_strNumer as it was. When it is empty, whatever was typed is taken over without a check here,
// even an empty text.
void CSprawozdanieNrRefDlg::OnSaveData(CVktDataExchange& dx) {
  CString typed;
  DSX_Text(dx, IDC_NUMER, typed);
  if (!m_strNumerBramki.IsEmpty() && typed.str() != m_strNumerBramki.str()) {
    dx.AddError(IDC_NUMER, ("Bramka przyjęła to e-Sprawozdanie pod numerem referencyjnym " + m_strNumerBramki.str() +
                            ": inny numer nie może go zastąpić. Wpisz ten numer albo anuluj.")
                               .c_str());
    return;
  }
  m_strNumer = typed;
}
