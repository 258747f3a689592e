#include "statement_forms.h"

#include <map>
#include <mutex>

#include "platform/atl/atlbase.h"
#include "platform/base/resource.h"
#include "platform/com/comdef.h"
#include "platform/msxml/xml_reasons.h"
#include "platform/msxml/xsd_catalog.h"

namespace esf::gateway {
namespace {

// The main schema of each published form (JednostkaInna, JednostkaMala, JednostkaMikro, JednostkaOp; schema
// versions 1-0 and 1-2), each importing the rest by its published address, and the form code its header
// fixes: a statement the schema takes has no other.
struct PublishedForm {
  int32_t schema;
  const char* code;
};
constexpr PublishedForm kPublishedForms[] = {
    {7006, "SprFinJednostkaInnaWZlotych"},
    {7041, "SprFinJednostkaInnaWZlotych"},
    {7018, "SprFinJednostkaMalaWZlotych"},
    {7040, "SprFinJednostkaMalaWZlotych"},
    {7020, "SprFinJednostkaMikroWZlotych"},
    {7039, "SprFinJednostkaMikroWZlotych"},
    {7022, "SprFinOpWZlotych"},
    {7038, "SprFinOpWZlotych"},
};

const char kAnchor = 0;

// The compiled schema set of one form, made once; null when it cannot be made.
CComPtr<IXMLDOMSchemaCollection> SchemasOf(int32_t form) {
  static std::mutex mutex;
  static std::map<int32_t, CComPtr<IXMLDOMSchemaCollection>> made;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = made.find(form);
  if (it != made.end()) return it->second;
  CComPtr<IXMLDOMSchemaCollection> cache;
  if (FAILED(CreateXMLSchemaCache60(&cache)) ||
      FAILED(AddXsdResources(cache, ModuleHandleOf(&kAnchor), &form, 1, nullptr)) || FAILED(cache->compile(nullptr)))
    return nullptr;
  // Only a set that compiled is kept: one that did not (short of memory at that moment) is made again by the
  // next check, not refused for good.
  made[form] = cache;
  return cache;
}

// The reason of a form whose schemas could not be set to check the statement: no verdict on it.
constexpr char kUnchecked[] = "Bramka nie może sprawdzić schematu formularza.";

// S_OK when the bytes satisfy the form's schemas; otherwise why says how they do not, or kUnchecked.
[[nodiscard]] HRESULT Validate(int32_t form, const std::string& statement, bool signedStatement, std::string* why) {
  CComPtr<IXMLDOMSchemaCollection> schemas = SchemasOf(form);
  CComPtr<IXMLDOMDocument2> doc;
  HRESULT hr = schemas ? CreateDOMDocument60(&doc) : E_FAIL;
  if (SUCCEEDED(hr)) {
    VARIANT set;
    set.vt = VT_DISPATCH;
    set.pdispVal = schemas;
    hr = doc->putref_schemas(set);
  }
  if (SUCCEEDED(hr) && signedStatement) {
    VARIANT yes;
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    hr = doc->setProperty(CComBSTR(L"IgnoreSignatures"), yes);
  }
  if (FAILED(hr)) {
    *why = kUnchecked;
    return hr;
  }
  VARIANT_BOOL loaded = VARIANT_FALSE;
  CComPtr<IXMLDOMParseError> error;
  hr = ValidateXmlBytes(doc, statement.data(), statement.size(), &loaded, &error);
  if (SUCCEEDED(hr) && loaded && hr == S_OK) return S_OK;
  CComBSTR reason;
  // What the parser cannot tell leaves the reason empty: the answer still refuses the statement.
  if (!error) (void)doc->get_parseError(&error);
  if (error) (void)error->get_reason(&reason);
  *why = _com_util::ToUtf8(reason.m_str ? reason.m_str : L"", reason.Length());
  return FAILED(hr) ? hr : S_FALSE;
}

}  // namespace

bool CheckPublishedForm(const std::string& statement, std::string* formCode, std::string* error, bool signedStatement,
                        bool* unchecked) {
  if (unchecked) *unchecked = false;
  // A form whose root element the statement does not have says only that.
  const auto foreignRoot = [](const std::string& why) {
    return why.find(esf_msxml::kForeignRootReason) != std::string::npos;
  };
  std::string reason;
  for (const PublishedForm& form : kPublishedForms) {
    std::string why;
    if (Validate(form.schema, statement, signedStatement, &why) == S_OK) {
      if (formCode) *formCode = form.code;
      return true;
    }
    if (unchecked && why == kUnchecked) *unchecked = true;
    // The reason of a form whose root element the statement has says most.
    if (reason.empty() || (foreignRoot(reason) && !foreignRoot(why))) reason = why;
  }
  *error = "e-Sprawozdanie nie jest sprawozdaniem żadnego z opublikowanych formularzy: " + reason;
  return false;
}

}  // namespace esf::gateway
