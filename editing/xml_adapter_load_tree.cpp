// Loading an amount tree from the stored XML: a row for every position the part holds or the schema shows, with
// what was stored noted, so that saving writes back untouched what nobody changed.
#include <cassert>

#include "editing/xml_adapter_internal.h"
#include "editing/xml_dialog_adapter.h"
#include "morfalon/convert_tools.h"
#include "platform/base/text_util.h"
#include "platform/com/variant_util.h"

using namespace esf_binding;

namespace {

// An amount, in złoty or in thousands.
bool IsNumberColumn(const XmlDefKolumna& c) { return c.m_nType == ESF_COL_AMOUNT || c.m_nType == ESF_COL_THOUSANDS; }

// The children of occurrence named by a position's (mapped) element: a dotted name is a child and, below
// its first occurrence, the grandchildren named with the rest; a name whose first step is missing is
// looked up whole.
void FindChildRange(const wptree& occurrence, const std::wstring& name, std::vector<const wptree*>& out) {
  out.clear();
  const size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) {
    if (const wptree* first = FirstChild(occurrence, name.substr(0, dot))) {
      FindChildRange(*first, name.substr(dot + 1), out);
      return;
    }
  }
  Children(occurrence, name, out);
}

}  // namespace

void CEsfXmlDialogAdapter::LoadAmountTree(const XmlDef& node, const std::vector<const wptree*>& range) {
  if (!node.m_pTable) return;
  const XmlDefTabela& table = *node.m_pTable;
  if (range.empty()) {
    if (!tree_.empty()) absentTables_.insert(&node);
    CRecordsetHandler all(true, &table);
    dlg_->SetCtrlRecordset(node.m_nPageId, node.m_nControlId, all.GetRecordset());
    return;
  }
  CRecordsetHandler handler(false, &table);
  // One cursor for the whole build: each row is appended and filled through it.
  _RecordsetPtr rows = handler.Clone();
  std::vector<const wptree*> occurrences;
  for (int32_t id : table.m_positions.at(0).m_children) {
    const XmlDefPozycja* p = FindPozycja(table.m_positions, id);
    if (!p) continue;
    FindChildRange(*range[0], MapElementName(p->m_strElement), occurrences);
    if (occurrences.empty() && AlternativeHeld(table, *p, *range[0])) continue;
    BuildXmlRows(node, handler, rows, 1, 0, *p, occurrences);
  }
  NoteFilledCells(node, rows);
  dlg_->SetCtrlRecordset(node.m_nPageId, node.m_nControlId, handler.GetRecordset());
}

void CEsfXmlDialogAdapter::NoteFilledCells(const XmlDef& node, _Recordset* rows) {
  const auto& columns = node.m_pTable->m_columns;
  std::vector<size_t> required;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].m_bRequired && columns[i].m_bInXml &&
        (IsNumberColumn(columns[i]) || columns[i].m_nType == ESF_COL_VALUE))
      required.push_back(i);
  if (required.empty() || rows->GetRecordCount() == 0) return;
  FieldsPtr fields = rows->GetFields();
  for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
    const int32_t rowId = VariantToLongOr(fields->GetItem(_variant_t(kRsId))->GetValue(), 0);
    for (size_t i : required)
      if (!VariantIsNull(fields->GetItem(_variant_t(columns[i].m_strElement.c_str()))->GetValue()))
        loadedCells_.insert({&node, rowId, int32_t(i)});
  }
}

void CEsfXmlDialogAdapter::BuildXmlRows(const XmlDef& node, CRecordsetHandler& handler, _Recordset* rows, int32_t depth,
                                        int32_t parentId, const XmlDefPozycja& position,
                                        const std::vector<const wptree*>& occurrences) {
  const XmlDefTabela& table = *handler.Table();
  std::vector<const wptree*> below;
  if (occurrences.empty()) {
    // An alternative of a choice is shown where the part holds it, its first alternative elsewhere.
    if (position.m_bUserPosition || position.m_nAlternativeOf) return;
    const int32_t id = handler.AppendPositionRow(rows, parentId, &position, false);
    for (int32_t child : position.m_children)
      if (const XmlDefPozycja* c = FindPozycja(table.m_positions, child))
        BuildXmlRows(node, handler, rows, depth + 1, id, *c, below);
    return;
  }
  FieldsPtr fields = rows->GetFields();
  for (const wptree* occurrence : occurrences) {
    const int32_t id = handler.AppendPositionRow(rows, parentId, &position, true);
    std::vector<std::pair<size_t, std::wstring>> numbers;  // the numbers put, by column, as stored
    for (size_t i = 0; i < table.m_columns.size(); ++i) {
      const XmlDefKolumna& c = table.m_columns[i];
      const int field = handler.ColumnField(i);
      if (c.m_nType == ESF_COL_TAG || field < 0) continue;
      if (c.m_nType == ESF_COL_VALUE) {
        fields->GetItem(LONG(field))->PutValue(_variant_t(occurrence->data()));
        if (position.m_bHasValues && (position.m_nEditableColumns & (1u << i)))
          numbers.emplace_back(i, occurrence->data());
        continue;
      }
      const wptree* at = Walk(*occurrence, MappedSteps(position.m_bNestedValues ? c.m_strPath : c.m_strElement));
      if (IsNumberColumn(c) && c.m_bRequired && (position.m_nEditableColumns & (1u << i)) &&
          (!at || IsBlankText(at->data()))) {
        // Stored without its value (the person cleared it): shown empty and said again at the next save, not
        // the zero a new row starts with.
        fields->GetItem(LONG(field))->PutValue(_variant_t());
        loadedCells_.insert({&node, id, int32_t(i)});
        continue;
      }
      if (!at) continue;
      FieldPtr f = fields->GetItem(LONG(field));
      if (IsNumberColumn(c)) numbers.emplace_back(i, at->data());
      switch (c.m_nType) {
        case ESF_COL_AMOUNT:
          f->PutValue(ConvertTools::CS2V(at->data(), VT_CY));
          break;
        case ESF_COL_TEXT:
          f->PutValue(_variant_t(at->data()));
          break;
        case ESF_COL_FILE: {
          _variant_t bytes;
          const HRESULT hr = DecodeFileContent(at->data(), &bytes);
          if (FAILED(hr)) _com_issue_error(hr);
          if (bytes.vt != VT_EMPTY) f->AppendChunk(bytes);
          break;
        }
        case ESF_COL_THOUSANDS:
          // As stored, a fraction included (an import may hold one): the cell shows what the part holds.
          f->PutValue(ConvertTools::CS2V(at->data(), VT_R8));
          break;
        case ESF_COL_TITLE:
          if (position.m_bUserPosition) {
            std::wstring title;
            for (int32_t d = 1; d < depth; ++d) title += L"   ";
            f->PutValue(_variant_t(title + at->data()));
          }
          break;
        default:
          break;
      }
    }
    rows->Update();
    for (const auto& [i, stored] : numbers) {
      const _variant_t v = fields->GetItem(LONG(handler.ColumnField(i)))->GetValue();
      if (!VariantIsNull(v)) storedNumbers_[{&node, id, int32_t(i)}] = {stored, v};
    }
    for (int32_t child : position.m_children) {
      const XmlDefPozycja* c = FindPozycja(table.m_positions, child);
      if (!c) continue;
      FindChildRange(*occurrence, MapElementName(c->m_strElement), below);
      if (below.empty() && AlternativeHeld(table, *c, *occurrence)) continue;
      BuildXmlRows(node, handler, rows, depth + 1, id, *c, below);
    }
  }
}

bool CEsfXmlDialogAdapter::AlternativeHeld(const XmlDefTabela& table, const XmlDefPozycja& position,
                                           const wptree& parent) {
  for (const XmlDefPozycja& p : table.m_positions)
    if (p.m_nAlternativeOf == position.m_nId && FirstChild(parent, MapElementName(p.m_strElement))) return true;
  return false;
}
