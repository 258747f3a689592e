#include "printing/printout_data.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "framework/objects/error_info.h"
#include "platform/com/comdef.h"
#include "statement/long_text.h"
#include "statement/xml_tree_io.h"

namespace {

// ---- text recordsets ----

typedef std::optional<std::wstring> Text;  // nullopt: Null

struct TextColumn {
  std::wstring name;
  DataTypeEnum type;
  LONG size;
};

// A length-limited field grows to the longest of its values: the printout never shortens a text.
void Widen(std::vector<TextColumn>& columns, const std::vector<Text>& row) {
  for (size_t i = 0; i < columns.size() && i < row.size(); ++i)
    if (columns[i].type == adVarChar && row[i] && LONG(row[i]->size()) > columns[i].size)
      columns[i].size = LONG(row[i]->size());
}

_variant_t ValueOf(const Text& text) {
  if (text) return _variant_t(text->c_str());
  _variant_t null;
  null.vt = VT_NULL;
  return null;
}

// Takes each row of a printout's data in turn.
typedef std::function<void(const std::vector<Text>&)> RowSink;

// Appends the columns, opens the recordset without source or connection and adds the rows, which
// each(sink) gives to sink in order. each is called twice, to widen the columns and to write the rows, so
// that a part's rows are made one at a time and never held all at once beside the recordset.
template <class Each>
void WriteRows(_Recordset* rs, std::vector<TextColumn> columns, const Each& each) {
  each(RowSink([&](const std::vector<Text>& row) { Widen(columns, row); }));
  FieldsPtr fields = rs->GetFields();
  for (const TextColumn& c : columns) fields->Append(c.name.c_str(), c.type, c.size, adFldIsNullable);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, adOptionUnspecified);
  each(RowSink([&](const std::vector<Text>& row) {
    rs->AddNew();
    for (size_t i = 0; i < row.size(); ++i) rs->PutCollect(_variant_t(LONG(i)), ValueOf(row[i]));
    rs->Update();
  }));
}

// A node's text as the printout shows it: a long text the parse left in the part's text is decoded only
// here, so that one the printout does not show (an attachment's content) never is.
std::wstring Shown(const std::wstring& data, const LargeTexts* large) {
  if (const std::string_view* text = large ? LargeText(data, *large) : nullptr) return _com_util::FromUtf8(*text);
  return data;
}

// The two trees a printout reads a part from: the property tree, and the compact one of a part of many rows.
template <class F>
void EachChild(const wptree& node, F&& f) {
  for (const auto& [name, child] : node) f(name, child);
}
template <class F>
void EachChild(const PrintXml::Node& node, F&& f) {
  node.ForEachChild(f);
}
bool HasText(const wptree& node) { return !node.data().empty(); }
bool HasText(const PrintXml::Node& node) { return node.HasText(); }
bool HasElements(const wptree& node) {
  for (const auto& child : node)
    if (!IsAttributeNode(child.first)) return true;
  return false;
}
bool HasElements(const PrintXml::Node& node) { return node.HasElements(); }
std::wstring TextOf(const wptree& node, const LargeTexts* large) { return Shown(node.data(), large); }
std::wstring TextOf(const PrintXml::Node& node, const LargeTexts*) { return node.Data(); }

// ---- positions ----

// The names of the definitions as the document writes them.
struct Names {
  explicit Names(const XmlPrefixMap& prefixes) : map(prefixes) {}
  std::wstring operator()(const wchar_t* name) const { return ReplacePrefixes(map, name); }
  const XmlPrefixMap& map;
};

// The list's records by translated element name; the first record of a name wins.
class PositionIndex {
 public:
  PositionIndex(const XmlPrefixMap& prefixes, const std::vector<PrintPositionDef>& positions) {
    for (const PrintPositionDef& p : positions) index_.emplace(ReplacePrefixes(prefixes, p.m_strElement), &p);
  }
  const PrintPositionDef* Find(const std::wstring& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::wstring, const PrintPositionDef*> index_;
};

const std::wstring& ChildText(const wptree& node, const std::wstring& name, bool* found = nullptr) {
  static const std::wstring none;
  auto it = node.find(name);
  if (found) *found = it != node.not_found();
  return it == node.not_found() ? none : it->second.data();
}

struct PositionWalk {
  PositionWalk(const XmlPrefixMap& prefixes, const std::vector<PrintPositionDef>& positions, int offset)
      : index(prefixes, positions),
        nazwa(Names(prefixes)(L"dtsf:NazwaPozycji")),
        kwoty(Names(prefixes)(L"dtsf:KwotyPozycji")),
        kwotaA(Names(prefixes)(L"dtsf:KwotaA")),
        kwotaB(Names(prefixes)(L"dtsf:KwotaB")),
        kwotaB1(Names(prefixes)(L"dtsf:KwotaB1")),
        offset(offset) {}

  PositionIndex index;
  std::wstring nazwa, kwoty, kwotaA, kwotaB, kwotaB1;
  int offset;
  RowSink emit;

  // Nazwa, KwotaA, KwotaB, KwotaB1 of one position; amounts that are absent stay empty texts.
  void AddRow(const PrintPositionDef& def, const wptree& child, size_t level) {
    std::wstring name = def.m_strLabel;
    const wptree* amounts = &child;
    if (def.m_bUserPosition) {
      // A user position without its name still prints, with an empty name.
      name = ChildText(child, nazwa);
      auto own = child.find(kwoty);
      if (own != child.not_found()) amounts = &own->second;
    }
    std::vector<Text> row{IndentName(name, int(level) - offset - 1), std::wstring(), std::wstring(), std::wstring()};
    for (const auto& [n, v] : *amounts) {
      if (n == kwotaA)
        row[1] = v.data();
      else if (n == kwotaB)
        row[2] = v.data();
      else if (n == kwotaB1)
        row[3] = v.data();
    }
    emit(row);
  }

  void Walk(const wptree& node, PrintWalkState& state) {
    if (state.Depth() > kPrintMaxDepth) return;
    for (const auto& [name, child] : node) {
      state.Push(name);
      if (const PrintPositionDef* def = index.Find(name)) AddRow(*def, child, state.Depth());
      // Elements the list does not hold are walked through: positions nested in them still print.
      Walk(child, state);
      state.Pop();
    }
  }
};

// ---- income tax ----

enum TaxField { kName, kRB, kRBA, kRBB, kRBC, kRP, kRPA, kRPB, kRPC, kArt, kUst, kPkt, kLit, kTaxFields };

struct TaxWalk {
  TaxWalk(const XmlPrefixMap& prefixes, const std::vector<PrintPositionDef>& positions, const LargeTexts* large)
      : index(prefixes, positions), large(large) {
    const Names t(prefixes);
    kwota = t(L"dtsf:Kwota");
    kwoty = t(L"dtsf:Kwoty");
    rb = t(L"dtsf:RB");
    user = t(L"dtsf:PozycjaUzytkownika");
    sub = t(L"dtsf:Podpozycja");
    kwotaA = t(L"dtsf:KwotaA");
    kwotaB = t(L"dtsf:KwotaB");
    kwotaC = t(L"dtsf:KwotaC");
    leaves = {{rb, kRB},
              {t(L"dtsf:RP"), kRP},
              {t(L"dtsf:Art"), kArt},
              {t(L"dtsf:Ust"), kUst},
              {t(L"dtsf:Pkt"), kPkt},
              {t(L"dtsf:Lit"), kLit},
              {t(L"dtsf:NazwaPozycji"), kName}};
  }

  PositionIndex index;
  const LargeTexts* large;
  std::wstring kwota, kwoty, rb, user, sub, kwotaA, kwotaB, kwotaC;
  std::map<std::wstring, TaxField> leaves;
  RowSink emit;

  // Whether a child's amounts are its own row's, not the row of the position holding it: a user position,
  // a sub-position, or an element the list prints as a row of its own ("Pozostale"), but "Kwota", which
  // holds the position's own amount.
  bool OwnRow(const std::wstring& name) const {
    return name == user || name == sub || (name != kwota && index.Find(name));
  }

  // A position's row gathers its subtree but what the elements printed as rows of their own hold.
  template <class Node>
  void Fill(const Node& node, const std::wstring& name, PrintWalkState& state, std::vector<std::wstring>& row) {
    if (state.Depth() > kPrintMaxDepth) return;
    if (!HasElements(node) && HasText(node)) {
      auto leaf = leaves.find(name);
      if (leaf != leaves.end()) {
        row[leaf->second] = TextOf(node, large);
      } else if (name == kwotaA || name == kwotaB || name == kwotaC) {
        const bool current = state.IndexOf(rb) >= 0;
        const int part = name == kwotaA ? 0 : name == kwotaB ? 1 : 2;
        row[(current ? kRBA : kRPA) + part] = TextOf(node, large);
      }
    }
    EachChild(node, [&](const std::wstring& childName, const Node& child) {
      state.Push(childName);
      if (!OwnRow(childName)) Fill(child, childName, state, row);
      state.Pop();
    });
  }

  template <class Node>
  void Walk(const Node& node, PrintWalkState& state) {
    if (state.Depth() > kPrintMaxDepth) return;
    EachChild(node, [&](const std::wstring& name, const Node& child) {
      const PrintPositionDef* def = index.Find(name);
      // Amount elements found again inside a position's amounts give no rows of their own.
      if (def && state.IndexOf(kwoty) < 0) {
        const size_t depth = state.Depth();
        std::vector<std::wstring> texts(kTaxFields);
        texts[kName] = def->m_strLabel;
        state.Push(name);
        Fill(child, name, state, texts);
        state.Pop();
        std::vector<Text> row(kTaxFields);
        row[kName] = IndentName(texts[kName], int(depth) - 1);
        for (int f = kRB; f < kTaxFields; ++f)
          if (!texts[f].empty()) row[f] = std::move(texts[f]);
        emit(row);
      }
      state.Push(name);
      Walk(child, state);
      state.Pop();
    });
  }
};

// ---- introduction ----

// Places an entry of an introduction tree on the walk's path: one step, after going back up to the
// entry's parent.
void PlaceEntry(PrintWalkState& state, int32_t level, const std::wstring& name) {
  assert(level >= 1);
  if (level <= int32_t(state.Depth()))
    for (size_t pops = state.Depth() - size_t(level) + 1; pops > 0; --pops) state.Pop();
  state.Push(state.Depth() == 0 ? name : L"." + name);
}

// The values of the entries that count for typeBits, by print field, in the order written; a later
// entry of the same field overwrites an earlier one.
std::vector<std::pair<std::wstring, Text>> IntroductionValues(const XmlPrefixMap& prefixes, const wptree& root,
                                                              const std::vector<PrintFieldDef>& tree,
                                                              uint8_t typeBits) {
  std::vector<std::pair<std::wstring, Text>> values;
  PrintWalkState state;
  for (const PrintFieldDef& entry : tree) {
    // An entry of another type leaves the path as it was, so that the entries after it find theirs.
    if (!(entry.m_nTypeMask & typeBits)) continue;
    const std::wstring name = ReplacePrefixes(prefixes, entry.m_strElement);
    PlaceEntry(state, entry.m_nLevel, name);
    if (entry.m_strPrintField.empty()) continue;
    Text value;
    if (!entry.m_bRepeat) {
      _variant_t found;
      if (SUCCEEDED(GetValueAtPath(state.JoinedPath(), root, VT_BSTR, &found)) && found.vt == VT_BSTR)
        value = std::wstring(found.bstrVal, SysStringLen(found.bstrVal));
    } else {
      // All occurrences below the parent, joined: the codes by ", ", the pieces of a long text as one text.
      const std::wstring step = state.Depth() == 1 ? name : L"." + name;
      if (state.Depth() != 0) state.Pop();
      std::vector<std::wstring> texts;
      // Texts are kept as texts: a conversion to VT_BSTR cannot fail, and a missing path collects none.
      (void)CollectValuesByName(name, root, state.JoinedPath(), VT_BSTR, texts);
      state.Push(step);
      if (entry.m_strElement == L"dtsf:KodPKD") {
        for (const std::wstring& t : texts) value = value ? *value + L", " + t : t;
      } else if (!texts.empty()) {
        value = JoinLongText(texts);
      }
    }
    values.emplace_back(entry.m_strPrintField, std::move(value));
  }
  return values;
}

// Notes what the printout leaves out: for the person, once per entry, and in the log with the call that
// failed and its reason.
void LeaveOut(PrintLeftOut& leftOut, const std::wstring& what, const std::string& call, const _com_error& e) {
  if (std::find(leftOut.begin(), leftOut.end(), what) == leftOut.end()) leftOut.push_back(what);
  std::fprintf(stderr, "printout leaves out %s: %s: %s\n", _com_util::ToUtf8(what).c_str(), call.c_str(),
               _com_util::ToUtf8(ComErrorText(e)).c_str());
}

// Appends the columns one by one (one that cannot be appended is left out) and opens the recordset.
void DefineColumns(_Recordset* rs, std::vector<TextColumn> columns, const std::vector<std::vector<Text>>& rows,
                   PrintLeftOut& leftOut) {
  for (const std::vector<Text>& row : rows) Widen(columns, row);
  FieldsPtr fields = rs->GetFields();
  for (const TextColumn& c : columns) {
    try {
      fields->Append(c.name.c_str(), c.type, c.size, adFldIsNullable);
    } catch (const _com_error& e) {
      // The printout shows the rest, and says what it lacks.
      LeaveOut(leftOut, L"pole " + c.name, "Fields::Append(" + _com_util::ToUtf8(c.name) + ")", e);
    }
  }
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, adOptionUnspecified);
}

// One row of the values by field name; a value that cannot be written is left out, the rest are written.
void AddValuesRow(_Recordset* rs, const std::vector<std::pair<std::wstring, Text>>& values, PrintLeftOut& leftOut) {
  rs->AddNew();
  for (const auto& [field, value] : values) {
    try {
      rs->PutCollect(_variant_t(field.c_str()), ValueOf(value));
    } catch (const _com_error& e) {
      // The row keeps the others, and the printout says what it lacks.
      LeaveOut(leftOut, L"pole " + field, "Recordset::PutCollect(" + _com_util::ToUtf8(field) + ")", e);
    }
  }
  rs->Update();
}

// The values laid out by the columns, for widening them.
std::vector<Text> RowOf(const std::vector<TextColumn>& columns,
                        const std::vector<std::pair<std::wstring, Text>>& values) {
  std::vector<Text> row(columns.size());
  for (const auto& [field, value] : values)
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].name == field) row[i] = value;
  return row;
}

}  // namespace

_RecordsetPtr NewPrintRecordset() {
  _RecordsetPtr rs;
  AdoCheck(rs.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
  rs->PutCursorLocation(adUseClient);
  return rs;
}

const wptree* PrintNodeAtPath(const wptree& tree, const std::wstring& path) {
  auto found = tree.get_child_optional(wptree::path_type(path, L'.'));
  return found ? &*found : nullptr;
}

int PrintWalkState::IndexOf(const std::wstring& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return int(i);
  return -1;
}

std::wstring PrintWalkState::JoinedPath() const {
  std::wstring path;
  for (const std::wstring& n : names_) path += n;
  return path;
}

std::wstring IndentName(const std::wstring& name, int n) {
  if (n <= 0) return name;
  return std::wstring(size_t(n) + 1, L' ') + name;
}

void BuildPositionsRecordset(const wptree& node, _Recordset* recordset, const XmlPrefixMap& prefixes,
                             const std::vector<PrintPositionDef>& positions, int indentOffset) {
  PositionWalk walk(prefixes, positions, indentOffset);
  WriteRows(
      recordset,
      {{L"Nazwa", adVarChar, 128}, {L"KwotaA", adVarChar, 64}, {L"KwotaB", adVarChar, 64}, {L"KwotaB1", adVarChar, 64}},
      [&](RowSink sink) {
        walk.emit = std::move(sink);
        PrintWalkState state;
        walk.Walk(node, state);
      });
}

namespace {

template <class Node>
void TaxPositions(const Node& node, _Recordset* recordset, const XmlPrefixMap& prefixes,
                  const std::vector<PrintPositionDef>& positions, const LargeTexts* large) {
  TaxWalk walk(prefixes, positions, large);
  WriteRows(recordset,
            {{L"NazwaPola", adVarChar, 2048},
             {L"RokBiezacy", adVarChar, 128},
             {L"RBKwotaA", adVarChar, 128},
             {L"RBKwotaB", adVarChar, 128},
             {L"RBKwotaC", adVarChar, 128},
             {L"RokPoprzedni", adVarChar, 128},
             {L"RPKwotaA", adVarChar, 128},
             {L"RPKwotaB", adVarChar, 128},
             {L"RPKwotaC", adVarChar, 128},
             {L"Artykul", adVarChar, 254},
             {L"Ustep", adVarChar, 254},
             {L"Punkt", adVarChar, 254},
             {L"Litera", adVarChar, 254}},
            [&](RowSink sink) {
              walk.emit = std::move(sink);
              PrintWalkState state;
              walk.Walk(node, state);
            });
}

template <class Node>
void Descriptions(_Recordset* recordset, const Node& node, const XmlPrefixMap& prefixes,
                  const std::wstring& itemElement, const LargeTexts* large) {
  const Names t(prefixes);
  const std::wstring item = ReplacePrefixes(prefixes, itemElement), opis = t(L"dtsf:Opis"), plik = t(L"dtsf:Plik"),
                     nazwa = t(L"dtsf:Nazwa");
  WriteRows(recordset, {{L"Opis", adVarChar, 3500}, {L"Plik", adVarChar, 3500}}, [&](const RowSink& emit) {
    EachChild(node, [&](const std::wstring& name, const Node& child) {
      if (name != item) return;
      std::vector<Text> row(2);
      EachChild(child, [&](const std::wstring& n, const Node& v) {
        if (n == opis) {
          row[0] = TextOf(v, large);
        } else if (n == plik) {
          EachChild(v, [&](const std::wstring& m, const Node& file) {
            if (m == nazwa) row[1] = TextOf(file, large);
          });
        }
      });
      emit(row);
    });
  });
}

}  // namespace

void BuildTaxPositionsRecordset(const wptree& node, _Recordset* recordset, const XmlPrefixMap& prefixes,
                                const std::vector<PrintPositionDef>& positions, const LargeTexts* large) {
  TaxPositions(node, recordset, prefixes, positions, large);
}

void BuildTaxPositionsRecordset(const PrintXml::Node& node, _Recordset* recordset, const XmlPrefixMap& prefixes,
                                const std::vector<PrintPositionDef>& positions) {
  TaxPositions(node, recordset, prefixes, positions, nullptr);
}

void BuildDescriptionsRecordset(_Recordset* recordset, const wptree& node, const XmlPrefixMap& prefixes,
                                const std::wstring& itemElement, const LargeTexts* large) {
  Descriptions(recordset, node, prefixes, itemElement, large);
}

void BuildDescriptionsRecordset(_Recordset* recordset, const PrintXml::Node& node, const XmlPrefixMap& prefixes,
                                const std::wstring& itemElement) {
  Descriptions(recordset, node, prefixes, itemElement, nullptr);
}

void BuildIntroductionRecordset(const XmlPrefixMap& prefixes, _RecordsetPtr& slot, const wptree& root,
                                const std::vector<PrintFieldDef>& tree, uint8_t typeBits, PrintLeftOut& leftOut) {
  try {
    slot = nullptr;
    _RecordsetPtr rs = NewPrintRecordset();
    slot = rs;
    std::vector<TextColumn> columns;
    for (const auto& [name, length] : GetPrintFieldLengthMap())
      if (!name.empty()) columns.push_back({name, length > 5000 ? adLongVarChar : adVarChar, length});
    const auto values = IntroductionValues(prefixes, root, tree, typeBits);
    DefineColumns(rs, columns, {RowOf(columns, values)}, leftOut);
    AddValuesRow(rs, values, leftOut);
  } catch (const _com_error& e) {
    // The recordset keeps what was written; the printout shows it and says it is not whole.
    LeaveOut(leftOut, L"dane wprowadzenia", "introduction recordset", e);
  }
}

void BuildUserItemsRecordset(const wptree& root, _RecordsetPtr& slot, const XmlPrefixMap& prefixes,
                             const std::vector<PrintFieldDef>& tree, PrintLeftOut& leftOut) {
  try {
    slot = nullptr;
    _RecordsetPtr rs = NewPrintRecordset();
    slot = rs;
    // The path of the items' parent, and the item element: the first entry with the item flag.
    PrintWalkState state;
    std::wstring item;
    size_t itemAt = tree.size();
    for (size_t i = 0; i < tree.size(); ++i) {
      if (tree[i].m_bItem) {
        item = ReplacePrefixes(prefixes, tree[i].m_strElement);
        itemAt = i;
        break;
      }
      PlaceEntry(state, tree[i].m_nLevel, ReplacePrefixes(prefixes, tree[i].m_strElement));
    }
    std::vector<TextColumn> columns;
    for (const PrintFieldDef& entry : tree)
      if (!entry.m_strPrintField.empty()) columns.push_back({entry.m_strPrintField, adVarChar, 3500});
    // The entries below the item, with the item's children at level 1.
    const size_t skip = state.Depth() + 1;
    std::vector<PrintFieldDef> inside;
    if (itemAt < tree.size() && tree.size() > skip)
      for (size_t i = skip; i < tree.size(); ++i) {
        inside.push_back(tree[i]);
        inside.back().m_nLevel -= int32_t(skip);
      }
    std::vector<std::vector<std::pair<std::wstring, Text>>> items;
    const wptree* parent = itemAt < tree.size() ? PrintNodeAtPath(root, state.JoinedPath()) : nullptr;
    if (parent)
      for (const auto& [name, child] : *parent)
        if (name == item) items.push_back(IntroductionValues(prefixes, child, inside, kPrintAllTypes));
    std::vector<std::vector<Text>> rows;
    for (const auto& values : items) rows.push_back(RowOf(columns, values));
    DefineColumns(rs, columns, rows, leftOut);
    for (size_t i = 0; i < items.size(); ++i) {
      try {
        AddValuesRow(rs, items[i], leftOut);
      } catch (const _com_error& e) {
        // This item's row ends here; the next item follows, and the printout says what it lacks.
        LeaveOut(leftOut, L"pozycję " + std::to_wstring(i + 1), "user item " + std::to_string(i + 1) + " row", e);
      }
    }
  } catch (const _com_error& e) {
    // The recordset keeps what was written; the printout shows the rest without it and says so.
    LeaveOut(leftOut, L"pozycje dodatkowe", "user items recordset", e);
  }
}

std::wstring PrintLeftOutText(const PrintLeftOut& leftOut) {
  if (leftOut.empty()) return {};
  std::wstring text = L"Wydruk nie zawiera wszystkich danych, pominięto: ";
  for (size_t i = 0; i < leftOut.size(); ++i) text += (i ? L", " : L"") + leftOut[i];
  return text + L".";
}
