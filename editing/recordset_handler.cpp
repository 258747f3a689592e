/*
 * Builds ADO recordsets in memory and renumbers their rows whenever one is added or deleted. A
 * change runs through a clone, whose cursor moves independently of the holder's and of other
 * clones while the rows are shared. The tree side caches levels, highest Id and row count; Sync
 * refreshes that cache before AddRow derives an Id, a level or a position from it. AddPositionRow
 * recurses through the definition's children and uses the growth of the cached row count to place
 * the next sibling. The list side has no cache and reads the rows anew for each change, because
 * there the Id is also the order.
 */
#include "editing/recordset_handler.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "morfalon/convert_tools.h"
#include "platform/com/variant_util.h"

namespace {

// Nullable, because AddRow and AddRowAt leave cells they have no value for unset, and such a cell
// reads as NULL.
constexpr LONG kFieldAttributes = adFldUpdatable | adFldMayBeNull;
// Upper length of a varchar field; a column named in longTexts gets a long varchar without this
// limit instead.
constexpr LONG kTextSize = 3500;

// Appends one field per column that has one; answers the field index of every column (-1: none). A text
// column named in longTexts holds a text of any length.
std::vector<int> AppendColumnFields(Fields* fields, const std::vector<XmlDefKolumna>& columns, int first,
                                    const std::vector<std::wstring>& longTexts = {}) {
  std::vector<int> map;
  int next = first;
  for (const XmlDefKolumna& c : columns) {
    DataTypeEnum type;
    LONG size = kTextSize;
    switch (c.m_nType) {
      case ESF_COL_AMOUNT:
        type = adCurrency;
        size = 8;
        break;
      case ESF_COL_TEXT:
      case ESF_COL_TITLE:
      case ESF_COL_TAG:
      case ESF_COL_VALUE:
        type = adVarChar;
        if (c.m_nType == ESF_COL_TEXT &&
            std::find(longTexts.begin(), longTexts.end(), c.m_strElement) != longTexts.end()) {
          type = adLongVarChar;
          size = -1;
        }
        break;
      case ESF_COL_FILE:
        type = adBinary;
        size = -1;
        break;
      case ESF_COL_THOUSANDS:
        type = adDouble;
        size = -1;
        break;
      default:
        // A column without a field gets -1 and does not advance next, so the fields stay
        // consecutive: with first = 6, an amount, a fieldless column and a text map to 6, -1, 7.
        map.push_back(-1);
        continue;
    }
    fields->Append(c.m_strElement.c_str(), type, size, kFieldAttributes);
    map.push_back(next++);
  }
  return map;
}

// CY counts ten-thousandths, so 1.00 would be passed as 10000; zero needs no scaling.
_variant_t Currency(LONGLONG scaled) {
  CY cy;
  cy.int64 = scaled;
  return _variant_t(cy);
}

LONG Int(Fields* fields, LONG index) { return VariantToLongOr(fields->GetItem(index)->GetValue(), 0); }

void Put(Fields* fields, LONG index, const _variant_t& value) { fields->GetItem(index)->PutValue(value); }

// The clone on the row with that Id (-1: the last row; an Id that no row has: at its end).
_RecordsetPtr AtRow(_RecordsetPtr clone, int32_t id) {
  // ADO raises an error when the cursor is moved in an empty recordset, so an empty clone goes
  // back as it is.
  if (!clone->GetRecordCount()) return clone;
  // The last row follows the clone's sort order, so callers sort before they ask for -1.
  if (id == -1) {
    clone->MoveLast();
  } else {
    // Find searches from the current row onwards, so it has to start at the first one; without a
    // match it stops at EOF.
    clone->MoveFirst();
    clone->Find((L"Id = " + std::to_wstring(id)).c_str(), 0, adSearchForward);
  }
  return clone;
}

// Positions the clone on the row with that Id; false (at its end) when there is none.
bool FindId(_Recordset* clone, int32_t id) {
  if (clone->GetRecordCount() == 0) return false;
  clone->MoveFirst();
  clone->Find((L"Id = " + std::to_wstring(id)).c_str(), 0, adSearchForward);
  return !clone->GetadoEOF();
}

}  // namespace

_RecordsetPtr NewFabricatedRecordset() {
  _RecordsetPtr rs;
  if (FAILED(rs.CreateInstance(CLSID_AdoRecordset)) || !rs) _com_issue_error(E_POINTER);
  // Sort, which GetRecordset and AppendRow rely on, needs a client-side cursor.
  rs->PutCursorLocation(adUseClient);
  return rs;
}

// Opens with neither source nor connection, on the fields appended so far. ADO refuses to append
// fields to an open recordset, so this comes last.
void OpenFabricated(_Recordset* rs) {
  rs->Open(vtMissing, vtMissing, adOpenUnspecified, adLockUnspecified, adCmdUnspecified);
}

std::wstring IndentCaption(int32_t level, const XmlDefPozycja& position) {
  std::wstring caption;
  // Counts from 1, so level 1 gets no indent and level 3 gets two steps, six spaces.
  for (int32_t i = 1; i < level; ++i) caption += L"   ";
  return caption + position.m_strLabel;
}

std::wstring AngleCaption(const XmlDefPozycja& position) { return L"<" + position.m_strElement + L">"; }

// ---- CRecordsetHandler --------------------------------------------------------------------------------
CRecordsetHandler::CRecordsetHandler(bool allPositions, const XmlDefTabela* table) : table_(table) {
  CreateRecordset(allPositions);
}

CRecordsetHandler::~CRecordsetHandler() = default;

// Starts over with new rows and an empty cache. Clones handed out earlier stay on the old rows and
// no longer see changes made here.
void CRecordsetHandler::CreateRecordset(bool allPositions) {
  if (!table_) _com_issue_error(E_INVALIDARG);
  recordset_ = nullptr;
  levels_.clear();
  maxId_ = 0;
  rows_ = 0;
  _RecordsetPtr rs = NewFabricatedRecordset();
  FieldsPtr fields = rs->GetFields();
  // The order of these fields, with UserPos after them, must match the enum kId to kUserPos,
  // because cells are addressed by index.
  for (const wchar_t* name : {kRsId, kRsPosition, kRsIdXmlDef, kRsParentId, kRsLevel})
    fields->Append(name, adInteger, -1, kFieldAttributes);
  fields->Append(kRsUserPos, adBoolean, -1, kFieldAttributes);
  columnFields_ = AppendColumnFields(fields, table_->m_columns, kFirstColumn);
  OpenFabricated(rs);
  recordset_ = rs;
  if (!allPositions) return;
  // Position 0 is the root; it gets no row of its own, and its children carry ParentId 0.
  for (int32_t child : table_->m_positions.at(0).m_children) {
    const XmlDefPozycja* p = FindPozycja(table_->m_positions, child);
    // A new table offers the first alternative of a choice.
    if (!p || p->m_bUserPosition || p->m_nAlternativeOf) continue;
    // rows_ already counts the subtrees added before: if the first child brought two descendants,
    // rows_ is 3 and the second child starts at Position 4.
    AddPositionRow(rows_ + 1, 0, p, true, true);
  }
}

_RecordsetPtr CRecordsetHandler::Clone() {
  if (!recordset_) _com_issue_error(E_INVALIDARG);
  return recordset_->Clone(adLockBatchOptimistic);
}

// Compares counts alone, so the usual call costs no pass over the rows. A rebuild leaves the clone
// at its end, so callers position it again afterwards.
void CRecordsetHandler::Sync(_Recordset* clone) {
  const LONG count = clone->GetRecordCount();
  if (count == rows_ && static_cast<size_t>(count) == levels_.size()) return;
  levels_.clear();
  maxId_ = 0;
  rows_ = count;
  if (!count) return;
  FieldsPtr fields = clone->GetFields();
  for (clone->MoveFirst(); !clone->GetadoEOF(); clone->MoveNext()) {
    const int32_t id = Int(fields, kId);
    levels_[id] = Int(fields, kLevel);
    maxId_ = std::max(maxId_, id);
  }
}

int32_t CRecordsetHandler::AddRow(_Recordset* clone, int32_t position, int32_t parentId, const XmlDefPozycja& p,
                                  bool defaults) {
  Sync(clone);
  FieldsPtr fields = clone->GetFields();
  // Opens a gap before the row is added: inserting at 3 among five rows turns 3, 4, 5 into 4, 5,
  // 6. Appending at rows_ + 1 skips the pass, as does an empty recordset, where MoveFirst would
  // fail.
  if (position <= rows_ && rows_ > 0) {
    for (clone->MoveFirst(); !clone->GetadoEOF(); clone->MoveNext()) {
      const LONG at = Int(fields, kPosition);
      if (at >= position) Put(fields, kPosition, _variant_t(at + 1));
    }
  }
  const int32_t id = maxId_ + 1;
  // A child of the root, or of a parent Id not in the index, gets level 1; under a row of level 2
  // it gets 3.
  int32_t level = 1;
  if (parentId != 0) {
    auto parent = levels_.find(parentId);
    if (parent != levels_.end()) level = parent->second + 1;
  }
  // The new row becomes current, and the same Fields object now writes into it.
  clone->AddNew();
  Put(fields, kId, _variant_t(id));
  Put(fields, kPosition, _variant_t(position));
  Put(fields, kIdXmlDef, _variant_t(p.m_nId));
  Put(fields, kParentId, _variant_t(parentId));
  Put(fields, kLevel, _variant_t(level));
  Put(fields, kUserPos, _variant_t(p.m_bUserPosition));
  const auto& columns = table_->m_columns;
  // One field index per column of the table, made with the recordset.
  assert(columnFields_.size() == columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const int field = columnFields_[i];
    if (field < 0) continue;
    const XmlDefKolumna& c = columns[i];
    // Title and tag come from the position itself, so they are filled regardless of defaults.
    // Other cells stay NULL unless defaults are wanted, the position has values, the column is
    // required and its mask bit is set. The bit number is the column's index, not its field's: a
    // mask of 5 admits columns 0 and 2.
    const bool always = c.m_nType == ESF_COL_TITLE || c.m_nType == ESF_COL_TAG;
    if (!always && !(defaults && p.m_bHasValues && c.m_bRequired && (p.m_nEditableColumns & (1u << i)))) continue;
    switch (c.m_nType) {
      case ESF_COL_AMOUNT:
        Put(fields, field, Currency(0));
        break;
      case ESF_COL_TEXT:
        Put(fields, field, _variant_t(L""));
        break;
      case ESF_COL_THOUSANDS:
        Put(fields, field, _variant_t(0.0));
        break;
      case ESF_COL_TITLE:
        Put(fields, field, _variant_t(IndentCaption(level, p)));
        break;
      case ESF_COL_TAG:
        Put(fields, field, _variant_t(AngleCaption(p)));
        break;
      case ESF_COL_VALUE:
        // The field is a varchar in the tree, so the default of the position's value kind is
        // stored as text.
        Put(fields, field, _variant_t(ConvertTools::CV2S(ConvertTools::VtDefValue(p.m_nValueCellKind))));
        break;
      default:
        break;
    }
  }
  clone->Update();
  // Keeping the cache in step with the new row lets the next Sync return at once instead of
  // rereading every row.
  levels_[id] = level;
  maxId_ = id;
  ++rows_;
  return id;
}

int32_t CRecordsetHandler::AddPositionRow(int32_t position, int32_t parentId, const XmlDefPozycja* pozycja,
                                          bool defaults, bool withChildren) {
  if (!pozycja || !table_ || !recordset_) _com_issue_error(E_INVALIDARG);
  _RecordsetPtr clone = Clone();
  const int32_t id = AddRow(clone, position, parentId, *pozycja, defaults);
  if (withChildren) {
    // The children follow their parent: at the end of the tree when it was appended, else right below.
    int32_t next = position + 1;
    for (int32_t child : pozycja->m_children) {
      const XmlDefPozycja* c = FindPozycja(table_->m_positions, child);
      if (!c || c->m_bUserPosition || c->m_nAlternativeOf) continue;
      // The growth of rows_ is the size of the child's whole subtree: a child at 5 with two
      // descendants adds three rows, so the next sibling goes to 8.
      const LONG before = rows_;
      AddPositionRow(next, id, c, defaults, true);
      next += rows_ - before;
    }
  }
  return id;
}

int32_t CRecordsetHandler::AppendPositionRow(int32_t parentId, const XmlDefPozycja* pozycja, bool defaults,
                                             bool withChildren) {
  if (!recordset_) _com_issue_error(E_INVALIDARG);
  _RecordsetPtr clone = Clone();
  // Has to come before rows_ + 1 is computed: after ReplaceRecordset rows_ is -1, which would give
  // Position 0.
  Sync(clone);
  return AddPositionRow(rows_ + 1, parentId, pozycja, defaults, withChildren);
}

int32_t CRecordsetHandler::AppendPositionRow(_Recordset* clone, int32_t parentId, const XmlDefPozycja* pozycja,
                                             bool defaults) {
  if (!pozycja || !clone) _com_issue_error(E_INVALIDARG);
  Sync(clone);
  // Appending skips the renumbering pass, so building a long tree through one clone does not walk
  // the rows for every new one.
  return AddRow(clone, rows_ + 1, parentId, *pozycja, defaults);
}

// Collects the parent links, gathers the descendants, deletes them and then closes the gaps in
// Position. The remaining rows keep their Ids, so ParentId values stay valid.
bool CRecordsetHandler::DeleteSubtree(int32_t id) {
  _RecordsetPtr clone = Clone();
  if (!clone->GetRecordCount()) return false;
  FieldsPtr fields = clone->GetFields();
  // Every row's parent and position, to find the subtree and close the gap in one pass each.
  std::multimap<int32_t, int32_t> childrenOf;
  bool found = false;
  for (clone->MoveFirst(); !clone->GetadoEOF(); clone->MoveNext()) {
    const int32_t rowId = Int(fields, kId);
    childrenOf.emplace(Int(fields, kParentId), rowId);
    found = found || rowId == id;
  }
  if (!found) return false;
  // Doubles as the visited set: a row is pushed once, so the walk ends even if parent links form a
  // loop.
  std::unordered_map<int32_t, bool> doomed{{id, true}};
  std::vector<int32_t> stack{id};
  while (!stack.empty()) {
    const int32_t at = stack.back();
    stack.pop_back();
    auto range = childrenOf.equal_range(at);
    for (auto it = range.first; it != range.second; ++it)
      if (doomed.emplace(it->second, true).second) stack.push_back(it->second);
  }
  std::vector<LONG> gone;
  for (clone->MoveFirst(); !clone->GetadoEOF();) {
    if (doomed.count(Int(fields, kId))) {
      // The Position is read before Delete, since a deleted row's fields can no longer be read.
      // The row stays current until MoveNext leaves it.
      gone.push_back(Int(fields, kPosition));
      clone->Delete(adAffectCurrent);
      clone->Update();
    }
    clone->MoveNext();
  }
  std::sort(gone.begin(), gone.end());
  if (clone->GetRecordCount()) {
    for (clone->MoveFirst(); !clone->GetadoEOF(); clone->MoveNext()) {
      const LONG at = Int(fields, kPosition);
      // Counts the deleted Positions below this one. With 3, 4 and 6 gone, the row at 5 moves up
      // by 2 to 3 and the row at 7 by 3 to 4. The binary search needs gone sorted.
      const LONG shift = std::lower_bound(gone.begin(), gone.end(), at) - gone.begin();
      if (shift) Put(fields, kPosition, _variant_t(at - shift));
    }
  }
  // The count has changed, so this rebuilds the index and the highest Id. If the highest Id was
  // deleted, a later row can receive it again.
  Sync(clone);
  return true;
}

const XmlDefPozycja* CRecordsetHandler::GetRowPosition(int32_t id) {
  if (!table_ || table_->m_positions.empty()) return nullptr;
  if (id == 0) return &table_->m_positions[0];
  _RecordsetPtr clone = Clone();
  if (!FindId(clone, id)) return nullptr;
  const _variant_t def = clone->GetFields()->GetItem(LONG(kIdXmlDef))->GetValue();
  // A NULL or otherwise typed definition Id counts as no position, like an unknown row.
  if (def.vt != VT_I4) return nullptr;
  return FindPozycja(table_->m_positions, def.lVal);
}

_RecordsetPtr CRecordsetHandler::GetRecordset() {
  _RecordsetPtr clone = Clone();
  // The sort applies to this clone; the holder's recordset stays unsorted.
  clone->PutSort(kRsPosition);
  return clone;
}

_RecordsetPtr CRecordsetHandler::GetRecordsetAtRow(int32_t id) { return AtRow(GetRecordset(), id); }

// columnFields_ is kept, so the given recordset must have the same fields in the same order as the
// one built here.
void CRecordsetHandler::ReplaceRecordset(_Recordset* recordset) {
  if (!table_ || !recordset_) _com_issue_error(E_INVALIDARG);
  if (!recordset) _com_issue_error(E_POINTER);
  recordset_ = recordset->Clone(adLockBatchOptimistic);
  levels_.clear();
  // No recordset has -1 rows, so the next Sync rebuilds the index even if the new rows are as many
  // as the old.
  rows_ = -1;
}

// ---- CListHandler -------------------------------------------------------------------------------------
CListHandler::CListHandler(const XmlDef* node, std::vector<std::wstring> longTexts)
    : node_(node), longTexts_(std::move(longTexts)) {
  CreateRecordset();
}

CListHandler::~CListHandler() = default;

void CListHandler::CreateRecordset() {
  if (!node_ || !node_->m_pTable) _com_issue_error(E_INVALIDARG);
  recordset_ = nullptr;
  _RecordsetPtr rs = NewFabricatedRecordset();
  FieldsPtr fields = rs->GetFields();
  fields->Append(kRsId, adInteger, -1, kFieldAttributes);
  // The index map is dropped; AddRowAt counts the fields again in the same column order.
  AppendColumnFields(fields, node_->m_pTable->m_columns, 1, longTexts_);
  OpenFabricated(rs);
  recordset_ = rs;
}

// Inserting at 2 into rows 1, 2, 3 renumbers the old 2 and 3 to 3 and 4. Ids that callers hold
// from there on then name a different row.
int32_t CListHandler::AddRowAt(int32_t id) {
  if (!node_ || !node_->m_pTable || !recordset_) _com_issue_error(E_INVALIDARG);
  _RecordsetPtr clone = recordset_->Clone(adLockBatchOptimistic);
  FieldsPtr fields = clone->GetFields();
  if (id <= clone->GetRecordCount()) {
    for (clone->MoveFirst(); !clone->GetadoEOF(); clone->MoveNext()) {
      const LONG at = Int(fields, 0);
      if (at >= id) Put(fields, 0, _variant_t(at + 1));
    }
  }
  clone->AddNew();
  Put(fields, 0, _variant_t(id));
  // Field 0 is the Id. The count must advance for exactly the column types that AppendColumnFields
  // gives a field, or later values land in the wrong cells.
  LONG field = 1;
  for (const XmlDefKolumna& c : node_->m_pTable->m_columns) {
    switch (c.m_nType) {
      case ESF_COL_AMOUNT:
        Put(fields, field, Currency(0));
        break;
      case ESF_COL_TEXT:
      case ESF_COL_TITLE:
        Put(fields, field, _variant_t(L""));
        break;
      case ESF_COL_THOUSANDS:
      case ESF_COL_VALUE:
        // Both take the default of the node's type, whereas a tree row uses 0.0 and the position's
        // value kind.
        Put(fields, field, ConvertTools::VtDefValue(node_->m_vt));
        break;
      case ESF_COL_TAG:
        Put(fields, field, _variant_t(L"<" + node_->m_strElement + L">"));
        break;
      case ESF_COL_FILE:
        // The file cell stays NULL, but its field still counts, so this leaves the switch and
        // reaches the increment.
        break;
      default:
        continue;  // no field
    }
    ++field;
  }
  clone->Update();
  return id;
}

int32_t CListHandler::AppendRow() {
  if (!recordset_) _com_issue_error(E_INVALIDARG);
  _RecordsetPtr clone = recordset_->Clone(adLockBatchOptimistic);
  int32_t id = 1;
  if (clone->GetRecordCount()) {
    // With the highest Id first, one read gives the next number; an empty list starts at 1. The
    // sort ends with this local clone.
    clone->PutSort(L"Id DESC");
    clone->MoveFirst();
    id = Int(clone->GetFields(), 0) + 1;
  }
  return AddRowAt(id);
}

bool CListHandler::DeleteRow(int32_t id) {
  if (!recordset_) _com_issue_error(E_INVALIDARG);
  _RecordsetPtr clone = recordset_->Clone(adLockBatchOptimistic);
  if (!FindId(clone, id)) return false;
  clone->Delete(adAffectCurrent);
  clone->Update();
  // The last row is gone, so there is nothing to renumber and MoveFirst would fail.
  if (!clone->GetRecordCount()) return true;
  FieldsPtr fields = clone->GetFields();
  for (clone->MoveFirst(); !clone->GetadoEOF(); clone->MoveNext()) {
    const LONG at = Int(fields, 0);
    // Deleting 2 from 1 to 4 turns 3 and 4 into 2 and 3. Unlike in the tree, the Ids of later rows
    // change.
    if (at > id) Put(fields, 0, _variant_t(at - 1));
  }
  return true;
}

_RecordsetPtr CListHandler::GetRecordset() {
  if (!recordset_) _com_issue_error(E_INVALIDARG);
  return recordset_->Clone(adLockBatchOptimistic);
}

_RecordsetPtr CListHandler::GetRecordsetAtRow(int32_t id) {
  _RecordsetPtr clone = GetRecordset();
  // Sorting first makes -1 mean the row with the highest Id, not the one added last.
  clone->PutSort(kRsId);
  return AtRow(clone, id);
}

// Nothing is cached from the rows, so there is nothing to reset. The given recordset must have the
// Id first and then the column fields in table order, because AddRowAt writes by index.
void CListHandler::ReplaceRecordset(_Recordset* recordset) {
  if (!node_ || !recordset_) _com_issue_error(E_INVALIDARG);
  if (!recordset) _com_issue_error(E_POINTER);
  recordset_ = recordset->Clone(adLockBatchOptimistic);
}
