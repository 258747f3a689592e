/*
 * Turns the addresses by which the schemas refer to each other into bytes embedded in a module. An
 * address is decoded, split and looked up in the catalog, which gives a resource id; CompiledForms
 * turns the id into bytes, and LocatorOver joins the two steps for the schema cache.
 * AddXsdResources adds schemas by address, so it sets that locator first. The locator shares
 * ownership of the compacted texts, so pointers into them stay good while a copy of it lives.
 */
#include "platform/msxml/xsd_catalog.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/resource.h"
#include "platform/msxml/msxml_internal.h"
#include "platform/msxml/xsd_compact.h"

namespace {
// Folders are written as FindPublishedXsd compares them: no scheme, host in lower case, a '/' at
// the end. An entry written otherwise would not be found by its full address.
constexpr char kTypes[] = "crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";
constexpr char kPkd[] = "crd.gov.pl/xml/schematy/dziedzinowe/mf/2018/02/01/eD/KodyPKD/";
constexpr char kV10[] = "www.mf.gov.pl/documents/764034/6464789/";
constexpr char kV12[] = "www.gov.pl/documents/2034621/2182793/";

// File names stand in decoded form, so "(1)" is matched by "%281%29" in an address. Keep the names
// distinct: a bare file name takes the first entry that has it.
constexpr XsdCatalogEntry kCatalog[] = {
    {7006, "JednostkaInnaWZlotych(1)_v1-0.xsd", kV10},
    {7009, "StrukturyDanych_v4-0E.xsd", kTypes},
    {7010, "ElementarneTypyDanych_v4-0E.xsd", kTypes},
    {7012, "KodyUrzedowSkarbowych_v4-0E.xsd", kTypes},
    {7013, "KodyKrajow_v4-1E.xsd", kTypes},
    {7014, "KodyPKD_v2-0E.xsd", kPkd},
    {7015, "StrukturyDanychSprFin_v1-0.xsd", kV10},
    {7016, "JednostkaInnaStrukturyDanychSprFin_v1-0.xsd", kV10},
    {7017, "JednostkaMalaStrukturyDanychSprFin_v1-0.xsd", kV10},
    {7018, "JednostkaMalaWZlotych(1)_v1-0.xsd", kV10},
    {7019, "JednostkaMikroStrukturyDanychSprFin_v1-0.xsd", kV10},
    {7020, "JednostkaMikroWZlotych(1)_v1-0.xsd", kV10},
    {7021, "JednostkaOpStrukturyDanychSprFin_v1-0.xsd", kV10},
    {7022, "JednostkaOpWZlotych(1)_v1-0.xsd", kV10},
    {7033, "JednostkaOpStrukturyDanychSprFin_v1-2.xsd", kV12},
    {7034, "JednostkaMikroStrukturyDanychSprFin_v1-2.xsd", kV12},
    {7035, "JednostkaMalaStrukturyDanychSprFin_v1-2.xsd", kV12},
    {7036, "JednostkaInnaStrukturyDanychSprFin_v1-2.xsd", kV12},
    {7037, "StrukturyDanychSprFin_v1-2.xsd", kV12},
    {7038, "JednostkaOpWZlotych(1)_v1-2.xsd", kV12},
    {7039, "JednostkaMikroWZlotych(1)_v1-2.xsd", kV12},
    {7040, "JednostkaMalaWZlotych(1)_v1-2.xsd", kV12},
    {7041, "JednostkaInnaWZlotych(1)_v1-2.xsd", kV12},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so "%2528" gives "%28" and not "(". A '%' without two hex digits after it
// is copied as it stands.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}
}  // namespace

const XsdCatalogEntry* PublishedXsdCatalog(size_t* count) {
  if (count) *count = sizeof(kCatalog) / sizeof(kCatalog[0]);
  return kCatalog;
}

const XsdCatalogEntry* FindXsdByResourceId(unsigned resourceId) {
  for (const XsdCatalogEntry& e : kCatalog)
    if (e.resourceId == resourceId) return &e;
  return nullptr;
}

const XsdCatalogEntry* FindPublishedXsd(const std::string& address) {
  // Decoding comes before the split, so an encoded "%2F" separates folders too.
  std::string text = PercentDecoded(address);
  std::string folder;
  std::string name;
  size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    if (text.find(':') != std::string::npos || text.find('\\') != std::string::npos) return nullptr;
    name = text;
  } else {
    std::string scheme;
    size_t colon = text.find("://");
    if (colon == std::string::npos) return nullptr;
    for (size_t i = 0; i < colon; ++i) scheme += char(std::tolower(static_cast<unsigned char>(text[i])));
    if (scheme != "http" && scheme != "https") return nullptr;
    // The last '/' is at the earliest the second one of "://", so the length is never negative.
    // With "https" the colon is at 5 and the folder starts at 8.
    folder = text.substr(colon + 3, slash + 1 - (colon + 3));
    size_t hostEnd = folder.find('/');
    // Host names ignore case, so the host alone is lowered; path and file name must match exactly.
    for (size_t i = 0; i < hostEnd && i < folder.size(); ++i)
      folder[i] = char(std::tolower(static_cast<unsigned char>(folder[i])));
    name = text.substr(slash + 1);
  }
  for (const XsdCatalogEntry& e : kCatalog)
    if (name == e.fileName && (folder.empty() || folder == e.folder)) return &e;
  return nullptr;
}

namespace {
// The module's schemas in the form they are compiled in (CompactXsd): the module's own "XSDC"
// resource of the id when the build embedded one, else made here once and kept as long as the locator
// that hands out pointers into it.
class CompiledForms {
 public:
  explicit CompiledForms(HMODULE module) : module_(module) {}

  bool Find(unsigned resourceId, const unsigned char** data, size_t* size) {
    const unsigned char* bytes = nullptr;
    size_t length = 0;
    // The "XSD" resource decides whether the schema exists; an "XSDC" one without it is not
    // served.
    if (!FindModuleResource(module_, L"XSD", resourceId, &bytes, &length)) return false;
    if (FindModuleResource(module_, L"XSDC", resourceId, data, size)) return true;
    // Held over lookup and insertion, so threads asking for the same id share one string.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = forms_.find(resourceId);
    if (it == forms_.end()) {
      std::string form;
      // A text the scan declines is compiled as it is.
      if (!CompactXsd(std::string_view(reinterpret_cast<const char*>(bytes), length), &form))
        form.assign(reinterpret_cast<const char*>(bytes), length);
      it = forms_.emplace(resourceId, std::move(form)).first;
    }
    *data = reinterpret_cast<const unsigned char*>(it->second.data());
    *size = it->second.size();
    return true;
  }

 private:
  HMODULE module_;
  std::mutex mutex_;
  // Pointers into these strings outlive the lock, so an entry must not be changed or erased.
  // Inserting into a std::map does not move the others.
  std::map<unsigned, std::string> forms_;
};

XsdLocator LocatorOver(const std::shared_ptr<CompiledForms>& forms) {
  return [forms](const std::string& address, const unsigned char** data, size_t* size) {
    const XsdCatalogEntry* entry = FindPublishedXsd(address);
    return entry && forms->Find(entry->resourceId, data, size);
  };
}
}  // namespace

XsdLocator ModuleXsdLocator(HMODULE module) { return LocatorOver(std::make_shared<CompiledForms>(module)); }

[[nodiscard]] HRESULT AddXsdResources(IXMLDOMSchemaCollection* cache, HMODULE module, const int32_t* ids, size_t count,
                                      std::wstring* error) {
  if (!cache || (count && !ids)) return E_POINTER;
  if (error) error->clear();
  const auto forms = std::make_shared<CompiledForms>(module);
  // The locator and the loop below share these forms, so a schema is compacted at most once and
  // the bytes checked here are those the locator serves.
  HRESULT hr = cache->put_locator(LocatorOver(forms));
  if (FAILED(hr)) return hr;
  for (size_t i = 0; i < count; ++i) {
    std::wstring what = L"XSD resource " + std::to_wstring(ids[i]);
    const unsigned char* data = nullptr;
    size_t size = 0;
    // The sign is tested before the cast: -1 would become the id 4294967295.
    if (ids[i] < 0 || !forms->Find(unsigned(ids[i]), &data, &size)) {
      if (error) *error = what + L": no such resource.";
      return E_FAIL;
    }
    bool isSchema = false;
    std::string ns;
    if (!esf_msxml::ReadSchemaRoot(data, size, &isSchema, &ns) || !isSchema) {
      if (error) *error = what + L": not an XML schema.";
      return E_FAIL;
    }
    if (ns.empty()) continue;  // a schema without target namespace is not added
    // Added by its address, so that the cache reads the module's bytes where they lie rather than a copy.
    const XsdCatalogEntry* entry = FindXsdByResourceId(unsigned(ids[i]));
    // A resource outside the catalog has no address to be added by. The namespace test comes
    // first, so one without a target namespace is skipped, not refused.
    if (!entry) {
      if (error) *error = what + L": no such resource.";
      return E_FAIL;
    }
    const std::string address = std::string("https://") + entry->folder + entry->fileName;
    VARIANT location;
    location.vt = VT_BSTR;
    location.bstrVal = SysAllocString(esf_msxml::FromUtf8(address.data(), address.size()).c_str());
    BSTR uri = SysAllocString(esf_msxml::FromUtf8(ns.data(), ns.size()).c_str());
    // When a string could not be allocated, add is not called; both frees below accept null.
    hr = location.bstrVal && uri ? cache->add(uri, location) : E_OUTOFMEMORY;
    SysFreeString(uri);
    VariantClear(&location);
    if (FAILED(hr)) {
      if (error) *error = what + L": not added to the schema cache.";
      return hr;
    }
  }
  return S_OK;
}
