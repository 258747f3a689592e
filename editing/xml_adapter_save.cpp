// Saving: the element's XML rebuilt from the definition, and its validation problems.
#include <algorithm>
#include <boost/property_tree/xml_parser.hpp>
#include <cassert>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <sstream>

#include "editing/xml_adapter_internal.h"
#include "editing/xml_dialog_adapter.h"
#include "framework/objects/error_info.h"
#include "morfalon/convert_tools.h"
#include "platform/ado/ado_bound.h"
#include "platform/base/text_util.h"
#include "platform/com/variant_util.h"

using namespace esf_binding;

namespace {

std::string GetNodeErrorText(const XmlDef& node) {
  if (!node.m_strMessage.empty()) return node.m_strMessage;
  switch (node.m_nSource) {
    case ESF_SRC_TYPED:
    case ESF_SRC_LIST:
    case ESF_SRC_DICT:
    case ESF_SRC_LONGTEXT:
      return "Pole nie może być puste.";
    case ESF_SRC_PKD:
    case ESF_SRC_ITEMS:
    case ESF_SRC_AMOUNTS:
      return "Należy dodać przynajmniej jeden element.";
    default:
      return std::string();
  }
}

std::string GetColumnErrorText(const XmlDefKolumna& column) {
  switch (column.m_nType) {
    case 0:
    case ESF_COL_AMOUNT:
    case ESF_COL_TEXT:
    case ESF_COL_FILE:
    case ESF_COL_THOUSANDS:
    case ESF_COL_TAG:
    case ESF_COL_VALUE:
      return "Pole w kolumnie '" + _com_util::ToUtf8(column.m_strCaption) + "' nie może być puste.";
    case ESF_COL_TITLE:
      return "Tytuł pozycji użytkownika nie może być pusty.";
    default:
      return std::string();
  }
}

bool IsTrue(const VARIANT& v) { return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE; }

// A text cell holds nothing: no text, or one of no characters (blanks are characters).
bool IsEmptyText(const _variant_t& v) { return v.vt != VT_BSTR || SysStringLen(v.bstrVal) == 0; }

// The element at the steps below e, made where missing (each step the first child of its name).
wptree& MakePath(wptree& e, const std::vector<std::wstring>& steps) {
  wptree* at = &e;
  for (const std::wstring& step : steps) {
    wptree* next = nullptr;
    if (at->find(step) != at->not_found()) {
      for (auto& child : *at) {
        if (child.first == step) {
          next = &child.second;
          break;
        }
      }
    }
    at = next ? next : &at->push_back(wptree::value_type(step, wptree()))->second;
  }
  return *at;
}

void AddItem(CEsfXmlDialogAdapter::Items& items, const std::wstring& name, const std::wstring& text) {
  items.emplace_back(name, wptree(text));
}

// Moves the subtree into a new item (the subtree is left empty).
void AddItem(CEsfXmlDialogAdapter::Items& items, const std::wstring& name, wptree& subtree) {
  items.emplace_back(name, wptree());
  items.back().second.swap(subtree);
}

// Moves the subtree under parent as its last child of that name (the subtree is left empty).
void MoveChild(wptree& parent, const std::wstring& name, wptree& subtree) {
  parent.push_back(wptree::value_type(name, wptree()))->second.swap(subtree);
}

// Appends item under target at the steps: the leading steps continue target's last element when it has
// that name, so that the items of one dotted position share their intermediate element.
void AppendAt(wptree& target, const std::vector<std::wstring>& steps, wptree& item) {
  wptree* at = &target;
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    if (!at->empty() && at->back().first == steps[i])
      at = &at->back().second;
    else
      at = &at->push_back(wptree::value_type(steps[i], wptree()))->second;
  }
  MoveChild(*at, steps.back(), item);
}

// Whether a person put anything into the rows: an amount other than zero, a text, a number.
bool HasEnteredValues(const XmlDefTabela& table, _Recordset* rows) {
  if (!rows || rows->GetRecordCount() == 0) return false;
  FieldsPtr fields = rows->GetFields();
  for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
    // A row the person added is an entry of its own; the rows of the definition show their labels.
    if (VariantToLongOr(fields->GetItem(_variant_t(kRsUserPos))->GetValue(), 0) != 0) return true;
    for (const XmlDefKolumna& c : table.m_columns) {
      if (c.m_nType == ESF_COL_TAG || c.m_nType == ESF_COL_TITLE) continue;
      const _variant_t v = fields->GetItem(_variant_t(c.m_strElement.c_str()))->GetValue();
      if ((v.vt == VT_CY && v.cyVal.int64 != 0) || (v.vt == VT_R8 && v.dblVal != 0)) return true;
      if (v.vt != VT_BSTR || SysStringLen(v.bstrVal) == 0) continue;
      // A value cell starts with the zero of its kind.
      wchar_t* end = nullptr;
      const double number = std::wcstod(v.bstrVal, &end);
      if (c.m_nType != ESF_COL_VALUE || number != 0 || (end && *end)) return true;
    }
  }
  return false;
}

// Whether the stored Base64 holds the bytes that encoded (the encoder's own form of a file) does.
bool SameFileContent(const std::wstring& stored, const std::wstring& encoded) {
  if (stored == encoded) return true;
  _variant_t bytes;
  return SUCCEEDED(DecodeFileContent(stored, &bytes)) && EncodeFileContent(bytes) == encoded;
}

}  // namespace

std::string NonXmlCharProblem(std::wstring_view text) {
  uint32_t c = 0;
  if (!FindNonXmlChar(text, c)) return std::string();
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
  return std::string("Tekst zawiera znak ") + code + ", którego nie można zapisać w pliku XML. Usuń go.";
}

bool CEsfXmlDialogAdapter::SaveXml(EsfFieldErrors& errors, std::wstring& text) {
  refusals_.clear();
  lastError_ = S_OK;
  lastErrorText_.clear();
  if (!dlg_ || !type_ || type_->Root().empty()) {
    Fail(E_FAIL, "Brak definicji elementu.");
    return false;
  }
  if (damaged_) {
    Fail(ESF_E_ELEMENT_XML_DAMAGED, "Zapisany XML elementu \"" + GetPartName(type_->m_nPart) +
                                        "\" nie jest poprawny i nie może zostać zastąpiony.");
    return false;
  }
  try {
    Items items;
    // The root writes nothing of its own when every field is empty: its items are the document all the same.
    (void)SaveNode(0, std::wstring(), items, errors);
    wptree out;
    for (auto& item : items) {
      if (!namespaces_.empty()) AddNamespaceDeclarations(item.second, namespaces_, docPrefixes_);
      MoveChild(out, item.first, item.second);
    }
    std::wostringstream stream;
    boost::property_tree::write_xml(stream, out,
                                    boost::property_tree::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
    if (!stream) {
      Fail(E_FAIL, "Nie można zapisać XML elementu.");
      return false;
    }
    text = stream.str();
    // A carriage return the writer leaves as it is would come back from a reader as a line feed: one of its
    // own (a text's &#13;) is written by reference. One before a line feed ends a line (a Base64 line of the
    // module's, an edit's line break) and is left for the reader to take as the line feed it is.
    for (size_t at = text.find(L'\r'); at != std::wstring::npos; at = text.find(L'\r', at + 1))
      if (at + 1 == text.size() || text[at + 1] != L'\n') text.replace(at, 1, L"&#13;");
    return true;
  } catch (const _com_error& e) {
    Fail(e.Error(), _com_util::ToUtf8(ComErrorText(e)));
  } catch (const boost::property_tree::ptree_error& e) {
    Fail(E_FAIL, e.what());
  }
  return false;
}

bool CEsfXmlDialogAdapter::SaveNode(size_t index, const std::wstring& parentPath, Items& items,
                                    EsfFieldErrors& errors) {
  const std::vector<XmlDef>& defs = type_->Root();
  assert(index < defs.size());
  const XmlDef& node = defs[index];
  const std::wstring name = MapElementName(node.m_strElement);
  const std::wstring path = parentPath.empty() ? name : parentPath + L"." + name;
  bool wrote = false, switchedOn = false;
  if (node.m_nPageId) {
    const bool shown = IsShown(node.m_nPageId);
    if (node.m_nCondControlId && shown) {
      _variant_t on = Owned(dlg_->GetCtrlValue(node.m_nPageId, node.m_nCondControlId, VT_BOOL));
      if (!IsTrue(on)) return false;
      switchedOn = true;
    }
    if (node.m_nControlId) {
      refused_ = false;
      const bool plain = node.m_nSource == ESF_SRC_TYPED || node.m_nSource == ESF_SRC_LIST ||
                         node.m_nSource == ESF_SRC_DICT || node.m_nSource == ESF_SRC_LONGTEXT;
      if (!shown || (plain && Unchanged(node)))
        wrote = WriteUnshown(node, name, path, items);
      else
        wrote = WriteByKind(node, name, path, switchedOn, items, errors);
      // A refused value keeps the stored one: the refusal is what is said at the field.
      if (shown && wrote && !refused_) CheckFacets(node, items.begin(), items, errors);
      // A required value left empty where the schema lets the element be absent is reported, but not
      // written as an empty element that the schema would refuse.
      // A table the part is built with (a new part, nothing stored) is written whole whether or not its
      // page was opened: one input, one document.
      const bool built = node.m_nSource == ESF_SRC_AMOUNTS && tree_.empty();
      const SchemaFacts* facts =
          !wrote && node.m_bRequired && !switchedOn && node.m_vt != VT_BOOL && !built ? FactsOf(node) : nullptr;
      if (facts && facts->optional) {
        // (A table that holds nothing entered is simply left out.)
        if (node.m_nSource != ESF_SRC_AMOUNTS)
          errors.push_back(MakeFieldError(GetNodeErrorText(node), node.m_nPageId, node.m_nControlId));
      } else if (!wrote && refused_) {
        // The typed value was refused (and said so); the element stays as it was stored, if it was.
      } else if (!wrote && (switchedOn || node.m_bRequired)) {
        if (node.m_nSource == ESF_SRC_AMOUNTS) {
          if (node.m_pTable) {
            CRecordsetHandler all(true, node.m_pTable);
            wrote = SaveAmountTree(node, all.GetRecordset(), name, items, errors);
          }
        } else {
          const bool alwaysTrue = node.m_nControlId == ESF_CTRL_GOING_CONCERN || node.m_nControlId == ESF_CTRL_THREATS;
          if (node.m_vt == VT_DATE) {
            // A cleared date is no date: a required one keeps the date stored before, an optional one is
            // left out (the default date would be a date nobody typed).
            if (node.m_bRequired && !source_) wrote = WriteUnshown(node, name, path, items);
          } else if (node.m_vt != VT_NULL) {
            AddItem(items, name, alwaysTrue ? L"true" : ConvertTools::CV2S(ConvertTools::VtDefValue(node.m_vt)));
          }
          if (node.m_vt != VT_BOOL)
            errors.push_back(MakeFieldError(GetNodeErrorText(node), node.m_nPageId, node.m_nControlId));
        }
      }
    }
  } else if (node.m_nSource == ESF_SRC_CONST) {
    AddItem(items, name, node.m_strQuery);
    wrote = true;
  }

  Items childItems;
  bool childWrote = false;
  for (size_t j = index + 1; j < defs.size() && defs[j].m_nLevel > node.m_nLevel; ++j) {
    if (defs[j].m_nLevel != node.m_nLevel + 1) continue;
    Items own;
    EsfFieldErrors ownErrors;
    const size_t refusedBefore = refusals_.size();
    const bool w = SaveNode(j, path, own, ownErrors);
    if (!w && !defs[j].m_bRequired) {
      // An optional element left empty reports nothing, but a value typed into it and refused is said.
      errors.insert(errors.end(), refusals_.begin() + ptrdiff_t(refusedBefore), refusals_.end());
      continue;
    }
    childItems.splice(childItems.end(), own);
    errors.insert(errors.end(), ownErrors.begin(), ownErrors.end());
    childWrote = childWrote || w;
  }
  CheckDateRange(index, childItems, errors);
  if ((node.m_bRequired || switchedOn || wrote || childWrote) && !childItems.empty()) {
    if (items.empty()) items.emplace_back(name, wptree());
    wptree& first = items.front().second;
    for (auto& item : childItems) MoveChild(first, item.first, item.second);
  }
  return wrote || childWrote || switchedOn;
}

bool CEsfXmlDialogAdapter::WriteByKind(const XmlDef& node, const std::wstring& name, const std::wstring& path,
                                       bool switchedOn, Items& items, EsfFieldErrors& errors) {
  refused_ = false;
  switch (node.m_nSource) {
    case ESF_SRC_TYPED:
    case ESF_SRC_LIST: {
      if (node.m_vt == VT_DATE) {
        // Only an empty date edit is empty: 1899-12-30, the zero of dates, is a date typed (and checked). The
        // years a date field of a definable object refuses are refused here too: one rule for every date. A
        // date its element must hold, emptied (or left empty where its element is switched on), is refused:
        // storing the element without it, or with the date it held before, is not what the window shows.
        const TypedValue date =
            ReadTypedVariant(Owned(dlg_->GetCtrlValue(node.m_nPageId, node.m_nControlId, VT_BSTR)),
                             TypedRule::Of(TypedKind::Date).FromYear(100).Required(node.m_bRequired));
        if (!date.Taken()) return Refuse(node, name, path, date.why, items, errors);
        if (date.empty) return false;
        AddItem(items, name, date.XmlText());
        return true;
      }
      _variant_t v = Owned(dlg_->GetCtrlValue(node.m_nPageId, node.m_nControlId, node.m_vt));
      if (v.vt == VT_ERROR)  // a text that is no value of the type
        return Refuse(node, name, path, "Niepoprawna wartość.", items, errors);
      if (v.vt == VT_BSTR && v.bstrVal) {
        if (std::string why = NonXmlCharProblem(v.bstrVal); !why.empty())
          return Refuse(node, name, path, why, items, errors);
        if (const SchemaFacts* facts = FactsOf(node))
          if (std::string why = CheckAsciiDigits(*facts, v.bstrVal); !why.empty())
            return Refuse(node, name, path, why, items, errors);
      }
      const bool always = node.m_nControlId == ESF_CTRL_GOING_CONCERN || node.m_nControlId == ESF_CTRL_THREATS;
      // The element states that no threats exist: the opposite of the check box.
      if (node.m_nControlId == ESF_CTRL_THREATS) v = _variant_t(!IsTrue(v));
      // Blanks are a text's content, as in a cell: what was typed is what the part holds and shows again.
      const bool empty =
          v.vt == VT_BSTR ? !v.bstrVal || SysStringLen(v.bstrVal) == 0 : ConvertTools::HasDefaultValue(v);
      if (empty && !always) return false;
      AddItem(items, name, ConvertTools::CV2S(v));
      return true;
    }
    case ESF_SRC_DICT:
      return WriteDictionary(node, name, items);
    case ESF_SRC_PKD:
      return WritePkd(node, name, items, errors);
    case ESF_SRC_ITEMS:
      return WriteItems(node, name, items, errors);
    case ESF_SRC_AMOUNTS: {
      _RecordsetPtr rows;
      rows.Attach(dlg_->GetCtrlRecordset(node.m_nPageId, node.m_nControlId));
      bool present = false;
      const size_t before = errors.size();
      const bool wrote = SaveAmountTree(node, rows, name, items, errors, &present);
      if (present && absentTables_.count(&node) && !HasEnteredValues(*node.m_pTable, rows)) present = false;
      // A table that holds no value (shown only because its page was opened) is not written where it
      // may be left out; one that is all the part holds (beside the elements that only contain it) is the
      // part, and stays with what it must hold.
      const bool part = std::all_of(type_->Root().begin(), type_->Root().end(),
                                    [&](const XmlDef& d) { return &d == &node || !d.m_nControlId; });
      const SchemaFacts* facts = wrote && !present && node.m_bRequired && !tree_.empty() ? FactsOf(node) : nullptr;
      if (wrote && !present && !switchedOn && !part && (!node.m_bRequired || (facts && facts->optional))) {
        items.pop_back();
        errors.resize(before);
        return false;
      }
      return wrote;
    }
    case ESF_SRC_LONGTEXT:
      return WriteLongText(node, name, path, items, errors);
    default:
      return false;
  }
}

bool CEsfXmlDialogAdapter::Refuse(const XmlDef& node, const std::wstring& name, const std::wstring& path,
                                  const std::string& why, Items& items, EsfFieldErrors& errors) {
  // Said at the field, and the element kept as it was stored.
  refused_ = true;
  errors.push_back(MakeFieldError(why, node.m_nPageId, node.m_nControlId));
  refusals_.push_back(errors.back());
  return !source_ && WriteUnshown(node, name, path, items);
}

bool CEsfXmlDialogAdapter::WriteUnshown(const XmlDef& node, const std::wstring& name, const std::wstring& path,
                                        Items& items) {
  if (source_) {
    if (node.m_strHostField.empty()) return false;
    AddItem(items, name, ConvertTools::CV2S(source_->GetCollect(node.m_strHostField.c_str())));
    return true;
  }
  if (tree_.empty()) return false;
  std::vector<std::wstring> steps = SplitPath(path);
  steps.pop_back();
  const wptree* parent = Walk(tree_, steps);
  if (!parent) return false;
  std::vector<const wptree*> found;
  Children(*parent, name, found);
  for (const wptree* e : found) items.emplace_back(name, *e);
  return !found.empty();
}

bool CEsfXmlDialogAdapter::WriteDictionary(const XmlDef& node, const std::wstring& name, Items& items) {
  _variant_t key = Owned(dlg_->GetCtrlValue(node.m_nPageId, node.m_nControlId, VT_I4));
  if (key.vt != VT_I4) return false;
  // The columns come from the definition tables; the key is bound.
  const std::wstring sql =
      WithColumn(node.m_strQuery, node.m_strDisplayColumn) + L" WHERE " + node.m_strKeyColumn + L" = ?";
  _variant_t text = FirstValue(AdoBoundCommand(ReadConnection(), sql, {key}));
  // An entry the dictionary lacks (a stored value kept by the page) is written as the page shows it.
  if (text.vt != VT_BSTR || SysStringLen(text.bstrVal) == 0)
    text = Owned(dlg_->GetCtrlValue(node.m_nPageId, node.m_nControlId, VT_BSTR));
  if (text.vt != VT_BSTR || SysStringLen(text.bstrVal) == 0) return false;
  AddItem(items, name, ConvertTools::CV2S(text));
  return true;
}

bool CEsfXmlDialogAdapter::WritePkd(const XmlDef& node, const std::wstring& name, Items& items,
                                    EsfFieldErrors& errors) {
  _RecordsetPtr rs;
  rs.Attach(dlg_->GetCtrlRecordset(node.m_nPageId, node.m_nControlId));
  if (!rs || rs->GetRecordCount() == 0) return false;
  const size_t before = items.size();
  // The host's dictionary may hold codes the schema's list lacks (older or newer classifications): each is
  // named at the field, and written as the list shows it, so that nothing chosen is lost.
  const SchemaFacts* facts = FactsOf(node);
  std::string outside;
  size_t outsideCount = 0;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    const _variant_t code = rs->GetCollect(node.m_strKeyColumn.c_str());
    if (code.vt != VT_BSTR) {
      items.resize(before);
      return false;
    }
    const std::wstring text = ConvertTools::CV2S(code);
    if (facts && !CheckSchemaFacets(*facts, text).empty()) {
      outside += (outside.empty() ? "\"" : ", \"") + _com_util::ToUtf8(text) + "\"";
      ++outsideCount;
    }
    AddItem(items, name, text);
  }
  if (outsideCount)
    errors.push_back(MakeFieldError((outsideCount == 1 ? "Kod PKD spoza listy kodów dozwolonych przez schemat: "
                                                       : "Kody PKD spoza listy kodów dozwolonych przez schemat: ") +
                                        outside + ".",
                                    node.m_nPageId, node.m_nControlId));
  return items.size() > before;
}

bool CEsfXmlDialogAdapter::WriteItems(const XmlDef& node, const std::wstring& name, Items& items,
                                      EsfFieldErrors& errors) {
  if (!node.m_pTable || node.m_pTable->m_columns.empty()) return false;
  _RecordsetPtr rs;
  rs.Attach(dlg_->GetCtrlRecordset(node.m_nPageId, node.m_nControlId));
  if (!rs || rs->GetRecordCount() == 0) return false;
  const auto& columns = node.m_pTable->m_columns;
  const std::vector<std::wstring> longTexts = LongTextColumns(node);
  bool added = false;
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    FieldsPtr fields = rs->GetFields();
    wptree element;
    bool any = false;
    for (size_t i = 0; i < columns.size(); ++i) {
      const XmlDefKolumna& c = columns[i];
      if (c.m_nType == ESF_COL_TAG || !c.m_bInXml) continue;
      const _variant_t v = fields->GetItem(_variant_t(c.m_strElement.c_str()))->GetValue();
      bool present = false;
      switch (c.m_nType) {
        case ESF_COL_TEXT:
          if (std::find(longTexts.begin(), longTexts.end(), c.m_strElement) != longTexts.end()) {
            present = WriteLongCell(node, fields, i, element, errors);
            break;
          }
          // Blanks are a text's content (a description of one space is a description); what the schema
          // does with them is the schema's.
          present = !IsEmptyText(v);
          if (present || c.m_bRequired) MakePath(element, MappedSteps(c.m_strElement)).data() = ConvertTools::CV2S(v);
          if (present) CheckCellFacets(FactsOf(node, c.m_strElement), ConvertTools::CV2S(v), node, fields, i, errors);
          break;
        case ESF_COL_AMOUNT:
          present = WriteItemValue(node, fields, i, TypedRule::Amount(2, 14), v, element, errors);
          break;
        case ESF_COL_FILE: {
          std::wstring base64 = EncodeFileContent(v);
          const int32_t rowId = VariantToLongOr(fields->GetItem(_variant_t(kRsId))->GetValue(), 0);
          auto stored = storedFiles_.find({&node, rowId, int32_t(i)});
          if (stored != storedFiles_.end() && !base64.empty() && SameFileContent(stored->second, base64))
            base64 = stored->second;
          auto damaged = damagedFiles_.find({&node, rowId, int32_t(i)});
          if (base64.empty() && damaged != damagedFiles_.end()) {
            base64 = damaged->second;
            errors.push_back(MakeCellError(node.m_nPageId, node.m_nControlId, rowId, int32_t(i), kDamagedFileText));
          }
          present = !base64.empty();
          if (present || c.m_bRequired) MakePath(element, MappedSteps(c.m_strElement)).data() = base64;
          break;
        }
        case ESF_COL_TITLE:
          if (c.m_strPath.empty()) break;
          present = !IsEmptyText(v);
          if (present || c.m_bRequired) MakePath(element, MappedSteps(c.m_strPath)).data() = ConvertTools::CV2S(v);
          if (present) CheckCellFacets(FactsOf(node, c.m_strPath), ConvertTools::CV2S(v), node, fields, i, errors);
          break;
        case ESF_COL_VALUE:
          if (v.vt == VT_BSTR) present = WriteItemValue(node, fields, i, ValueRule(node.m_vt), v, element, errors);
          break;
        default:
          break;
      }
      if (!present && c.m_bRequired && (c.m_nType == ESF_COL_TEXT || c.m_nType == ESF_COL_TITLE))
        errors.push_back(MakeCellError(node.m_nPageId, node.m_nControlId,
                                       VariantToLongOr(fields->GetItem(_variant_t(kRsId))->GetValue(), 0), int32_t(i),
                                       GetColumnErrorText(c)));
      any = any || present;
    }
    if (!any) continue;
    AddItem(items, name, element);
    added = true;
  }
  return added;
}

bool CEsfXmlDialogAdapter::WriteItemValue(const XmlDef& node, Fields* fields, size_t column, const TypedRule& rule,
                                          const _variant_t& v, wptree& element, EsfFieldErrors& errors) {
  const XmlDefKolumna& c = node.m_pTable->m_columns[column];
  const TypedValue value = ReadTypedVariant(v, rule);
  if (!value.Taken()) {
    const EsfFieldError refusal =
        MakeCellError(node.m_nPageId, node.m_nControlId,
                      VariantToLongOr(fields->GetItem(_variant_t(kRsId))->GetValue(), 0), int32_t(column), value.why);
    errors.push_back(refusal);
    refusals_.push_back(refusal);
    return false;
  }
  // An amount of zero is no entry, as an empty one is not; a text of blanks neither, written as it is where
  // the column must be.
  const bool present = rule.kind == TypedKind::Text
                           ? !IsBlankText(value.text)
                           : !value.empty && !(rule.kind == TypedKind::Amount && !value.number);
  if (!present && !c.m_bRequired) return false;
  wptree& at = c.m_nType == ESF_COL_VALUE ? element : MakePath(element, MappedSteps(c.m_strElement));
  at.data() = value.XmlText();
  return present;
}

bool CEsfXmlDialogAdapter::WriteLongCell(const XmlDef& node, Fields* fields, size_t column, wptree& element,
                                         EsfFieldErrors& errors) {
  const XmlDefKolumna& c = node.m_pTable->m_columns[column];
  const _variant_t v = fields->GetItem(_variant_t(c.m_strElement.c_str()))->GetValue();
  const std::wstring text = v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
  if (text.empty()) return false;
  const int32_t rowId = VariantToLongOr(fields->GetItem(_variant_t(kRsId))->GetValue(), 0);
  // The pieces it was stored in stay as long as they are shown unchanged.
  auto stored = storedTexts_.find({&node, rowId, int32_t(column)});
  const SchemaFacts* facts = FactsOf(node, c.m_strElement);
  const std::vector<std::wstring> pieces =
      CutLongText(text, SchemaMaxLength(facts, kLongTextPiece),
                  stored != storedTexts_.end() ? stored->second : std::vector<std::wstring>());
  const std::vector<std::wstring>& steps = MappedSteps(c.m_strElement);
  wptree& parent = MakePath(element, std::vector<std::wstring>(steps.begin(), steps.end() - 1));
  for (const std::wstring& piece : pieces) {
    parent.push_back(wptree::value_type(steps.back(), wptree(piece)));
    CheckCellFacets(facts, piece, node, fields, column, errors);
  }
  return !pieces.empty();
}

bool CEsfXmlDialogAdapter::WriteLongText(const XmlDef& node, const std::wstring& name, const std::wstring& path,
                                         Items& items, EsfFieldErrors& errors) {
  _variant_t v = Owned(dlg_->GetCtrlValue(node.m_nPageId, node.m_nControlId, node.m_vt));
  if (v.vt != VT_BSTR || SysStringLen(v.bstrVal) == 0) return false;
  if (std::string why = NonXmlCharProblem(v.bstrVal); !why.empty()) return Refuse(node, name, path, why, items, errors);
  // The pieces it was stored in that the text still holds stay as they were.
  std::vector<std::wstring> stored;
  Items old;
  if (!source_ && WriteUnshown(node, name, path, old))
    for (const auto& item : old) stored.push_back(item.second.data());
  const size_t before = items.size();
  for (const std::wstring& piece :
       CutLongText(ConvertTools::CV2S(v), SchemaMaxLength(FactsOf(node), kLongTextPiece), stored))
    AddItem(items, name, piece);
  return items.size() > before;
}

const SchemaFacts* CEsfXmlDialogAdapter::FactsOf(const XmlDef& node, const std::wstring& below) {
  if (!definition_ || !type_) return nullptr;
  const std::vector<XmlDef>& defs = type_->Root();
  // The node's path: the nearest node before it at each lower level.
  std::wstring path = node.m_strElement;
  int32_t level = node.m_nLevel;
  for (size_t i = size_t(&node - defs.data()); i-- > 0 && level > 1;)
    if (defs[i].m_nLevel == level - 1) {
      path = defs[i].m_strElement + L"." + path;
      level = defs[i].m_nLevel;
    }
  if (!below.empty()) path += L"." + below;
  return FindSchemaFacts(*definition_, path);
}

void CEsfXmlDialogAdapter::CheckCellFacets(const SchemaFacts* facts, const std::wstring& text, const XmlDef& node,
                                           Fields* fields, size_t column, EsfFieldErrors& errors) {
  const std::string problem = facts ? CheckSchemaFacets(*facts, text) : std::string();
  if (problem.empty()) return;
  errors.push_back(MakeCellError(node.m_nPageId, node.m_nControlId,
                                 VariantToLongOr(fields->GetItem(_variant_t(kRsId))->GetValue(), 0), int32_t(column),
                                 problem));
}

void CEsfXmlDialogAdapter::CheckFacets(const XmlDef& node, Items::const_iterator first, const Items& items,
                                       EsfFieldErrors& errors) {
  if (node.m_nSource != ESF_SRC_TYPED && node.m_nSource != ESF_SRC_LIST && node.m_nSource != ESF_SRC_DICT &&
      node.m_nSource != ESF_SRC_LONGTEXT)
    return;
  const SchemaFacts* facts = FactsOf(node);
  if (!facts) return;
  for (auto it = first; it != items.end(); ++it) {
    const std::string problem = CheckSchemaFacets(*facts, it->second.data());
    if (problem.empty()) continue;
    errors.push_back(MakeFieldError(problem, node.m_nPageId, node.m_nControlId));
    return;  // one message per field
  }
}

void CEsfXmlDialogAdapter::CheckDateRange(size_t index, const Items& childItems, EsfFieldErrors& errors) {
  const std::vector<XmlDef>& defs = type_->Root();
  const XmlDef *from = nullptr, *to = nullptr;
  for (size_t j = index + 1; j < defs.size() && defs[j].m_nLevel > defs[index].m_nLevel; ++j) {
    const XmlDef& d = defs[j];
    if (d.m_nLevel != defs[index].m_nLevel + 1 || d.m_vt != VT_DATE || d.m_nSource != ESF_SRC_TYPED) continue;
    const std::wstring& e = d.m_strElement;
    const std::wstring local = e.substr(e.find(L':') == std::wstring::npos ? 0 : e.find(L':') + 1);
    if (local == L"DataOd") from = &d;
    if (local == L"DataDo") to = &d;
  }
  if (!from || !to || !to->m_nPageId || !IsShown(to->m_nPageId)) return;
  // One message per field: a date already refused or out of range says so first.
  for (const EsfFieldError& e : errors)
    for (const XmlDef* d : {from, to})
      if (e.m_nPage == d->m_nPageId && e.m_nControl == d->m_nControlId) return;
  auto textOf = [&](const XmlDef& d) {
    const std::wstring name = MapElementName(d.m_strElement);
    for (const auto& item : childItems)
      if (item.first == name) return item.second.data();
    return std::wstring();
  };
  const std::wstring start = textOf(*from), end = textOf(*to);
  // Dates of the schema's form (YYYY-MM-DD) compare as text.
  if (start.empty() || end.empty() || !(end < start)) return;
  // A range stored so is kept as it was stored, and said again. One that a date typed makes end before it
  // starts is refused at the date typed (the end when both were), and nothing of the window is stored.
  const bool fromTyped = from->m_nPageId && IsShown(from->m_nPageId) && !Unchanged(*from);
  const bool toTyped = IsShown(to->m_nPageId) && !Unchanged(*to);
  const bool atStart = fromTyped && !toTyped;
  const XmlDef& said = atStart ? *from : *to;
  errors.push_back(MakeFieldError(
      atStart ? "Data początkowa nie może być późniejsza niż data końcowa (" + _com_util::ToUtf8(end) + ")."
              : "Data końcowa nie może być wcześniejsza niż data początkowa (" + _com_util::ToUtf8(start) + ").",
      said.m_nPageId, said.m_nControlId));
  if (fromTyped || toTyped) refusals_.push_back(errors.back());
}

// ---- amount trees -----------------------------------------------------------------------------------
bool CEsfXmlDialogAdapter::SaveAmountTree(const XmlDef& node, _Recordset* rows, const std::wstring& name, Items& items,
                                          EsfFieldErrors& errors, bool* present) {
  if (!rows || !node.m_pTable) return false;
  const XmlDefTabela& table = *node.m_pTable;
  wptree element;
  EsfFieldErrors own;
  const bool any = rows->GetRecordCount() > 0;
  bool values = false;
  if (any) {
    rows->MoveFirst();
    amountNode_ = &node;
    amountPath_.clear();
    values = SaveAmountChildren(table, 1, table.m_positions.at(0), rows, element, own);
    amountNode_ = nullptr;
  }
  if (present) *present = values;
  for (EsfFieldError& e : own) {
    e.m_nPage = node.m_nPageId;
    e.m_nControl = node.m_nControlId;
  }
  errors.insert(errors.end(), own.begin(), own.end());
  AddItem(items, name, element);
  return any;
}

bool CEsfXmlDialogAdapter::SaveAmountChildren(const XmlDefTabela& table, int32_t depth, const XmlDefPozycja& parent,
                                              _Recordset* rows, wptree& target, EsfFieldErrors& errors) {
  bool any = false;
  for (int32_t id : parent.m_children) {
    const XmlDefPozycja* p = FindPozycja(table.m_positions, id);
    if (!p) continue;
    Items own;
    // The position's element below the table's, for what the schemas say of its values.
    const std::wstring parentPath = amountPath_;
    amountPath_ = parentPath.empty() ? p->m_strElement : parentPath + L"." + p->m_strElement;
    const bool wrote = SaveAmountRow(table, *p, depth, rows, own, errors);
    amountPath_ = parentPath;
    if (wrote || p->m_bMandatory) {
      const std::vector<std::wstring>& steps = MappedSteps(p->m_strElement);
      for (auto& item : own) AppendAt(target, steps, item.second);
    }
    any = any || wrote;
  }
  return any;
}

bool CEsfXmlDialogAdapter::SaveAmountRow(const XmlDefTabela& table, const XmlDefPozycja& position, int32_t depth,
                                         _Recordset* rows, Items& items, EsfFieldErrors& errors) {
  FieldsPtr fields = rows->GetFields();
  const auto& columns = table.m_columns;
  bool wroteAny = false;
  while (!rows->GetadoEOF()) {
    const _variant_t def = fields->GetItem(_variant_t(kRsIdXmlDef))->GetValue();
    const _variant_t level = fields->GetItem(_variant_t(kRsLevel))->GetValue();
    if (!(def.vt == VT_I4 && def.lVal == position.m_nId && level.vt == VT_I4 && level.lVal == depth)) break;
    const LONG rowId = VariantToLongOr(fields->GetItem(_variant_t(kRsId))->GetValue(), 0);
    wptree element;
    bool present = false;
    if (position.m_bHasValues) {
      for (size_t i = 0; i < columns.size(); ++i) {
        const XmlDefKolumna& c = columns[i];
        if (!c.m_bInXml || c.m_nType == ESF_COL_TAG || !(position.m_nEditableColumns & (1u << i))) continue;
        if (c.m_nType == ESF_COL_TITLE && (!position.m_bUserPosition || c.m_strPath.empty())) continue;
        const _variant_t v = fields->GetItem(_variant_t(c.m_strElement.c_str()))->GetValue();
        const bool null = VariantIsNull(v);
        const bool blank =
            null || (v.vt == VT_BSTR && IsBlankText(std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal))));
        if (blank && c.m_bRequired && amountNode_ && loadedCells_.count({amountNode_, int32_t(rowId), int32_t(i)})) {
          // Cleared by the person (emptied, blanks, "clear the cell"): said at the cell, no zero written.
          errors.push_back(MakeCellError(0, 0, rowId, int32_t(i), GetColumnErrorText(c)));
          continue;
        }
        std::wstring text;
        bool has = false;  // a value of the column's kind was there
        std::string why;
        // A number nobody changed is written in the text it was stored in ("0", not "0.00"; a fraction an
        // import took in thousands): the document keeps what was filed, and a copy signed elsewhere still
        // matches it. One typed over is written as typed.
        const auto stored =
            amountNode_ ? storedNumbers_.find({amountNode_, int32_t(rowId), int32_t(i)}) : storedNumbers_.end();
        if (stored != storedNumbers_.end() && stored->second.second == v) {
          text = stored->second.first;
          has = true;
        } else if (!CellText(c, position, v, text, has, &why)) {
          continue;
        }
        if (!why.empty()) {
          // A value its cell cannot hold is refused there, and the window's save with it.
          errors.push_back(MakeCellError(0, 0, rowId, int32_t(i), why));
          if (amountNode_)
            refusals_.push_back(
                MakeCellError(amountNode_->m_nPageId, amountNode_->m_nControlId, rowId, int32_t(i), why));
          continue;
        }
        // A user position's name is shown indented by its level: the name is what follows the indent.
        if (c.m_nType == ESF_COL_TITLE)
          for (int32_t d = 1; d < depth && text.compare(0, 3, L"   ") == 0; ++d) text.erase(0, 3);
        const bool isPresent = has && !text.empty();
        if (isPresent || (c.m_bRequired && (null || has))) {
          if (c.m_nType == ESF_COL_VALUE)
            element.data() = text;
          else
            MakePath(element, MappedSteps(position.m_bNestedValues ? c.m_strPath : c.m_strElement)).data() = text;
        }
        if (!isPresent && c.m_bRequired && (c.m_nType == ESF_COL_TEXT || c.m_nType == ESF_COL_TITLE))
          errors.push_back(MakeCellError(0, 0, rowId, int32_t(i), GetColumnErrorText(c)));
        // A text's length and form are said at its cell, as a field's are.
        if (isPresent && amountNode_ && (c.m_nType == ESF_COL_TEXT || c.m_nType == ESF_COL_TITLE)) {
          const std::wstring& sub = position.m_bNestedValues ? c.m_strPath : c.m_strElement;
          const SchemaFacts* facts = FactsOf(*amountNode_, amountPath_.empty() ? sub : amountPath_ + L"." + sub);
          if (const std::string problem = facts ? CheckSchemaFacets(*facts, text) : std::string(); !problem.empty())
            errors.push_back(MakeCellError(0, 0, rowId, int32_t(i), problem));
        }
        present = present || isPresent;
      }
    }
    rows->MoveNext();
    const bool below = SaveAmountChildren(table, depth + 1, position, rows, element, errors);
    if (present || below || (position.m_bMandatory && items.empty())) AddItem(items, std::wstring(), element);
    wroteAny = wroteAny || present || below;
  }
  return wroteAny;
}
