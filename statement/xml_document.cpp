/*
 * Creates MSXML documents, parses or validates XML in them and turns parser failures into readable
 * text. A document from NewDocument is handed to LoadText, LoadBytes or ValidateBytes; both loads,
 * and a validation whose input did not parse, finish in Loaded, which settles success and picks
 * the message. Fail stands apart: it publishes an error as COM error info and hands the same
 * HRESULT back, so a caller can return it directly.
 */
#include "statement/xml_document.h"

#include <cstdio>

#include "platform/com/comdef.h"

namespace StatementXml {

[[nodiscard]] HRESULT Fail(HRESULT hr, const std::string& text, std::string* errorText) {
  if (errorText) *errorText = text;
  ComSetErrorInfo(hr, _com_util::FromUtf8(text).c_str());
  return hr;
}

[[nodiscard]] HRESULT NewDocument(CComPtr<IXMLDOMDocument2>& doc, bool validateOnParse) {
  HRESULT hr = CreateDOMDocument60(&doc);
  if (FAILED(hr)) return hr;
  // Loading must be synchronous, since Loaded reads the result and the parse error as soon as the
  // load call returns.
  hr = doc->put_async(VARIANT_FALSE);
  if (SUCCEEDED(hr)) hr = doc->put_validateOnParse(validateOnParse ? VARIANT_TRUE : VARIANT_FALSE);
  if (SUCCEEDED(hr)) hr = doc->put_resolveExternals(VARIANT_FALSE);
  return hr;
}

std::string ParseErrorText(IXMLDOMParseError* error, long* line, long* position) {
  // What the parse error cannot tell stays empty or 0: the text then says less, never something wrong.
  CComBSTR reason;
  (void)error->get_reason(&reason);
  std::string text = _com_util::ToUtf8(reason.m_str, reason.Length());
  if (line) (void)error->get_line(line);
  if (position) (void)error->get_linepos(position);
  return text;
}

namespace {
[[nodiscard]] bool Loaded(IXMLDOMDocument2* doc, HRESULT hr, VARIANT_BOOL ok, std::string& why, long* line,
                          long* position) {
  // Both tests are needed: loadXML answers malformed text with S_FALSE, which passes SUCCEEDED,
  // and only ok tells that nothing was loaded.
  if (SUCCEEDED(hr) && ok) return true;
  CComPtr<IXMLDOMParseError> error;
  if (SUCCEEDED(doc->get_parseError(&error)) && error) why = ParseErrorText(error, line, position);
  // Without a reason from the parser the code itself is shown, S_FALSE as "błąd 0x00000001". Pass
  // why in empty, as text already there would suppress this fallback.
  if (why.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "błąd 0x%08X", unsigned(hr));
    why = buf;
  }
  return false;
}
}  // namespace

[[nodiscard]] bool LoadText(IXMLDOMDocument2* doc, const std::wstring& text, std::string& why, long* line,
                            long* position) {
  CComBSTR source(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(source, &ok);
  return Loaded(doc, hr, ok, why, line, position);
}

[[nodiscard]] bool LoadBytes(IXMLDOMDocument2* doc, std::string_view bytes, std::string& why, long* line,
                             long* position) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = LoadXmlBytes(doc, bytes.data(), bytes.size(), &ok);
  return Loaded(doc, hr, ok, why, line, position);
}

// True means only that the bytes parsed. Well-formed XML that breaks its schema returns true with
// validity S_FALSE and the reason in invalid, so callers must check validity too; false puts the
// parse failure in why.
bool ValidateBytes(IXMLDOMDocument2* doc, std::string_view bytes, HRESULT& validity, std::string& invalid,
                   std::string& why, long* line, long* position, long* invalidLine, long* invalidPosition,
                   bool asUtf8) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  CComPtr<IXMLDOMParseError> error;
  validity = ValidateXmlBytes(doc, bytes.data(), bytes.size(), &ok, &error, asUtf8);
  if (!ok) return Loaded(doc, validity, ok, why, line, position);
  if (validity == S_FALSE && error) invalid = ParseErrorText(error, invalidLine, invalidPosition);
  return true;
}

}  // namespace StatementXml
