/*
 * Fills and steers the introduction pages: identification and addresses, period, going concern,
 * merger and the list of user positions. Most pages let the base class load their controls through
 * the engine and then add defaults or open and close controls that depend on a check box or radio.
 * The identification pages also attach commune lookups, which copy the district to its own
 * control, and compare the chosen identifier with the filing place in the database. The user
 * position page keeps its rows in a handler and exchanges them with the engine like the position
 * grid page.
 */
#include "editing/intro_pages.h"

#include "editing/grid_page.h"
#include "editing/xml_adapter_internal.h"
#include "framework/objects/error_info.h"
#include "framework/objects/sql_scalar.h"
#include "morfalon/convert_tools.h"
#include "morfalon/vkt_messages.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/variant_util.h"

namespace {
// Identification page controls.
constexpr int kRadioNip = 7018, kRadioKrs = 7019;
// Each commune control is a lookup whose choice also fills the district control beside it.
constexpr int kSeatCommune = 16596, kSeatDistrict = 16599;
constexpr int kAddressCommune = 16591, kAddressDistrict = 16592;
constexpr int kForeign = 16620;
constexpr int kSeatVoivodeship = 16662;
constexpr int kAddressVoivodeship = 16660;
constexpr int kCountry = 16661;
// Controls open only while the foreign address box is checked; the country list is among them.
constexpr int kForeignControls[] = {16595, 16593, 16594, 16598, 16661, 16586};

// The third, indeterminate state of a check box counts as not checked.
bool Checked(CWnd* page, int id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }
// A control missing from the template is passed over, so callers may name ids that a page variant
// does not have.
void Enable(CWnd* page, int id, bool on) {
  if (CWnd* control = page->GetDlgItem(id)) control->EnableWindow(on);
}

// NULL and values that are not text give an empty string.
std::string TextOf(const _variant_t& value) {
  return value.vt == VT_BSTR ? _com_util::ToUtf8(value.bstrVal) : std::string();
}
}  // namespace

// ---- CPelSenseSubGP ----------------------------------------------------------------------------------
void CPelSenseSubGP::Init(IVktDataFactory* factory, _Connection* connection) {
  // Kept for LoadCommune, which does nothing without a connection.
  m_connection = connection;
  CPelSenseSub::Init(factory, CLSID_GminaLookup, 20, _variant_t(), nullptr);
  CPelSenseSub::Init(CLSID_GminaHostList, GUID_NULL, _variant_t(), CLSID_GminaHostLookup, _variant_t(), GUID_NULL,
                     GUID_NULL);
}

// The first field of the chosen row is the commune's id. LoadCommune runs before ShowChoiceText
// because it puts the name into m_strText, the text that is then shown.
void CPelSenseSubGP::OnLookupChosen(Fields* fields) {
  const _variant_t id = fields->GetItem(0L)->GetValue();
  if (id.vt == VT_I4) LoadCommune(id.lVal);
  ShowChoiceText(m_strText);
  SetExtraData(fields);
  SetIDInternal(id);
}

void CPelSenseSubGP::SetIDInternal(const _variant_t& id) {
  // Setting the same id again costs no query and leaves the loaded name and district alone.
  if (m_id == id) return;
  LoadCommune(VariantToLongOr(id, 0));
  CPelSenseSub::SetIDInternal(id);
}

// Reads the name and district of one commune. The id is bound to the query's marker, not written
// into its text.
void CPelSenseSubGP::LoadCommune(LONG id) {
  if (!m_connection) return;
  try {
    _RecordsetPtr rs = esf_binding::OpenDisconnected(
        AdoBoundCommand(m_connection, L"SELECT gm_Nazwa, gm_Powiat FROM sl_Gmina WHERE gm_Id = ?", {_variant_t(id)}));
    if (rs->GetadoEOF()) return;
    const _variant_t name = rs->GetCollect(L"gm_Nazwa");
    const _variant_t district = rs->GetCollect(L"gm_Powiat");
    if (name.vt == VT_BSTR) m_strText = TextOf(name);
    if (district.vt == VT_BSTR) m_strPowiat = TextOf(district);
  } catch (const _com_error&) {
    // The commune's name and district are shown empty; the stored commune id is kept as it was.
  }
}

// Opens the same lookup that Init registers for typing, so both ways of choosing offer the same
// communes.
HRESULT CPelSenseSubGP::ShowDictWnd(const _variant_t& context, const std::string& title) {
  return ShowLookup(CLSID_GminaLookup, context, title);
}

// ---- the identification pages ----------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CWprowadzeniePPDaneIdentyfikujace, CSprawozdanieFinElementPageBase)
IMPLEMENT_DYNAMIC(CWprowadzeniePPDaneIdentyfikujace_v1_2, CWprowadzeniePPDaneIdentyfikujace)

BEGIN_MESSAGE_MAP(CWprowadzeniePPDaneIdentyfikujace, CSprawozdanieFinElementPageBase)
ON_BN_CLICKED(kForeign, &CWprowadzeniePPDaneIdentyfikujace::OnForeignAddress)
ON_CONTROL(ESF_SENSE_CHOSEN, kSeatCommune, &CWprowadzeniePPDaneIdentyfikujace::OnSeatCommuneChosen)
ON_CONTROL(ESF_SENSE_CHOSEN, kAddressCommune, &CWprowadzeniePPDaneIdentyfikujace::OnAddressCommuneChosen)
END_MESSAGE_MAP()

CWprowadzeniePPDaneIdentyfikujace::CWprowadzeniePPDaneIdentyfikujace(CComVktObject* object,
                                                                     CEsfXmlDialogAdapter* engine, UINT templateId)
    : CSprawozdanieFinElementPageBase(object, engine, templateId) {}

void CWprowadzeniePPDaneIdentyfikujace::AddFlexConstraints() {
  // A page variant without the NIP and KRS radios has nothing to fix in place.
  if (!HasIdentifierRadios()) return;
  m_flex.AddFlexConstraint(kRadioNip, FLX_HORIZONTALLYFIXED | FLX_VERTICALLYFIXED);
  m_flex.AddFlexConstraint(kRadioKrs, FLX_HORIZONTALLYFIXED | FLX_VERTICALLYFIXED);
}

// The lookups are given their factory and connection before they are installed on the edit
// controls. An edit that the template lacks is skipped, and its lookup stays unattached.
void CWprowadzeniePPDaneIdentyfikujace::SubclassControls() {
  CComQIPtr<IVktDataFactory> factory(m_pObject ? m_pObject->GetInstance() : nullptr);
  const _ConnectionPtr connection = ObjectConnection(m_pObject);
  for (auto [sense, id] : {std::pair{&m_seatCommune, kSeatCommune}, std::pair{&m_addressCommune, kAddressCommune}}) {
    sense->Init(factory, connection);
    if (CWnd* edit = GetDlgItem(id)) sense->Install(edit);
  }
}

void CWprowadzeniePPDaneIdentyfikujace::OnLoadData(CVktDataExchange& dx) {
  // The lists come before the values, which the engine then picks in them; a list that cannot be read
  // stays empty and its value is not shown.
  const _ConnectionPtr connection = ObjectConnection(m_pObject);
  (void)CB_FillWojewodztwo(connection, dx, kSeatVoivodeship, 1, 0);
  (void)CB_FillWojewodztwo(connection, dx, kAddressVoivodeship, 1, 0);
  (void)CB_FillKrajPochodzenia(connection, dx, kCountry, 1);
  CSprawozdanieFinElementPageBase::OnLoadData(dx);
  // This has to follow the base's load: the check reads the radios from the screen, and before the
  // load they do not yet show the stored identifier. Matching radios are locked; a mismatch opens
  // them so the person can correct the choice.
  if (!HasIdentifierRadios()) return;
  const bool mismatch = IsIdentifierMismatch();
  Enable(this, kRadioNip, mismatch);
  Enable(this, kRadioKrs, mismatch);
}

void CWprowadzeniePPDaneIdentyfikujace::OnSaveData(CVktDataExchange&) {
  // Shown at the radios like the engine's problems; the XML is stored all the same.
  if (HasIdentifierRadios() && IsIdentifierMismatch())
    AddError(MakeFieldError(
        "Rodzaj identyfikatora podmiotu(KRS/NIP) nie zgadza się z miejscem składania sprawozdania (KRS/KAS).",
        int32_t(GetTemplateID()), kRadioNip));
}

// Compares the filing place stored in the header with the radio selected on the page. Without an
// object or a header id there is nothing to compare, and that counts as no mismatch.
bool CWprowadzeniePPDaneIdentyfikujace::IsIdentifierMismatch() {
  LONG header = 0;
  if (!m_pObject || FAILED(m_pObject->GetFieldLong(L"sfe_IdNaglowka", &header))) return false;
  try {
    // The markers are filled by position: the result first, then the header id for the WHERE
    // clause.
    CSqlScalarCommand query;
    query.Init(ObjectConnection(m_pObject), adInteger, -1);
    query.AddInputParameter(adInteger, 4, _variant_t(header));
    const _variant_t place =
        query.Execute(L"SELECT ?=sfn_MiejsceSkladania FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?");
    // A header that is missing or has no filing place counts as a mismatch, which leaves the
    // radios open.
    if (place.vt != VT_I4) return true;
    // TRUE makes the exchange read from the controls, so the check sees a choice the person has
    // made but not yet saved.
    CVktDataExchange dx(GetErrorList(), this, GetTemplateID(), TRUE);
    // Stays -1 if neither radio is selected, and -1 equals neither place, so that is no mismatch.
    // The two codes run in opposite order, hence equality means conflict: place 0 with radio 0 is
    // KRS filing with a NIP, while place 0 with radio 1 agrees.
    int index = -1;
    DSX_Radio(dx, kRadioNip, index);
    // KRS (0) goes with the KRS radio (1), KAS (1) with the NIP radio (0).
    return place.lVal == index;
  } catch (const _com_error& e) {
    // Told as what it is; the radios stay open to the person, who sees what the page holds.
    TipMsgBox(m_hWnd, "Błąd", _com_util::ToUtf8(ComErrorText(e)).c_str(), MB_ICONHAND);
    return true;
  }
}

// The box alone is not enough: the controls open only when the element is new or being edited, so
// viewing a foreign address leaves them closed.
void CWprowadzeniePPDaneIdentyfikujace::OnForeignAddress() {
  const LONG state = m_pObject ? m_pObject->GetEditState() : 0;
  const bool on = Checked(this, kForeign) && (state == VKT_EDIT_NEW || state == VKT_EDIT_EDITING);
  for (int id : kForeignControls) Enable(this, id, on);
}

void CWprowadzeniePPDaneIdentyfikujace::OnSeatCommuneChosen() {
  // The district comes from the commune just loaded and replaces what the control showed.
  if (CWnd* district = GetDlgItem(kSeatDistrict)) district->SetWindowText(m_seatCommune.GetPowiat().c_str());
}

void CWprowadzeniePPDaneIdentyfikujace::OnAddressCommuneChosen() {
  if (CWnd* district = GetDlgItem(kAddressDistrict)) district->SetWindowText(m_addressCommune.GetPowiat().c_str());
}

// ---- dates, going concern, merger, simplifications ---------------------------------------------------
namespace {
// The period's end is given either as a date or as a description; each radio opens its own field.
constexpr int kLimited = 7010, kDateFromLabel = 7033, kDateFrom = 16639, kRadioDateTo = 7029, kDateTo = 16640,
              kRadioDescriptive = 7030, kDescriptive = 7031;
}  // namespace

IMPLEMENT_DYNAMIC(CWprowadzeniePPDaty, CSprawozdanieFinElementPageBase)
BEGIN_MESSAGE_MAP(CWprowadzeniePPDaty, CSprawozdanieFinElementPageBase)
ON_BN_CLICKED(kLimited, &CWprowadzeniePPDaty::OnLimited)
ON_BN_CLICKED(kRadioDateTo, &CWprowadzeniePPDaty::OnDateTo)
ON_BN_CLICKED(kRadioDescriptive, &CWprowadzeniePPDaty::OnDescriptiveTo)
END_MESSAGE_MAP()

void CWprowadzeniePPDaty::OnLoadData(CVktDataExchange& dx) {
  CSprawozdanieFinElementPageBase::OnLoadData(dx);
  // An element with no stored choice starts with the date. It is tested after the load so that a
  // stored choice is kept.
  if (!Checked(this, kRadioDateTo) && !Checked(this, kRadioDescriptive)) CheckDlgButton(kRadioDateTo, BST_CHECKED);
}

// Sets the whole group from the check box. Checked with the date radio selected, it opens the
// start date, both radios and the end date, and keeps the description closed; unchecked, it closes
// them all, whichever radio is selected.
void CWprowadzeniePPDaty::OnLimited() {
  const bool limited = Checked(this, kLimited);
  for (int id : {kDateFromLabel, kDateFrom, kRadioDateTo, kRadioDescriptive}) Enable(this, id, limited);
  Enable(this, kDateTo, limited && Checked(this, kRadioDateTo));
  Enable(this, kDescriptive, limited && Checked(this, kRadioDescriptive));
}

// Clicking the date radio opens the end date and closes the description, provided the limited box
// is checked. OnDescriptiveTo is the mirror image, and the two must stay in step with OnLimited.
void CWprowadzeniePPDaty::OnDateTo() {
  const bool limited = Checked(this, kLimited), on = Checked(this, kRadioDateTo);
  Enable(this, kDateTo, limited && on);
  Enable(this, kDescriptive, limited && !on);
}

void CWprowadzeniePPDaty::OnDescriptiveTo() {
  const bool limited = Checked(this, kLimited), on = Checked(this, kRadioDescriptive);
  Enable(this, kDateTo, limited && !on);
  Enable(this, kDescriptive, limited && on);
}

IMPLEMENT_DYNAMIC(CWprowadzeniePPKontynuacjaDzialalnosci, CSprawozdanieFinElementPageBase)
BEGIN_MESSAGE_MAP(CWprowadzeniePPKontynuacjaDzialalnosci, CSprawozdanieFinElementPageBase)
ON_BN_CLICKED(ESF_CTRL_THREATS, &CWprowadzeniePPKontynuacjaDzialalnosci::OnThreats)
END_MESSAGE_MAP()

void CWprowadzeniePPKontynuacjaDzialalnosci::AddFlexConstraints() {
  m_flex.AddFlexConstraint(7013, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
}

void CWprowadzeniePPKontynuacjaDzialalnosci::OnLoadData(CVktDataExchange& dx) {
  CSprawozdanieFinElementPageBase::OnLoadData(dx);
  // A new element starts as a going concern. The box is set after the load, which could otherwise
  // overwrite it; in other edit states the loaded value stands.
  if (m_pObject && m_pObject->GetEditState() == VKT_EDIT_NEW) CheckDlgButton(ESF_CTRL_GOING_CONCERN, BST_CHECKED);
}

void CWprowadzeniePPKontynuacjaDzialalnosci::OnThreats() {
  // Clearing the box closes the description but does not erase its text.
  Enable(this, ESF_CTRL_THREATS_OPIS, Checked(this, ESF_CTRL_THREATS));
}

IMPLEMENT_DYNAMIC(CWprowadzeniePPPolSpolek, CSprawozdanieFinElementPageBase)
BEGIN_MESSAGE_MAP(CWprowadzeniePPPolSpolek, CSprawozdanieFinElementPageBase)
ON_BN_CLICKED(7014, &CWprowadzeniePPPolSpolek::OnMerger)
END_MESSAGE_MAP()

void CWprowadzeniePPPolSpolek::AddFlexConstraints() {
  m_flex.AddFlexConstraint(7015, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
}

// The description of the merger, 7015, can be edited only while the box 7014 is checked.
void CWprowadzeniePPPolSpolek::OnMerger() { Enable(this, 7015, Checked(this, 7014)); }

IMPLEMENT_DYNAMIC(CWprowadzeniePPUproszczenia, CSprawozdanieFinElementPageBase)

// ---- user positions --------------------------------------------------------------------------------
namespace {
const CPelListInfo kUserList = {"TPozycjaUzytkownika", "Wprowadzenie - Pozycje użytkownika"};
const CPelTableInfo kUserTables[] = {{"TPozycjaUzytkownika", nullptr, "Id", "Order"}};
// The order matters: PendingCellError relies on the key being first and the title second.
const CPelColInfo kUserColumns[] = {
    {"Id", "Id", 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Tytul", "Tytuł", 120, PCI_EDITABLE, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"dtsf:Opis", "Opis", 120, PCI_EDITABLE, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
// Serves as the template id, as the key under which the engine makes the list handler, and as the
// page named in errors.
constexpr int kUserPage = 26252;
}  // namespace

IMPLEMENT_DYNAMIC(CWprowadzeniePozUzytkownikaPage, CSprawozdanieFinElementPageBase)

CWprowadzeniePozUzytkownikaPage::CWprowadzeniePozUzytkownikaPage(CComVktObject* object, CEsfXmlDialogAdapter* engine)
    : CSprawozdanieFinElementPageBase(object, engine, kUserPage), m_pGrid(new CEsfBaseEditGrid(ESF_SRC_ITEMS)) {
  // The grid words its refusals through the page, the same way CommitPendingEdit does for the
  // dialog.
  m_pGrid->SetRefusalText([this](ROWCOL row, ROWCOL col, const CString& typed, const std::string& reason) {
    return PendingCellError(row, col, typed, reason);
  });
  m_cnt.AttachGrid(m_pGrid);
  m_cnt.SetConfig(&kUserList, kUserColumns, int(std::size(kUserColumns)), kUserTables, 1,
                  object ? object->GetInstance() : nullptr, "Esf.Wprowadzenie.PozycjeUzytkownika");
  m_cnt.SetTitle(kUserList.szTitle);
}

CWprowadzeniePozUzytkownikaPage::~CWprowadzeniePozUzytkownikaPage() = default;

BOOL CWprowadzeniePozUzytkownikaPage::OnInitDialog() {
  try {
    m_pHandler = m_pEngine ? m_pEngine->CreateListHandler(kUserPage) : nullptr;
    if (!m_pHandler) return FALSE;
    // When viewing, the empty row for new entries is taken away as well as editing; otherwise the
    // person could still start a position.
    if (IsViewing()) {
      m_pGrid->SetCanAppend(FALSE);
      m_pGrid->SetReadOnly(TRUE);
    } else {
      m_pGrid->SetCanAppend(TRUE);
    }
    m_cnt.SetMainRecordset(m_pHandler->GetRecordset());
    // The key field and the starting cell need an initialised grid, so they are set only if Init
    // succeeds.
    if (m_cnt.Init(GetDlgItem(ESF_CTRL_GRID))) {
      m_pGrid->SetKeyField("Id");
      // Starts in the first data cell: row 1, first column after the row headers.
      m_pGrid->SetCurrentCell(1, m_pGrid->GetHeaderCols() + 1, GX_SCROLLINVIEW);
      // The vertical scroll bar only when the rows do not fit.
      m_pGrid->SetScrollBarMode(1, gxnAutomatic, TRUE);
    }
  } catch (const _com_error& e) {
    ReportFailure(e);
  }
  return CSprawozdanieFinElementPageBase::OnInitDialog();
}

void CWprowadzeniePozUzytkownikaPage::AddFlexConstraints() {
  m_flex.AddFlexConstraint(ESF_CTRL_GRID, FLX_EXPANDRIGHT | FLX_EXPANDDOWN);
}

void CWprowadzeniePozUzytkownikaPage::OnSaveData(CVktDataExchange&) {
  // The values reach the engine through GetCtrlRecordset; here the grid is only refreshed.
  if (m_cnt.m_hWnd) m_cnt.RefreshGrid();
}

_RecordsetPtr CWprowadzeniePozUzytkownikaPage::GetCtrlRecordset(int) {
  if (!m_pHandler) return nullptr;
  // Writes an edit still held by the grid into the rows, so the engine does not read the values
  // from before it.
  if (m_cnt.m_hWnd) m_cnt.UpdateIfNeeded();
  return m_pHandler->GetRecordset();
}

bool CWprowadzeniePozUzytkownikaPage::CommitPendingEdit(EsfFieldError& problem) {
  // Without a handler or a window no edit can be open, and the dialog may go on.
  if (!m_pHandler || !m_cnt.m_hWnd) return true;
  ROWCOL row = 0, col = 0;
  CString typed;
  std::string reason;
  if (m_pGrid->CommitPendingEdit(m_cnt, row, col, typed, reason)) return true;
  problem = MakeFieldError(PendingCellError(row, col, typed, reason), kUserPage, ESF_CTRL_GRID);
  return false;
}

// Names the refused cell by column caption and position title. ColumnOf counts without the key, so
// the title is 0 there and 1 in kUserColumns, and the description 1 and 2. A cell outside the
// list's columns gets no caption.
std::string CWprowadzeniePozUzytkownikaPage::PendingCellError(ROWCOL row, ROWCOL col, const CString& typed,
                                                              const std::string& reason) {
  // The list's columns follow its key ("Id") in kUserColumns.
  const int column = m_pGrid->ColumnOf(col) + 1;
  // The title as the row shows it: a new row's is not in the rows yet.
  std::string title = TextOf(m_pGrid->GetValueFromRow(row, _variant_t(kUserColumns[1].szSelect)));
  // If the rows have no title yet, it is read from the grid cell of column 0, the title. The loop
  // ends as soon as a text is found; if none is, the message goes without a title.
  for (ROWCOL c = 1; title.empty() && c <= m_pGrid->GetColCount(); ++c)
    if (m_pGrid->ColumnOf(c) == 0) title = m_pGrid->GetValueRowCol(row, c).str();
  return CEsfBaseEditGrid::PendingCellText(
      typed, column > 0 && column < int(std::size(kUserColumns)) ? std::string(kUserColumns[column].szCaption) : "",
      title, reason);
}

void CWprowadzeniePozUzytkownikaPage::SetCtrlRecordset(int, _Recordset* recordset) {
  // Without a handler there is nowhere to keep the rows, and a null recordset leaves the present
  // list as it is.
  if (!m_pHandler || !recordset) return;
  m_pHandler->ReplaceRecordset(recordset);
  // The grid is given the handler's recordset, so later edits reach the rows that GetCtrlRecordset
  // returns.
  if (m_cnt.m_hWnd) m_cnt.ReplaceMainRecordset(m_pHandler->GetRecordset(), TRUE);
}

void CWprowadzeniePozUzytkownikaPage::ClearErrors() { m_pGrid->ClearErrors(); }

void CWprowadzeniePozUzytkownikaPage::AddError(const EsfFieldError& error) {
  // The base shows the problem at the control, and the grid is told as well so that it can mark
  // the cell.
  CSprawozdanieFinElementPageBase::AddError(error);
  m_pGrid->AddError(error);
}
