/*
 * Makes the editing controls of grid cells by field kind and turns what a cell holds into a value
 * its column can store. Record cells keep a chosen id apart from a typed text: the control tells
 * through ChosenId what was chosen, and RecordOfText later gets that answer back beside the text.
 * Lookup cells search and open their window over the field's select SQL, and a scope object
 * records which grid a lookup request goes to. Typed texts and values from elsewhere meet in
 * TypedColumnValue, which reads both by the column's type.
 */
#include "framework/factory/factory_grid_cells.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#include "framework/factory/factory_field_dlg.h"
#include "framework/factory/factory_helpers.h"
#include "framework/factory/factory_trafnik_dlg.h"
#include "morfalon/grid_wnd.h"
#include "platform/base/parse_number.h"
#include "platform/com/typed_value.h"

namespace {
// Null is caught first because it has no conversion to a string, and ChangeType would raise that
// as a COM error.
CString CellText(const _variant_t& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return CString();
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return CString(_com_util::ToUtf8(std::wstring(text.bstrVal, SysStringLen(text.bstrVal))).c_str());
}

// Columns 0 and 1 of the select are read by position, so it must give at least two. An empty
// result gives a list without entries, not null.
CGXComboBox* CreatePickList(IFactoryObjectField* field, CGXGridCore* grid) {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect");
  if (!select) return nullptr;
  _RecordsetPtr rows = OpenHostSelect(ReplaceFilterPlaceholder(select->GetSql(), L""));
  // Held by the unique_ptr until release, so a COM error raised while a row is read frees the
  // half-filled list.
  auto combo = std::make_unique<CFactoryObjectPickCell>(grid);
  for (; !rows->GetadoEOF(); rows->MoveNext())
    combo->AddEntry(CellText(rows->GetCollect(_variant_t(1L))), CellText(rows->GetCollect(_variant_t(0L))));
  return combo.release();
}

// The grid a lookup column's field fills; the user-interface thread's only.
CGXGridCore* g_lookupGrid = nullptr;

// The refusal of a text that is no record's whole text, in the lookup field's words.
std::wstring NotOneRecord(const std::wstring& text) {
  return L"\"" + text + L"\" nie jest całym tekstem jednej pozycji; wybierz ją z listy.";
}

// Has no check for Null, which ChangeType would raise as a COM error: the callers pass an id that
// was found or chosen.
std::wstring IdText(const _variant_t& id) {
  _variant_t text;
  text.ChangeType(VT_BSTR, &id);
  return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
}
}  // namespace

std::wstring CFactoryObjectPickCell::ChosenId() {
  const Entry* entry = GetChosen();
  return entry ? _com_util::FromUtf8(entry->data.str()) : std::wstring();
}

// An empty text succeeds with an empty id. A text equal to a non-empty chosen is itself the id and
// skips the entries. Any other text must match one: with "Kawa" (7) and "KAWA" (8), typing "Kawa"
// gives 7 by its one exact match, while "kawa" has no exact match and two in any case, so it is
// refused.
bool CFactoryObjectPickCell::RecordOfText(const std::wstring& text, const std::wstring& chosen, std::wstring* id,
                                          std::wstring* why) {
  id->clear();
  if (text.empty()) return true;
  const CString typed(_com_util::ToUtf8(text).c_str());
  const Entry* found = nullptr;
  if (chosen.empty() || chosen != text) {
    // As the pick-list field finds a typed text: as it is spelt, else in any case of its letters; a text that
    // several entries show names none of them.
    CString folded = typed;
    folded.MakeLower();
    const Entry* exact = nullptr;
    const Entry* anyCase = nullptr;
    int exactCount = 0, anyCaseCount = 0;
    for (const Entry& entry : GetEntries()) {
      if (entry.text == typed) exact = &entry, ++exactCount;
      if (CString(entry.text).MakeLower() == folded) anyCase = &entry, ++anyCaseCount;
    }
    // Two exact matches are refused at once: the any-case match counts only when no entry has the
    // exact spelling.
    found = exactCount == 1 ? exact : exactCount == 0 && anyCaseCount == 1 ? anyCase : nullptr;
    if (!found) {
      *why = NotOneRecord(text);
      return false;
    }
  }
  *id = found ? _com_util::FromUtf8(found->data.str()) : text;
  return true;
}

// One filter is kept for the cell's life and serves both GetDisplayText and RecordOfText.
// ShowLookup makes its own, so a choice in the window does not disturb this one.
CPelSenseSubExtFilter& CFactoryObjectLookupCell::Search() {
  if (!m_search) {
    m_search = std::make_unique<CPelSenseSubExtFilter>();
    m_search->SetField(m_pField);
    // A field without its select finds nothing: every typed text is refused, every id shown as it is.
    if (auto* select = FieldAs<IFactoryObjectFieldSelect>(m_pField, "IFactoryObjectFieldSelect"))
      m_search->InitKind(m_kind, ReplaceFilterPlaceholder(select->GetSql(), L"", L"1=1"));
  }
  return *m_search;
}

// The stored value is the id, and its text is searched for on each call. An empty value, or one
// that is no whole number within LONG, is returned without a search.
CString CFactoryObjectLookupCell::GetDisplayText(const CGXStyle& style) {
  const CString& value = style.GetValue();
  LONG id = 0;
  if (value.IsEmpty() || !ParseWholeNumber<LONG>(_com_util::FromUtf8(value.str()), std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max(), &id))
    return value;
  try {
    const std::string text = Search().RecordText(_variant_t(id));
    // An id no record has is shown as it is stored.
    return text.empty() ? value : CString(text.c_str());
  } catch (const _com_error&) {
    // Drawing asks for texts all the time: a record that cannot be read shows its id.
    return value;
  }
}

// Dropping the choice first keeps an old id from vouching for a new text. Whoever sets a chosen id
// must therefore set m_chosen after this call.
void CFactoryObjectLookupCell::SetCurrentText(const CString& text) {
  m_chosen.Clear();
  CGXEditControl::SetCurrentText(text);
}

void CFactoryObjectLookupCell::Reset() {
  m_chosen.Clear();
  CGXEditControl::Reset();
}

std::wstring CFactoryObjectLookupCell::ChosenId() {
  return m_chosen.vt == VT_EMPTY ? std::wstring() : IdText(m_chosen);
}

// With chosen "12", the text "12" is taken as the id without a search. The same digits typed by
// hand come with an empty chosen and must be some record's whole text. A COM error of the search
// goes on to the caller, unlike in GetDisplayText.
bool CFactoryObjectLookupCell::RecordOfText(const std::wstring& text, const std::wstring& chosen, std::wstring* id,
                                            std::wstring* why) {
  id->clear();
  if (text.empty()) return true;
  if (!chosen.empty() && chosen == text) {
    *id = text;
    return true;
  }
  _variant_t found;
  if (!Search().FindWholeText(_com_util::ToUtf8(text), &found)) {
    *why = NotOneRecord(text);
    return false;
  }
  *id = IdText(found);
  return true;
}

// Reads the field of the cell's row through the grid. The box is unchecked when the grid is not a
// CGXAdoGrid, the row cannot be reached, or the value is Null, Empty or not convertible to a
// boolean.
BOOL CFactoryObjectCheckCell::GetValue(CString& text) {
  auto* grid = dynamic_cast<CGXAdoGrid*>(m_pGrid);
  _variant_t value;
  if (grid && grid->MoveTo(m_nRow)) value = grid->GetFieldValue(grid->GetFieldFromCol(m_nCol));
  bool checked = false;
  if (value.vt != VT_NULL && value.vt != VT_EMPTY) {
    _variant_t flag;
    checked = SUCCEEDED(VariantChangeType(&flag, &value, 0, VT_BOOL)) && flag.boolVal != VARIANT_FALSE;
  }
  text = checked ? "1" : "0";
  return TRUE;
}

HRESULT CFactoryObjectLookupCell::ShowLookup() {
  ROWCOL row = 0, col = 0;
  if (!m_pGrid || !m_pGrid->GetCurrentCell(&row, &col) || m_pGrid->GetCurrentCellControl() != this ||
      !m_pGrid->IsCellEditable(row, col))
    return S_FALSE;
  auto* select = FieldAs<IFactoryObjectFieldSelect>(m_pField, "IFactoryObjectFieldSelect");
  if (!select) return E_NOINTERFACE;
  try {
    CPelSenseSubExtFilter sense;
    sense.SetField(m_pField);
    sense.InitKind(m_kind, ReplaceFilterPlaceholder(select->GetSql(), L"", L"1=1"));
    // The window opens on the cell's record.
    CString shown;
    GetCurrentText(shown);
    const std::wstring text(CStringW(shown.GetString()).GetString());
    LONG id = 0;
    if (ParseWholeNumber<LONG>(text, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), &id))
      sense.SetText(_variant_t(id));
    // Only S_OK goes on to the cell; any other result returns as it came, before editing starts.
    const HRESULT hr = sense.ShowDictWnd();
    if (hr != S_OK) return hr;
    const _variant_t& chosen = sense.GetID();
    if (chosen.vt == VT_EMPTY || chosen.vt == VT_NULL || !m_pGrid->StartEditing()) return S_FALSE;
    // SetCurrentText clears m_chosen, so the choice is recorded after it and before the transfer.
    // In the other order the digits would pass for a typed text.
    SetCurrentText(CString(_com_util::ToUtf8(IdText(chosen)).c_str()));
    m_chosen = chosen;
    return m_pGrid->TransferCurrentCell(TRUE, GX_UPDATENOW, TRUE) ? S_OK : S_FALSE;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// Scopes may nest: each remembers the grid it found and its destructor puts that one back, so they
// must end in reverse order. The grid is held by a bare pointer and must outlive the scope.
CFactoryObjectLookupScope::CFactoryObjectLookupScope(CGXGridCore* grid) : m_pPrevious(g_lookupGrid) {
  g_lookupGrid = grid;
}

CFactoryObjectLookupScope::~CFactoryObjectLookupScope() { g_lookupGrid = m_pPrevious; }

void CFactoryObjectLookupScope::ShowLookupInCurrentCell() {
  if (!g_lookupGrid) return;
  if (auto* cell = dynamic_cast<CFactoryObjectLookupCell*>(g_lookupGrid->GetCurrentCellControl()))
    (void)cell->ShowLookup();  // a key press: the lookup tells its own failures at the cell
}

CGXControl* CreateFieldCellControl(IFactoryObjectField* field, CGXGridCore* grid) {
  if (!field) return nullptr;
  switch (field->GetKind()) {
    case FO_AMOUNT:
    case FO_AMOUNT2:
      return new CPelGXCurrEdit(grid);
    case FO_DATE:
      return new CFactoryObjectDateCell(grid);
    case FO_SELECT:
    case FO_SLOWNIK:
    case FO_PERSONEL:
      // Without the field's select interface this gives null, just as the default case does.
      return CreatePickList(field, grid);
    case FO_CHECK:
      return new CFactoryObjectCheckCell(grid);
    case FO_TRAFNIK_KH:
    case FO_TRAFNIK_TW:
    case FO_TRAFNIK_PK:
    case FO_TRAFNIK_PR:
    case FO_TRAFNIK_DOK:
      // The cell keeps the found kind by reference, so each kind in these cases needs an entry
      // that outlives the control.
      return new CFactoryObjectLookupCell(grid, field, *FindFactoryLookupKind(field->GetKind()));
    default:
      return nullptr;
  }
}

bool TypedCellValue(_Recordset* rs, short field, const std::wstring& text, _variant_t* value, std::wstring* why) {
  return TypedColumnValue(rs->GetFields()->GetItem(LONG(field)), _variant_t(text.c_str()), value, why);
}

// The column's type picks a VARTYPE and, for texts, a size; the rule made from them decides
// whether the given value is taken. A refusal fills why and leaves value untouched; a success
// leaves why untouched.
bool TypedColumnValue(Field* column, const VARIANT& given, _variant_t* value, std::wstring* why) {
  const DataTypeEnum type = column->GetType();
  VARTYPE vt = VT_EMPTY;
  LONG size = 0;
  switch (type) {
    case adCurrency:
      vt = VT_CY;
      break;
    case adDate:
    case adDBTimeStamp:
      vt = VT_DATE;
      break;
    case adBoolean:
      vt = VT_BOOL;
      break;
    case adTinyInt:
    case adSmallInt:
    case adInteger:
      vt = VT_I4;
      break;
    case adBigInt:
      vt = VT_I8;
      break;
    case adChar:
    case adVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
      vt = VT_BSTR;
      size = std::max(0L, long(column->GetDefinedSize()));
      break;
    default: {
      // Column types without a case pass the value on unread. Empty, Null and a zero-length string
      // become Null, but a string of blanks is passed as given.
      const bool none = given.vt == VT_EMPTY || given.vt == VT_NULL ||
                        (given.vt == VT_BSTR && (!given.bstrVal || !SysStringLen(given.bstrVal)));
      *value = none ? _variant_t() : _variant_t(given);
      if (none) value->vt = VT_NULL;
      return true;
    }
  }
  const TypedRule rule = FieldRule(vt, size);
  const TypedValue read = ReadTypedVariant(given, rule);
  if (!read.Taken()) {
    *why = _com_util::FromUtf8(read.why);
    return false;
  }
  if (read.empty) {
    *value = _variant_t();
    value->vt = VT_NULL;
  } else if (rule.kind == TypedKind::Text) {
    // A text is kept as given, blanks and all.
    *value = _variant_t(read.text.c_str());
  } else {
    *value = read.Variant();
    // A whole number read as VT_I8 goes to the smaller integer columns as VT_I4, so 42 is stored
    // as a four-byte 42. Only adBigInt keeps eight bytes.
    if (value->vt == VT_I8 && type != adBigInt) *value = _variant_t(LONG(value->llVal));
  }
  return true;
}
