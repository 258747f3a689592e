// What the statement's XML operations share on the MSXML side: documents set up alike, text loaded with
// the parser's reason, and the answer of a failure that has a text for the user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atl/atlbase.h"
#include "platform/com/com.h"
#include "platform/msxml/msxml.h"

// The largest file the import reads, a signed one as well: filings with attachments run to a few tens
// of megabytes.
constexpr uint64_t kMaxImportFileBytes = 100ull * 1024 * 1024;

namespace StatementXml {

// The import's words for a failed whole-file read (ReadWholeFile's rc) of a statement file: not a plain
// file, larger than kMaxImportFileBytes, changed while read, not to be opened or read (ESF_E_IMPORT_FILE).
[[nodiscard]] HRESULT ImportFileFailure(const std::string& path, int rc, std::string* errorText);
// Refuses, with the import's words, a file's bytes that are not UTF-8 or that declare an encoding in which
// they are not the text UTF-8 reads (ESF_E_IMPORT_FILE); S_OK otherwise.
[[nodiscard]] HRESULT CheckImportEncoding(const std::string& path, std::string_view bytes, std::string* errorText);

// While one lives, the sets the statement's checks compile are not kept past its end: a command that checks one
// statement and then goes on to other work (a signed file read and verified) does not carry the
// compiled schemas, megabytes, through it. Sets kept before it began stay.
class TransientSchemaSets {
 public:
  TransientSchemaSets();
  ~TransientSchemaSets();
  TransientSchemaSets(const TransientSchemaSets&) = delete;
  TransientSchemaSets& operator=(const TransientSchemaSets&) = delete;

 private:
  std::vector<std::pair<int32_t, int32_t>> kept_;
};

// Answers hr with a text for the user: in errorText (when given) and as the thread's error information.
[[nodiscard]] HRESULT Fail(HRESULT hr, const std::string& text, std::string* errorText);

// A new document that loads synchronously and resolves nothing external; validateOnParse as asked.
[[nodiscard]] HRESULT NewDocument(CComPtr<IXMLDOMDocument2>& doc, bool validateOnParse);
// The parser's reason (UTF-8), and where when line and position are given.
std::string ParseErrorText(IXMLDOMParseError* error, long* line, long* position);
// Loads text into doc; on failure the parser's reason (and where) in why.
[[nodiscard]] bool LoadText(IXMLDOMDocument2* doc, const std::wstring& text, std::string& why, long* line = nullptr,
                            long* position = nullptr);
// Loads a document's bytes (its encoding detected and declared as usual) likewise.
[[nodiscard]] bool LoadBytes(IXMLDOMDocument2* doc, std::string_view bytes, std::string& why, long* line = nullptr,
                             long* position = nullptr);

// Loads a document's bytes as LoadBytes does and validates them against doc's schemas in the same pass,
// keeping no tree (doc is left empty): false, with the parser's reason (and where) in why, when they do not
// load; otherwise the answer of the validation (S_OK valid, S_FALSE invalid with the validator's reason in
// invalid, or the failure to validate at all).
// invalidLine and invalidPosition take where the schemas' problem stands. With asUtf8 the bytes are read as
// UTF-8 whatever encoding they declare.
[[nodiscard]] bool ValidateBytes(IXMLDOMDocument2* doc, std::string_view bytes, HRESULT& validity, std::string& invalid,
                                 std::string& why, long* line = nullptr, long* position = nullptr,
                                 long* invalidLine = nullptr, long* invalidPosition = nullptr, bool asUtf8 = false);

}  // namespace StatementXml
