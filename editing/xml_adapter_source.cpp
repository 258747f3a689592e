// Loading a new part's amount table from the host's statement source: the source's rows put in the tree's
// order, each position filled from its row, and every row with no place in the tree said.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "editing/xml_adapter_internal.h"
#include "editing/xml_dialog_adapter.h"
#include "platform/com/variant_util.h"

using namespace esf_binding;

void CEsfXmlDialogAdapter::LoadAmountTreeFromSource(const XmlDef& node) {
  if (!node.m_pTable) return;
  CRecordsetHandler handler(false, node.m_pTable);
  sourceTable_ = &node;
  sourceChoices_.clear();
  ReadSourceRows(*node.m_pTable);
  for (int32_t id : node.m_pTable->m_positions.at(0).m_children)
    if (const XmlDefPozycja* p = FindPozycja(node.m_pTable->m_positions, id)) BuildSourceRows(handler, 1, 0, *p);
  // A row the tree had no place for is said, never dropped without a word.
  std::set<int32_t> placed;
  for (const SourceRow& row : sourceRows_)
    if (row.used && row.def.vt == VT_I4) placed.insert(row.def.lVal);
  for (const SourceRow& row : sourceRows_) {
    if (row.used) continue;
    const XmlDefPozycja* p = row.def.vt == VT_I4 ? FindPozycja(node.m_pTable->m_positions, row.def.lVal) : nullptr;
    const bool kept = p && placed.count(p->m_nId);
    std::string what;
    if (p)
      what =
          "pozycję " + _com_util::ToUtf8(p->m_strElement) +
          (kept || row.repeated ? std::string(" więcej niż raz; ") + (kept ? "zapisano ją raz." : "nie zapisano jej.")
                                : ", której schemat nie dopuszcza w tym miejscu; nie zapisano jej.");
    else if (row.def.vt == VT_I4)
      what = "pozycję o identyfikatorze " + std::to_string(row.def.lVal) +
             ", której nie ma w schemacie elementu; nie zapisano jej.";
    else
      what = "pozycję użytkownika" + (row.title.empty() ? std::string() : " \"" + _com_util::ToUtf8(row.title) + "\"") +
             " tam, gdzie schemat nie dopuszcza pozycji użytkownika; nie zapisano jej.";
    loadProblems_.push_back(
        MakeFieldError("Definicja sprawozdania źródłowego wylicza " + what, node.m_nPageId, node.m_nControlId));
  }
  sourceRows_.clear();
  NoteFilledCells(node, handler.Clone());
  dlg_->SetCtrlRecordset(node.m_nPageId, node.m_nControlId, handler.GetRecordset());
}

void CEsfXmlDialogAdapter::ReadSourceRows(const XmlDefTabela& table) {
  sourceRows_.clear();
  sourceAt_ = 0;
  std::set<std::wstring> present;
  FieldsPtr fields = source_->GetFields();
  for (LONG i = 0; i < fields->GetCount(); ++i)
    present.insert(std::wstring(static_cast<const wchar_t*>(fields->GetItem(i)->GetName())));
  std::vector<SourceRow> rows;
  if (source_->GetRecordCount() != 0) source_->MoveFirst();
  for (; !source_->GetadoEOF() && !source_->GetBOF(); source_->MoveNext()) {
    SourceRow row;
    row.def = source_->GetCollect(kRsIdXmlDef);
    row.level = source_->GetCollect(kRsLevel);
    for (const XmlDefKolumna& c : table.m_columns)
      if (!c.m_strSourceColumn.empty() && present.count(c.m_strSourceColumn))
        row.values[c.m_strSourceColumn] = source_->GetCollect(c.m_strSourceColumn.c_str());
    for (const XmlDefKolumna& c : table.m_columns)
      if (c.m_nType == ESF_COL_TITLE && row.values.count(c.m_strSourceColumn) &&
          row.values[c.m_strSourceColumn].vt == VT_BSTR)
        row.title = row.values[c.m_strSourceColumn].bstrVal;
    rows.push_back(std::move(row));
  }
  // A definition lists its positions in an order of its own: each position, with the user rows it is followed
  // by, goes where the tree puts it (the schema's order), so that none is passed over.
  std::map<int32_t, size_t> order;
  std::function<void(const XmlDefPozycja&)> walk = [&](const XmlDefPozycja& parent) {
    for (int32_t id : parent.m_children) {
      const XmlDefPozycja* p = FindPozycja(table.m_positions, id);
      if (!p || p->m_bUserPosition || !order.emplace(id, order.size()).second) continue;
      walk(*p);
    }
  };
  walk(table.m_positions.at(0));
  std::vector<std::pair<size_t, std::vector<SourceRow>>> blocks;  // by the place of their first row's position
  for (SourceRow& row : rows) {
    if (row.def.vt == VT_I4 || blocks.empty()) {
      const auto at = row.def.vt == VT_I4 ? order.find(row.def.lVal) : order.end();
      // Rows before the first position keep their place; one the tree does not know goes last, unused.
      blocks.emplace_back(row.def.vt != VT_I4 ? 0
                          : at != order.end() ? at->second + 1
                                              : order.size() + 1,
                          std::vector<SourceRow>());
    }
    blocks.back().second.push_back(std::move(row));
  }
  std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // A position named again goes after every other row, to be said: left in place it would stand before the
  // rows of the positions that follow it, and none of them would be filled. The user rows that follow it
  // follow the position where it was first named.
  std::vector<SourceRow> repeated;
  std::map<int32_t, size_t> first;  // position -> its block
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::vector<SourceRow>& block = blocks[i].second;
    const _variant_t& def = block.front().def;
    if (def.vt != VT_I4 || !order.count(def.lVal)) continue;
    const auto named = first.emplace(def.lVal, i);
    if (named.second) continue;
    block.front().repeated = true;
    repeated.push_back(std::move(block.front()));
    std::vector<SourceRow>& into = blocks[named.first->second].second;
    std::move(block.begin() + 1, block.end(), std::back_inserter(into));
    block.clear();
  }
  for (auto& block : blocks)
    for (SourceRow& row : block.second) sourceRows_.push_back(std::move(row));
  for (SourceRow& row : repeated) sourceRows_.push_back(std::move(row));
}

bool CEsfXmlDialogAdapter::SourceEnd() const { return sourceAt_ >= sourceRows_.size(); }

void CEsfXmlDialogAdapter::SkipSourceAlternative(int32_t depth, const XmlDefPozycja& position) {
  const XmlDefPozycja* first = FindPozycja(sourceTable_->m_pTable->m_positions, position.m_nAlternativeOf);
  // Passed over and said: no row of them is lost without a word.
  for (sourceRows_[sourceAt_++].used = true; !SourceEnd(); ++sourceAt_) {
    // The repeats, last of all, are no rows of the alternative's.
    if (VariantToLongOr(sourceRows_[sourceAt_].level, 0) <= depth || sourceRows_[sourceAt_].repeated) break;
    sourceRows_[sourceAt_].used = true;
  }
  loadProblems_.push_back(MakeFieldError("Definicja sprawozdania źródłowego wylicza pozycje " +
                                             _com_util::ToUtf8(first ? first->m_strElement : std::wstring()) + " i " +
                                             _com_util::ToUtf8(position.m_strElement) +
                                             ", a schemat dopuszcza tylko jedną z nich; zapisano " +
                                             _com_util::ToUtf8(first ? first->m_strElement : std::wstring()) + ".",
                                         sourceTable_->m_nPageId, sourceTable_->m_nControlId));
}

void CEsfXmlDialogAdapter::BuildSourceRows(CRecordsetHandler& handler, int32_t depth, int32_t parentId,
                                           const XmlDefPozycja& position) {
  const XmlDefTabela& table = *handler.Table();
  // Of a choice, a new part carries the alternative its source computes (the rows come in the tree's order, so
  // the next row names it), and the first alternative where the source computes none.
  if (!SourceEnd()) {
    const _variant_t& next = sourceRows_[sourceAt_].def;
    const XmlDefPozycja* computed = next.vt == VT_I4 ? FindPozycja(table.m_positions, next.lVal) : nullptr;
    if (position.m_nAlternativeOf && computed != &position) return;
    if (computed && computed->m_nAlternativeOf == position.m_nId) return;
    // The schema takes one alternative: a source that computes two keeps the first.
    if (position.m_nAlternativeOf && sourceChoices_.count(position.m_nAlternativeOf))
      return SkipSourceAlternative(depth, position);
    if (computed == &position)
      sourceChoices_.insert(position.m_nAlternativeOf ? position.m_nAlternativeOf : position.m_nId);
  } else if (position.m_nAlternativeOf) {
    return;
  }
  for (;;) {
    bool matches = false, user = false;
    while (!SourceEnd()) {
      const _variant_t& def = sourceRows_[sourceAt_].def;
      if (def.vt == VT_I4 && def.lVal == position.m_nId) {
        matches = true;
      } else if (def.vt == VT_NULL && position.m_bUserPosition) {
        const _variant_t& level = sourceRows_[sourceAt_].level;
        user = level.vt == VT_I4 && level.lVal == depth;
      } else if (def.vt == VT_NULL) {
        ++sourceAt_;  // a user row where this position has none: said once the tree is built
        continue;
      }
      break;
    }
    if (position.m_bUserPosition && !user) return;
    _RecordsetPtr rows = handler.Clone();
    const int32_t id = handler.AppendPositionRow(rows, parentId, &position, false);
    if (matches || user) {
      FieldsPtr fields = rows->GetFields();
      for (size_t i = 0; i < table.m_columns.size(); ++i) {
        const XmlDefKolumna& c = table.m_columns[i];
        const int field = handler.ColumnField(i);
        if (c.m_strSourceColumn.empty() || field < 0) continue;
        const auto found = sourceRows_[sourceAt_].values.find(c.m_strSourceColumn);
        const _variant_t value = found != sourceRows_[sourceAt_].values.end() ? found->second : _variant_t();
        if ((c.m_nType == ESF_COL_AMOUNT && value.vt == VT_CY) ||
            (c.m_nType == ESF_COL_TITLE && position.m_bUserPosition && value.vt == VT_BSTR))
          fields->GetItem(LONG(field))->PutValue(value);
      }
      rows->Update();
      sourceRows_[sourceAt_++].used = true;
    }
    for (int32_t child : position.m_children)
      if (const XmlDefPozycja* c = FindPozycja(table.m_positions, child)) BuildSourceRows(handler, depth + 1, id, *c);
    if (!position.m_bUserPosition) return;
  }
}
