// Fixtures of the e-statement document tests: a header row and element rows as disconnected in-memory
// recordsets with the columns of es_SprawozdanieFinNaglowek and es_SprawozdanieFinElement, sample files,
// and a comparison of XML trees by namespace instead of by prefix.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/property_tree/xml_parser.hpp>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/base/clock.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "statement/xml_helpers.h"
#include "tests/clock_pin.h"

namespace esfxmltest {

inline std::string DataPath(const std::string& name) {
  return std::string(ESF_TEST_DATA) + "/statement_xml_data/" + name;
}

// Bytes come back exactly as stored, with no line-end translation. A path that cannot be opened
// gives an empty string and no error, so a wrong sample name shows up only in the checks that
// follow.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream closes on return, so the bytes are there for the next
// reader.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::wstring W(const std::string& s) { return _com_util::FromUtf8(s); }
inline std::string N(const std::wstring& s) { return _com_util::ToUtf8(s); }

// The search resumes after the inserted text, so to may contain from: putting a signature before
// "</tns:JednostkaInna>" with that tag repeated in to ends after one pass. from must not be empty,
// since an empty text is found at every position.
inline void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t i = 0; (i = s.find(from, i)) != std::string::npos; i += to.size()) s.replace(i, from.size(), to);
}

constexpr LONG kNullable = adFldIsNullable | adFldMayBeNull | adFldUpdatable;

// Text columns take up to 250 characters; the other types pass -1 as their size. The set comes
// back open and without rows.
inline _RecordsetPtr NewRecordset(const std::vector<std::pair<const wchar_t*, DataTypeEnum>>& columns) {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
  FieldsPtr fields = rs->GetFields();
  for (const auto& c : columns) fields->Append(c.first, c.second, c.second == adVarWChar ? 250 : -1, kNullable);
  // ADO takes new fields only while the recordset is closed, so Open comes after the last Append.
  // No source or connection is passed, which keeps the set in memory.
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  return rs;
}

// The header's current row as a new header leaves it (no kind, version or parts yet).
inline _RecordsetPtr NewHeader() {
  _RecordsetPtr rs = NewRecordset({{L"sfn_Id", adInteger},
                                   {L"sfn_Typ", adInteger},
                                   {L"sfn_Wariant", adInteger},
                                   {L"sfn_WersjaTechniczna", adInteger},
                                   {L"sfn_WersjaSchemy", adVarWChar},
                                   {L"sfn_Nazwa", adVarWChar},
                                   {L"sfn_IdRoku", adInteger},
                                   {L"sfn_OkresOd", adDate},
                                   {L"sfn_OkresDo", adDate},
                                   {L"sfn_DataZatwierdzenia", adDate},
                                   {L"sfn_Zatwierdzony", adBoolean},
                                   {L"sfn_Wyeksportowany", adBoolean},
                                   {L"sfn_Importowany", adBoolean},
                                   {L"sfn_WybraneRodzaje", adInteger},
                                   {L"sfn_MiejsceSkladania", adInteger}});
  // Every column gets a value below except sfn_DataZatwierdzenia, which a new header does not have
  // yet. The row stays current after Update, so callers can go on setting columns.
  rs->AddNew();
  rs->PutCollect(L"sfn_Id", _variant_t(-1));
  for (const wchar_t* c : {L"sfn_Typ", L"sfn_Wariant", L"sfn_WersjaTechniczna", L"sfn_IdRoku", L"sfn_WybraneRodzaje",
                           L"sfn_MiejsceSkladania"})
    rs->PutCollect(c, _variant_t(0));
  rs->PutCollect(L"sfn_WersjaSchemy", _variant_t(L""));
  rs->PutCollect(L"sfn_Nazwa", _variant_t(L""));
  // DATE is a plain double, so VT_DATE has to be named or the variant would carry an ordinary
  // number.
  rs->PutCollect(L"sfn_OkresOd", _variant_t(EsfDate(2020, 1, 1), VT_DATE));
  rs->PutCollect(L"sfn_OkresDo", _variant_t(EsfDate(2020, 12, 31), VT_DATE));
  for (const wchar_t* c : {L"sfn_Zatwierdzony", L"sfn_Wyeksportowany", L"sfn_Importowany"})
    rs->PutCollect(c, _variant_t(false));
  rs->Update();
  return rs;
}

// A Jednostka inna header of the version, with the chosen parts.
inline _RecordsetPtr InnaHeader(int version, long parts) {
  _RecordsetPtr rs = NewHeader();
  rs->PutCollect(L"sfn_Typ", _variant_t(1));
  rs->PutCollect(L"sfn_Wariant", _variant_t(1));
  rs->PutCollect(L"sfn_WersjaTechniczna", _variant_t(version));
  // Version 1 gives "1-0E"; any other number gives "1-2".
  rs->PutCollect(L"sfn_WersjaSchemy", _variant_t(version == 1 ? L"1-0E" : L"1-2"));
  rs->PutCollect(L"sfn_Nazwa", _variant_t(L"Sprawozdanie 2020"));
  // One bit for each part number: parts 0, 1, 2 and 5 give 1 + 2 + 4 + 32 = 0x27.
  rs->PutCollect(L"sfn_WybraneRodzaje", _variant_t(int(parts)));
  rs->PutCollect(L"sfn_DataZatwierdzenia", _variant_t(EsfDate(2021, 3, 31), VT_DATE));
  rs->Update();
  return rs;
}

inline _RecordsetPtr NewElements() {
  return NewRecordset({{L"sfe_Id", adInteger},
                       {L"sfe_IdNaglowka", adInteger},
                       {L"sfe_IdWersja", adInteger},
                       {L"sfe_Rodzaj", adInteger},
                       {L"sfe_Zatwierdzony", adBoolean},
                       {L"sfe_IdSprawozdania", adInteger},
                       {L"sfe_XML", adLongVarBinary}});
}

// Appends an element row holding xml in the stored form (nothing stored for an empty text).
inline void AddElement(_Recordset* rs, int typeIndex, int part, const std::wstring& xml) {
  // sfe_Id, sfe_IdNaglowka and sfe_IdSprawozdania are left unset.
  rs->AddNew();
  rs->PutCollect(L"sfe_IdWersja", _variant_t(typeIndex));
  rs->PutCollect(L"sfe_Rodzaj", _variant_t(part));
  rs->PutCollect(L"sfe_Zatwierdzony", _variant_t(false));
  if (!xml.empty()) {
    EXPECT_EQ(S_OK, WriteStoredXml(rs, kStoredXmlColumn, xml));
  }
  rs->Update();
}

// Reads the current row, as the accessors below do, so the caller moves to the wanted row first.
inline std::wstring StoredText(_Recordset* rs) {
  std::wstring text;
  EXPECT_EQ(S_OK, ReadStoredXml(rs, kStoredXmlColumn, text));
  return text;
}

inline _variant_t Value(_Recordset* rs, const wchar_t* column) { return rs->GetCollect(column); }
inline long Long(_Recordset* rs, const wchar_t* column) { return long(Value(rs, column)); }
inline bool Bool(_Recordset* rs, const wchar_t* column) { return bool(Value(rs, column)); }
// A value that is not a date, null included, gives -1, which is a day in 1899 and so matches no
// date the tests expect.
inline DATE Date(_Recordset* rs, const wchar_t* column) {
  _variant_t v = Value(rs, column);
  return v.vt == VT_DATE ? v.date : -1;
}
// Null gets a text of its own so that a check can tell it from an empty string.
inline std::wstring Text(_Recordset* rs, const wchar_t* column) {
  _variant_t v = Value(rs, column);
  return v.vt == VT_NULL ? L"<NULL>" : std::wstring(_bstr_t(v));
}

// Every field of every row, as text: what "nothing changed" is checked against.
inline std::vector<std::wstring> Snapshot(_Recordset* rs) {
  // The values form one flat list without row breaks, which is why Target::Snap adds the row count
  // of the elements. An empty set returns early, before a bookmark or MoveFirst would need a row.
  std::vector<std::wstring> out;
  if (rs->GetRecordCount() == 0) return out;
  // The walk below moves the current row; the bookmark puts the caller back where it was.
  const _variant_t mark = rs->GetBookmark();
  FieldsPtr fields = rs->GetFields();
  for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
    for (LONG i = 0; i < fields->GetCount(); ++i) {
      _variant_t v = fields->GetItem(_variant_t(int(i)))->GetValue();
      // Binary columns are compared by their decoded text, not by the stored bytes.
      if (v.vt == (VT_ARRAY | VT_UI1)) {
        std::wstring text;
        const BYTE* data = nullptr;
        size_t size = 0;
        (void)ReadByteArrayVariant(&v, &data, &size);
        (void)DecodeStoredXml(data, size, text);
        out.push_back(text);
      } else {
        out.push_back(v.vt == VT_NULL ? L"<NULL>" : v.vt == VT_EMPTY ? L"<EMPTY>" : std::wstring(_bstr_t(v)));
      }
    }
  }
  rs->PutBookmark(mark);
  return out;
}

// The result is a nameless node whose child is the root element, so callers reach the root through
// begin()->second. Comments are dropped, but blanks between elements stay in the data. Malformed
// text throws.
inline wptree Parse(const std::wstring& xml) {
  std::wistringstream in(xml);
  wptree tree;
  boost::property_tree::read_xml(in, tree, boost::property_tree::xml_parser::no_comments);
  return tree;
}

// A tree written with every element and prefixed attribute named by its namespace ("{uri}local") and
// without namespace declarations, so that two documents compare equal whatever prefixes they use.
inline void Canonical(const wptree& element, std::map<std::wstring, std::wstring> scope, std::wstring& out,
                      int depth = 0) {
  // The name of element has already been written by the caller one level up; this call adds its
  // attributes, its text and then its children. scope is a copy, so what is declared here reaches
  // descendants but not siblings.
  auto attrs = element.find(L"<xmlattr>");
  if (attrs != element.not_found()) {
    // All declarations are gathered before any name is resolved, because an attribute may use a
    // prefix declared after it in the same tag.
    for (const auto& a : attrs->second) {
      if (a.first == L"xmlns") scope[L""] = a.second.data();
      if (a.first.rfind(L"xmlns:", 0) == 0) scope[a.first.substr(6)] = a.second.data();
    }
  }
  // An attribute without a prefix belongs to no namespace, so it keeps its bare name even under a
  // default namespace. With x bound to "urn:dodatek", x:uwaga becomes {urn:dodatek}uwaga; with x
  // unbound it becomes {?x}uwaga instead of failing.
  auto resolve = [&scope](const std::wstring& name, bool attribute) {
    const size_t colon = name.find(L':');
    if (colon == std::wstring::npos && attribute) return name;
    const std::wstring prefix = colon == std::wstring::npos ? L"" : name.substr(0, colon);
    const std::wstring local = colon == std::wstring::npos ? name : name.substr(colon + 1);
    return L"{" + (scope.count(prefix) ? scope.at(prefix) : L"?" + prefix) + L"}" + local;
  };
  if (attrs != element.not_found()) {
    // Attributes are written in file order, so the same attributes in another order do not compare
    // equal.
    for (const auto& a : attrs->second) {
      if (a.first == L"xmlns" || a.first.rfind(L"xmlns:", 0) == 0) continue;
      out += std::wstring(depth, L' ') + L"@" + resolve(a.first, true) + L"=" + a.second.data() + L"\n";
    }
  }
  // Blanks between child elements are layout, not content.
  bool children = false;
  // property_tree keeps attributes under the key <xmlattr>. No element name can start with "<", so
  // an element that has only attributes counts as childless.
  for (const auto& child : element) children = children || child.first[0] != L'<';
  const bool blank = element.data().find_first_not_of(L" \t\r\n") == std::wstring::npos;
  // A blank text in a childless element is content and is written; text that is not blank is
  // written even beside child elements.
  if (!element.data().empty() && !(children && blank))
    out += std::wstring(depth, L' ') + L"'" + element.data() + L"'\n";
  for (const auto& child : element) {
    if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>") continue;
    // An element's own declarations bind its own name too.
    std::map<std::wstring, std::wstring> own = scope;
    auto childAttrs = child.second.find(L"<xmlattr>");
    if (childAttrs != child.second.not_found()) {
      for (const auto& a : childAttrs->second) {
        if (a.first == L"xmlns") own[L""] = a.second.data();
        if (a.first.rfind(L"xmlns:", 0) == 0) own[a.first.substr(6)] = a.second.data();
      }
    }
    const size_t colon = child.first.find(L':');
    const std::wstring prefix = colon == std::wstring::npos ? L"" : child.first.substr(0, colon);
    const std::wstring local = colon == std::wstring::npos ? child.first : child.first.substr(colon + 1);
    // This line comes first for each element, and CanonicalParts cuts at its line break to get the
    // key of a part.
    out +=
        std::wstring(depth, L' ') + L"{" + (own.count(prefix) ? own.at(prefix) : L"?" + prefix) + L"}" + local + L"\n";
    // scope is passed rather than own, because the call reads the child's declarations again and
    // arrives at the same bindings.
    Canonical(child.second, scope, out, depth + 1);
  }
}

// The canonical text of the document's root element's children (the whole statement).
inline std::wstring CanonicalDocument(const std::wstring& xml) {
  // The walk starts at the nameless node above the root with no prefix bound, so the root's own
  // name and attributes are part of the text too.
  wptree doc = Parse(xml);
  std::wstring out;
  if (doc.empty()) return out;
  Canonical(doc, {}, out);
  return out;
}

// A folder of this process's own, so that test programs running side by side never share a file name.
inline std::string ProcessTempDir() {
  // The folder is made on the first call and lives until the process ends. The path ends in "/",
  // so a file name can be appended directly.
  struct Dir {
    Dir() : path(std::string(::testing::TempDir()) + "esf-" + std::to_string(::getpid()) + "/") {
      ::mkdir(path.c_str(), 0700);
    }
    // rmdir removes only an empty folder, so it relies on each TempFile having deleted its file by
    // then.
    ~Dir() { ::rmdir(path.c_str()); }
    std::string path;
  };
  static const Dir dir;
  return dir.path;
}

// Writes a file for the test and removes it afterwards.
class TempFile {
 public:
  // Two objects alive at once need different names: the second would overwrite the first one's
  // file, and whichever ends first would delete it for both. Empty bytes still create the file,
  // which the tests use as an export target.
  TempFile(const std::string& name, const std::string& bytes) : path_(ProcessTempDir() + name) {
    WriteFile(path_, bytes);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  // A copy would delete the file in its destructor while the original still needs it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace esfxmltest
