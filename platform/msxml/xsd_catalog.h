// The published e-statement schemas that the module embeds as "XSD" resources, and how schema
// addresses reach them. The schemas import and include each other by the addresses they are
// published at; those addresses (and the bare file names) resolve to the embedded bytes, and no
// other address resolves at all.
//
// How a caller validates against a statement definition's schema set:
//   IXMLDOMSchemaCollection* cache;  CreateXMLSchemaCache60(&cache);
//   AddXsdResources(cache, module, ids, count, &error);   // the definition's resource ids, main last
//   IXMLDOMDocument2* doc;  CreateDOMDocument60(&doc);
//   VARIANT v; v.vt = VT_DISPATCH; v.pdispVal = cache;  doc->putref_schemas(v);
//   doc->loadXML(text, &ok);   // validates on load; doc->get_parseError(...) tells why not
// A cache is compiled once, at its first validation, and can be kept for the life of the process.
#pragma once

#include <cstdint>
#include <string>

#include "platform/msxml/msxml.h"

struct XsdCatalogEntry {
  unsigned resourceId;   // id of the "XSD" resource
  const char* fileName;  // published file name
  const char* folder;    // published folder: host and path, without the scheme, ending in '/'
};

// The 23 schemas, by resource id.
const XsdCatalogEntry* PublishedXsdCatalog(size_t* count);
const XsdCatalogEntry* FindXsdByResourceId(unsigned resourceId);
// The schema an address names: "http(s)://" + folder + file name (percent-encoding allowed), or the
// bare file name. Null for any other address.
const XsdCatalogEntry* FindPublishedXsd(const std::string& address);

// A locator over the "XSD" resources of a loaded module (FindModuleResource). Both serve the schemas
// without their annotations and the blanks between their elements (CompactXsd), which validation does
// not read.
XsdLocator ModuleXsdLocator(HMODULE module);

// Sets the module's locator on the cache and adds the schemas of the given resource ids in order,
// each under its targetNamespace (a schema without one is skipped). On failure *error (optional)
// names the resource and the reason, and the cache holds the schemas added before it.
[[nodiscard]] HRESULT AddXsdResources(IXMLDOMSchemaCollection* cache, HMODULE module, const int32_t* ids, size_t count,
                                      std::wstring* error);
