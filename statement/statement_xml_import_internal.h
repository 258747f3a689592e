// The steps of an e-statement file's import and what they share: what the import has read and decided.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/com/comdef.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "statement/xml_document.h"
#include "statement/xml_tree_io.h"

namespace StatementXml {

// One part found in an imported document.
struct ImportedPart {
  int32_t part;
  int32_t typeIndex;
  wptree tree;                    // the part's document
  const RawChild* raw = nullptr;  // or its element in the file's text, taken as it stands
  _variant_t stored;              // and its stored form
};

// Reading the file: each step does one job of the import, in the order the import does them, on what the
// steps before it found. Everything is read and checked before the first field is written.

// A part of the document found by its element type; subtree is null for a part taken as it stands.
struct Found {
  int32_t part;
  int32_t typeIndex;
  const XmlDefTypElementu* type;
  wptree* subtree;
};

// What the import has read and decided so far. The views of raw, bound and large point into bytes, headText
// or restText, which live as long as they do.
struct Import {
  Import(const std::string& path, std::string* errorText) : path(path), errorText(errorText) {}

  const std::string& path;
  std::string* errorText;
  std::string bytes;              // the file's text
  CComPtr<IXMLDOMDocument2> dom;  // the whole document, until it is checked against the schemas
  RawDocument raw;
  // Whether raw describes the file's text. Its text is then parsed, with its schemas and without a tree,
  // only once its kind is known: the in-place parses of the text come after that one.
  bool scanned = false;
  std::string headText;
  // Whether the head holds every element of the header's dates (AppendHead), and so tells them as the
  // whole tree does.
  bool headTellsDates = true;
  ParsedXml parsed;
  wptree doc;
  const XmlDefSprawozdanie* def = nullptr;
  std::string validationError;
  // The parts taken as they stand, by part: their element type and element in the file's text.
  std::map<int32_t, std::pair<int32_t, const RawChild*>> asWritten;
  std::map<std::string_view, std::wstring> bound;
  std::string restText;
  LargeTexts large;
  XmlPrefixMap prefixes;
  std::vector<Found> found;
  _variant_t from, to, prepared;
  long place = 0;
  std::vector<ImportedPart> parts;
  long mask = 0;

  std::wstring Name(const std::wstring& n) const { return ReplacePrefixes(prefixes, n); }
  [[nodiscard]] HRESULT NotXml(const std::string& why) const {
    return Fail(ESF_E_IMPORT_FILE, "Plik \"" + path + "\" nie jest poprawnym dokumentem XML: " + why, errorText);
  }
};

// The file's text, read whole and checked to be UTF-8 as the import stores it.
[[nodiscard]] HRESULT ReadImportFile(const std::string& path, std::string& bytes, std::string* errorText);

// The steps that read the document, in the order the import takes them (statement_xml_import_read.cpp).
[[nodiscard]] HRESULT LoadDocument(Import& in);
[[nodiscard]] HRESULT ReadDefinition(Import& in);
[[nodiscard]] HRESULT ParseStreamed(Import& in, HRESULT& validity, std::string& invalid);
[[nodiscard]] HRESULT CheckAgainstSchemas(Import& in);
[[nodiscard]] HRESULT FindPartsAsWritten(Import& in);
void CopyRest(Import& in);
[[nodiscard]] HRESULT CheckTreeSize(const Import& in, std::string_view text);
[[nodiscard]] HRESULT ReadRest(Import& in);
[[nodiscard]] HRESULT UnifyPrefixes(Import& in);
[[nodiscard]] HRESULT FindParts(Import& in);
[[nodiscard]] HRESULT ReadHeaderValues(Import& in);

// The stored form of a part taken as it stands.
[[nodiscard]] HRESULT StoreAsWritten(const std::string& text, const RawChild& child, const XmlDefPrefiksy& namespaces,
                                     const std::map<std::string_view, std::wstring>& bound, VARIANT* stored);

}  // namespace StatementXml
