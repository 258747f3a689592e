// Loading: the adapter's data, the prefix map, and filling a page from the XML or from the source.
#include <algorithm>
#include <boost/property_tree/xml_parser.hpp>
#include <cassert>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "editing/xml_adapter_internal.h"
#include "editing/xml_dialog_adapter.h"
#include "framework/objects/error_info.h"
#include "morfalon/convert_tools.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_messages.h"
#include "platform/ado/ado_bound.h"
#include "platform/base/text_util.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/wnd.h"
#include "statement/stored_xml.h"
#include "statement/xml_tree_io.h"

using namespace esf_binding;

namespace {

_variant_t Bool(bool value) { return _variant_t(value); }

// A copy of the rows whose text column is wide enough for every one of the values (a value of the XML
// may be longer than the host's column).
_RecordsetPtr WithRoomFor(_Recordset* rows, const std::wstring& column, const std::vector<std::wstring>& values) {
  size_t longest = 0;
  for (const std::wstring& v : values) longest = std::max(longest, v.size());
  FieldsPtr from = rows->GetFields();
  if (LONG(longest) <= from->GetItem(column.c_str())->GetDefinedSize()) return rows;
  _RecordsetPtr copy = NewFabricatedRecordset();
  FieldsPtr to = copy->GetFields();
  for (LONG i = 0; i < from->GetCount(); ++i) {
    FieldPtr f = from->GetItem(i);
    const bool widened = column == static_cast<const wchar_t*>(f->GetName());
    to->Append(f->GetName(), widened ? adVarWChar : f->GetType(), widened ? LONG(longest) : f->GetDefinedSize(),
               adFldUpdatable | adFldMayBeNull);
  }
  OpenFabricated(copy);
  if (rows->GetRecordCount() > 0) rows->MoveFirst();
  for (; !rows->GetadoEOF(); rows->MoveNext()) {
    copy->AddNew();
    for (LONG i = 0; i < from->GetCount(); ++i) to->GetItem(i)->PutValue(from->GetItem(i)->GetValue());
    copy->Update();
  }
  return copy;
}

}  // namespace

namespace esf_binding {

std::vector<std::wstring> SplitPath(const std::wstring& path) {
  std::vector<std::wstring> steps;
  size_t start = 0;
  for (size_t dot; (dot = path.find(L'.', start)) != std::wstring::npos; start = dot + 1)
    steps.push_back(path.substr(start, dot - start));
  steps.push_back(path.substr(start));
  return steps;
}

const wptree* FirstChild(const wptree& parent, const std::wstring& name) {
  auto it = parent.find(name);
  if (it == parent.not_found()) return nullptr;
  // The by-name index may hold equal names in any order; the first in document order counts.
  for (const auto& child : parent)
    if (child.first == name) return &child.second;
  return nullptr;
}

const wptree* Walk(const wptree& from, const std::vector<std::wstring>& steps, size_t count) {
  const wptree* at = &from;
  for (size_t i = 0; i < count && at; ++i) {
    if (steps[i].empty()) continue;
    at = FirstChild(*at, steps[i]);
  }
  return at;
}

void Children(const wptree& parent, const std::wstring& name, std::vector<const wptree*>& out) {
  if (parent.find(name) == parent.not_found()) return;
  for (const auto& child : parent)
    if (child.first == name) out.push_back(&child.second);
}

std::wstring WithColumn(const std::wstring& sql, const std::wstring& column) {
  std::wstring out = sql;
  const size_t at = out.find(L"%ls");
  if (at != std::wstring::npos) out.replace(at, 3, column);
  return out;
}

_RecordsetPtr OpenDisconnected(_Command* command) {
  _RecordsetPtr rs;
  if (FAILED(rs.CreateInstance(CLSID_AdoRecordset)) || !rs) _com_issue_error(E_POINTER);
  rs->PutCursorLocation(adUseClient);
  rs->Open(_variant_t(static_cast<IDispatch*>(command)), vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdText);
  rs->PutRefActiveConnection(nullptr);
  return rs;
}

_variant_t FirstValue(_Command* command) {
  _RecordsetPtr rs = command->Execute(nullptr, nullptr, adCmdText);
  if (!rs || rs->GetState() != adStateOpen || rs->GetadoEOF()) return _variant_t();
  return rs->GetFields()->GetItem(LONG(0))->GetValue();
}

}  // namespace esf_binding

// ---- the adapter's data ----------------------------------------------------------------------------
CEsfXmlDialogAdapter::CEsfXmlDialogAdapter(const XmlDefTypElementu* type, ISprawozdanieFinElementDlg* dlg,
                                           _Connection* connection)
    : dlg_(dlg), type_(type), connection_(connection) {}

CEsfXmlDialogAdapter::~CEsfXmlDialogAdapter() = default;

void CEsfXmlDialogAdapter::Fail(HRESULT hr, const std::string& text) {
  lastError_ = hr;
  lastErrorText_ = text;
}

bool CEsfXmlDialogAdapter::LoadXml(const std::wstring& xml, const XmlDefPrefiksy& namespaces) {
  namespaces_ = namespaces;
  wptree parsed;
  if (!xml.empty()) {
    // Read as the printout and the export read it: what they refuse is refused here too, also what the parser
    // lets by though no XML holds it (a window would keep it, or store what it stood for).
    std::string why = NotInXml(xml);
    if (!why.empty()) why += std::string(". ") + kNotInXmlAdvice;
    std::wstring text = xml;
    if (!why.empty() || !ParseXmlInPlace(text, parsed, why)) {
      // Rebuilding from an empty tree would overwrite the stored XML with nothing.
      damaged_ = true;
      const std::string part = type_ ? GetPartName(type_->m_nPart) : std::string();
      Fail(ESF_E_ELEMENT_XML_DAMAGED, "Zapisany XML elementu \"" + part + "\" nie jest poprawny: " + why);
      tree_.clear();
      docPrefixes_.clear();
      return false;
    }
  }
  tree_.swap(parsed);
  damaged_ = false;
  mappedSteps_.clear();
  BuildPrefixMap(namespaces_, docPrefixes_, tree_);
  return true;
}

bool CEsfXmlDialogAdapter::LoadStoredXml(_Recordset* element, const XmlDefPrefiksy& namespaces) {
  std::wstring xml;
  const HRESULT hr = ReadStoredXml(element, kStoredXmlColumn, xml);
  if (FAILED(hr)) {
    namespaces_ = namespaces;
    tree_.clear();
    docPrefixes_.clear();
    damaged_ = true;
    const std::string part = type_ ? GetPartName(type_->m_nPart) : std::string();
    Fail(hr, "Zapisany XML elementu \"" + part + "\" jest uszkodzony.");
    return false;
  }
  return LoadXml(xml, namespaces);
}

void CEsfXmlDialogAdapter::SetSourceRecordset(_Recordset* source) { source_ = source; }

std::wstring CEsfXmlDialogAdapter::MapElementName(const std::wstring& name) const {
  if (docPrefixes_.empty() || name.find(L':') == std::wstring::npos) return name;
  return ReplacePrefixes(docPrefixes_, name);
}

const std::vector<std::wstring>& CEsfXmlDialogAdapter::MappedSteps(const std::wstring& name) {
  auto it = mappedSteps_.find(&name);
  if (it == mappedSteps_.end()) it = mappedSteps_.emplace(&name, SplitPath(MapElementName(name))).first;
  return it->second;
}

_ConnectionPtr CEsfXmlDialogAdapter::ReadConnection() {
  _ConnectionPtr read(CRtInstance::GetConnectionSelect().p);
  return read ? read : connection_;
}

bool CEsfXmlDialogAdapter::IsShown(int32_t pageId) {
  // A page its stored values could not be read into shows less than is stored: saved, it keeps what is.
  if (unreadPages_.count(pageId)) return false;
  CWnd* page = dlg_->GetPage(pageId);
  return page && page->GetSafeHwnd();
}

// ---- handlers ------------------------------------------------------------------------------------------
std::unique_ptr<CRecordsetHandler> CEsfXmlDialogAdapter::CreateGridHandler() {
  const XmlDef* node = type_ ? FindGridDef(type_, ESF_PAGE_GRID) : nullptr;
  if (!node || !node->m_pTable) return nullptr;
  try {
    return std::make_unique<CRecordsetHandler>(false, node->m_pTable);
  } catch (const _com_error& e) {
    // The page shows no grid and says why; nothing of it is saved.
    TipMsgBox(HWND(nullptr), "Błąd", _com_util::ToUtf8(ComErrorText(e)).c_str(), MB_ICONHAND);
    return nullptr;
  }
}

std::vector<std::wstring> CEsfXmlDialogAdapter::LongTextColumns(const XmlDef& node) {
  std::vector<std::wstring> columns;
  if (!node.m_pTable) return columns;
  for (const XmlDefKolumna& c : node.m_pTable->m_columns)
    if (c.m_nType == ESF_COL_TEXT && c.m_bInXml)
      if (const SchemaFacts* facts = FactsOf(node, c.m_strElement); facts && facts->repeats)
        columns.push_back(c.m_strElement);
  return columns;
}

std::unique_ptr<CListHandler> CEsfXmlDialogAdapter::CreateListHandler(int32_t pageId) {
  const XmlDef* node = type_ ? FindGridDef(type_, pageId) : nullptr;
  if (!node) return nullptr;
  try {
    return std::make_unique<CListHandler>(node, LongTextColumns(*node));
  } catch (const _com_error& e) {
    // The page shows no list and says why; nothing of it is saved.
    TipMsgBox(HWND(nullptr), "Błąd", _com_util::ToUtf8(ComErrorText(e)).c_str(), MB_ICONHAND);
    return nullptr;
  }
}

_RecordsetPtr CEsfXmlDialogAdapter::CreatePkdRecordset() {
  if (!type_) return nullptr;
  const XmlDef* node = nullptr;
  for (const XmlDef& d : type_->Root()) {
    if (d.m_nPageId == ESF_PAGE_PKD && d.m_nControlId == ESF_CTRL_PKD) {
      node = &d;
      break;
    }
  }
  if (!node || node->m_nSource != ESF_SRC_PKD || node->m_strQuery.empty()) return nullptr;
  return OpenDisconnected(AdoBoundCommand(ReadConnection(), node->m_strQuery + L" WHERE 1 = 0", {}));
}

// ---- loading a page -------------------------------------------------------------------------------------
bool CEsfXmlDialogAdapter::LoadPage(int32_t pageId) {
  if (!dlg_ || !type_ || type_->Root().empty()) return true;
  const std::vector<XmlDef>& defs = type_->Root();
  int32_t maxLevel = 0;
  for (const XmlDef& d : defs) maxLevel = std::max(maxLevel, d.m_nLevel);
  std::vector<std::wstring> names(size_t(maxLevel) + 1);
  std::vector<const wptree*> range;
  [[maybe_unused]] int32_t previous = 0;
  try {
    for (const XmlDef& node : defs) {
      if (node.m_nLevel < 1) continue;
      // The tree is written in pre-order: a node is at most one level below the one before it, so that
      // names[1 .. level-1] already holds its parent's path.
      assert(node.m_nLevel <= previous + 1);
      previous = node.m_nLevel;
      names[size_t(node.m_nLevel)] = MapElementName(node.m_strElement);
      if (node.m_nPageId != pageId) continue;
      if (source_) {
        _variant_t value;
        value.vt = VT_NULL;
        if (!node.m_strHostField.empty()) value = source_->GetCollect(node.m_strHostField.c_str());
        ApplySourceValue(value, node);
        continue;
      }
      range.clear();
      if (!tree_.empty()) {
        // names[1 .. level-1] is the path of the node's parent; names[0] stays empty (the top node).
        const wptree* parent = Walk(tree_, names, size_t(node.m_nLevel));
        if (parent) Children(*parent, names[size_t(node.m_nLevel)], range);
      }
      ApplyXmlValue(node, range);
    }
  } catch (const _com_error& e) {
    Fail(e.Error(), _com_util::ToUtf8(ComErrorText(e)));
    if (!tree_.empty()) unreadPages_.insert(pageId);
    return false;
  }
  return true;
}

bool CEsfXmlDialogAdapter::ControlText(int32_t page, int32_t control, VARTYPE vt, std::wstring& text) {
  const _variant_t v = Owned(dlg_->GetCtrlValue(page, control, vt));
  if (v.vt == VT_ERROR) return false;
  text = ConvertTools::CV2S(v);
  return true;
}

bool CEsfXmlDialogAdapter::Unchanged(const XmlDef& node) {
  if (source_ || tree_.empty()) return false;
  // A date is loaded as the text it was stored in. A dictionary's value is its key, or its text where the
  // dictionary holds no row spelled so.
  VARTYPE vt = node.m_vt == VT_DATE ? VARTYPE(VT_BSTR) : node.m_vt;
  if (node.m_nSource == ESF_SRC_DICT)
    vt = loaded_.count({node.m_nPageId, node.m_nControlId, VT_I4}) ? VARTYPE(VT_I4) : VARTYPE(VT_BSTR);
  if (node.m_nCondControlId) {
    auto on = loaded_.find({node.m_nPageId, node.m_nCondControlId, VT_BOOL});
    std::wstring now;
    if (on == loaded_.end() || !ControlText(node.m_nPageId, node.m_nCondControlId, VT_BOOL, now) || now != on->second)
      return false;
  }
  auto it = loaded_.find({node.m_nPageId, node.m_nControlId, vt});
  std::wstring now;
  return it != loaded_.end() && ControlText(node.m_nPageId, node.m_nControlId, vt, now) && now == it->second;
}

void CEsfXmlDialogAdapter::ApplySourceValue(const _variant_t& value, const XmlDef& node) {
  if (node.m_nCondControlId)
    dlg_->SetCtrlValue(node.m_nPageId, node.m_nCondControlId, Bool(value.vt != VT_NULL).Detach());
  if (ConvertTools::HasDefaultValue(value) && node.m_nSource != ESF_SRC_AMOUNTS) return;
  switch (node.m_nSource) {
    case ESF_SRC_TYPED:
      if (value.vt == node.m_vt) dlg_->SetCtrlValue(node.m_nPageId, node.m_nControlId, _variant_t(value).Detach());
      break;
    case ESF_SRC_LIST:
      if (value.vt == VT_BSTR) ApplyList(node, ConvertTools::CV2S(value));
      break;
    case ESF_SRC_DICT:
      if (value.vt == VT_BSTR) ApplyDictionary(node, ConvertTools::CV2S(value));
      break;
    case ESF_SRC_AMOUNTS:
      LoadAmountTreeFromSource(node);
      break;
    default:
      break;
  }
}

void CEsfXmlDialogAdapter::PutLoaded(int32_t page, int32_t control, const _variant_t& value) {
  // The last value a control takes from the stored XML is what it shows when the page has loaded.
  loaded_[{page, control, value.vt}] = ConvertTools::CV2S(value);
  dlg_->SetCtrlValue(page, control, _variant_t(value).Detach());
}

void CEsfXmlDialogAdapter::ApplyXmlValue(const XmlDef& node, const std::vector<const wptree*>& range) {
  if (node.m_nCondControlId) PutLoaded(node.m_nPageId, node.m_nCondControlId, Bool(!range.empty()));
  if (range.empty() && node.m_nSource != ESF_SRC_AMOUNTS) return;
  switch (node.m_nSource) {
    case ESF_SRC_TYPED:
      // A date is shown in the text it was stored in, so that one no date field could hold (a year before
      // 100, a time zone) is shown all the same, and written back as it is while nobody changes it.
      if (node.m_vt == VT_DATE)
        PutLoaded(node.m_nPageId, node.m_nControlId, _variant_t(range[0]->data()));
      else if (node.m_vt != VT_NULL)
        PutLoaded(node.m_nPageId, node.m_nControlId, ConvertTools::CS2V(range[0]->data(), node.m_vt));
      break;
    case ESF_SRC_LIST:
      ApplyList(node, range[0]->data());
      break;
    case ESF_SRC_DICT:
      if (!range[0]->data().empty()) ApplyDictionary(node, range[0]->data());
      break;
    case ESF_SRC_PKD:
      ApplyPkd(node, range);
      break;
    case ESF_SRC_ITEMS:
      ApplyItems(node, range);
      break;
    case ESF_SRC_AMOUNTS:
      LoadAmountTree(node, range);
      break;
    case ESF_SRC_LONGTEXT:
      if (node.m_vt == VT_BSTR) {
        std::vector<std::wstring> pieces;
        for (const wptree* e : range) pieces.push_back(e->data());
        PutLoaded(node.m_nPageId, node.m_nControlId,
                  _variant_t(JoinLongText(pieces, SchemaMaxLength(FactsOf(node), kLongTextPiece))));
      }
      break;
    default:
      break;
  }
}

void CEsfXmlDialogAdapter::ApplyList(const XmlDef& node, const std::wstring& text) {
  LONG index = 0;
  size_t start = 0;
  while (start <= node.m_strQuery.size()) {
    size_t end = node.m_strQuery.find(L'\n', start);
    if (end == std::wstring::npos) end = node.m_strQuery.size();
    if (end > start) {
      if (node.m_strQuery.compare(start, end - start, text) == 0) {
        dlg_->SetCtrlValue(node.m_nPageId, node.m_nControlId, _variant_t(index).Detach());
        return;
      }
      ++index;
    }
    start = end + 1;
  }
}

void CEsfXmlDialogAdapter::ApplyDictionary(const XmlDef& node, const std::wstring& text) {
  // The columns come from the definition tables; the text is bound.
  const std::wstring sql = WithColumn(node.m_strQuery, node.m_strKeyColumn + L", " + node.m_strDisplayColumn) +
                           L" WHERE " + node.m_strDisplayColumn + L" = ?";
  // Only the row spelled as the text is its key: one the database finds alike in another case is another value.
  _variant_t key;
  _RecordsetPtr rows = OpenDisconnected(AdoBoundCommand(connection_, sql, {_variant_t(text)}));
  for (; !rows->GetadoEOF() && key.vt != VT_I4; rows->MoveNext()) {
    const _variant_t display = rows->GetFields()->GetItem(1L)->GetValue();
    if (display.vt == VT_BSTR && ConvertTools::CV2S(display) == text) key = rows->GetFields()->GetItem(0L)->GetValue();
  }
  // A value the host's dictionary lacks is handed over as text: the page shows it as an entry of its
  // own, and saving writes it back.
  if (source_)
    dlg_->SetCtrlValue(node.m_nPageId, node.m_nControlId, key.vt == VT_I4 ? key.Detach() : _variant_t(text).Detach());
  else
    PutLoaded(node.m_nPageId, node.m_nControlId, key.vt == VT_I4 ? key : _variant_t(text));
}

void CEsfXmlDialogAdapter::ApplyPkd(const XmlDef& node, const std::vector<const wptree*>& range) {
  std::vector<_variant_t> codes;
  std::wstring markers;
  for (const wptree* e : range) {
    if (e->data().empty()) continue;
    codes.push_back(node.m_vt == VT_BSTR ? _variant_t(e->data()) : ConvertTools::CS2V(e->data(), node.m_vt));
    markers += markers.empty() ? L"?" : L", ?";
  }
  if (codes.empty()) return;
  const std::wstring sql = node.m_strQuery + L" WHERE " + node.m_strKeyColumn + L" IN (" + markers + L")";
  _RecordsetPtr rs = OpenDisconnected(AdoBoundCommand(ReadConnection(), sql, codes));
  // A stored code the host's dictionary lacks stays in the list (with no description and an id of its
  // own below zero), so that saving writes it back instead of dropping it.
  std::set<std::wstring> listed;
  for (; !rs->GetadoEOF(); rs->MoveNext())
    listed.insert(ConvertTools::CV2S(rs->GetCollect(node.m_strKeyColumn.c_str())));
  std::vector<std::wstring> unknown;
  for (const _variant_t& code : codes)
    if (std::wstring text = ConvertTools::CV2S(code); listed.insert(text).second) unknown.push_back(std::move(text));
  if (!unknown.empty()) {
    rs = WithRoomFor(rs, node.m_strKeyColumn, unknown);
    LONG id = 0;
    for (const std::wstring& code : unknown) {
      rs->AddNew();
      rs->GetFields()->GetItem(0L)->PutValue(_variant_t(--id));
      rs->PutCollect(node.m_strKeyColumn.c_str(), _variant_t(code.c_str()));
      rs->Update();
    }
  }
  if (rs->GetRecordCount() > 0) {
    rs->MoveFirst();
    dlg_->SetCtrlRecordset(node.m_nPageId, node.m_nControlId, rs);
  }
}

void CEsfXmlDialogAdapter::ApplyItems(const XmlDef& node, const std::vector<const wptree*>& range) {
  if (!node.m_pTable || node.m_pTable->m_columns.empty()) return;
  const std::vector<std::wstring> longTexts = LongTextColumns(node);
  CListHandler list(&node, longTexts);
  const auto& columns = node.m_pTable->m_columns;
  for (const wptree* element : range) {
    const int32_t rowId = list.AppendRow();
    _RecordsetPtr row = list.GetRecordsetAtRow(rowId);
    FieldsPtr fields = row->GetFields();
    auto textAt = [&](const std::wstring& path) {
      const wptree* at = Walk(*element, MappedSteps(path));
      return at ? at->data() : std::wstring();
    };
    for (size_t i = 0; i < columns.size(); ++i) {
      const XmlDefKolumna& c = columns[i];
      if (!c.m_bInXml) continue;
      FieldPtr field = fields->GetItem(_variant_t(c.m_strElement.c_str()));
      switch (c.m_nType) {
        case ESF_COL_AMOUNT:
          field->PutValue(ConvertTools::CS2V(textAt(c.m_strElement), VT_CY));
          break;
        case ESF_COL_TEXT:
          if (std::find(longTexts.begin(), longTexts.end(), c.m_strElement) != longTexts.end()) {
            // Every piece, shown whole as a long-text field shows its pieces; kept to be written back as
            // stored while nobody changes them.
            const std::vector<std::wstring>& steps = MappedSteps(c.m_strElement);
            const wptree* parent = Walk(*element, steps, steps.size() - 1);
            std::vector<const wptree*> pieces;
            if (parent) Children(*parent, steps.back(), pieces);
            std::vector<std::wstring>& stored = storedTexts_[{&node, rowId, int32_t(i)}];
            for (const wptree* piece : pieces) stored.push_back(piece->data());
            field->PutValue(
                _variant_t(JoinLongText(stored, SchemaMaxLength(FactsOf(node, c.m_strElement), kLongTextPiece))));
          } else {
            field->PutValue(_variant_t(textAt(c.m_strElement)));
          }
          break;
        case ESF_COL_FILE: {
          _variant_t bytes;
          const std::wstring stored = textAt(c.m_strElement);
          if (FAILED(DecodeFileContent(stored, &bytes))) {
            // Not Base64: the row shows no content and says so; saving writes the stored text back.
            damagedFiles_[{&node, rowId, int32_t(i)}] = stored;
            loadProblems_.push_back(
                MakeCellError(node.m_nPageId, node.m_nControlId, rowId, int32_t(i), kDamagedFileText));
            break;
          }
          if (bytes.vt != VT_EMPTY) {
            field->AppendChunk(bytes);
            storedFiles_[{&node, rowId, int32_t(i)}] = stored;
          }
          break;
        }
        case ESF_COL_TITLE:
          if (!c.m_strPath.empty()) field->PutValue(_variant_t(textAt(c.m_strPath)));
          break;
        case ESF_COL_VALUE:
          field->PutValue(ConvertTools::CS2V(element->data(), node.m_vt));
          break;
        default:
          field->PutValue(_variant_t());
          break;
      }
    }
    row->Update();
  }
  dlg_->SetCtrlRecordset(node.m_nPageId, node.m_nControlId, list.GetRecordset());
}
