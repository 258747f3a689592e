// Makes DOMDocument60 and XMLSchemaCache60 creatable through CoCreateInstance and their ProgIDs.
#include <cwchar>

#include "platform/com/runtime.h"
#include "platform/msxml/msxml.h"

namespace {
bool KnowsClass(REFCLSID clsid) { return clsid == CLSID_DOMDocument60 || clsid == CLSID_XMLSchemaCache60; }

// Matches the two ProgIDs exactly, including case; on false *clsid is left as it was.
bool ClassFromProgId(LPCOLESTR progId, CLSID* clsid) {
  if (!progId || !clsid) return false;
  if (std::wcscmp(progId, L"Msxml2.DOMDocument.6.0") == 0) {
    *clsid = CLSID_DOMDocument60;
    return true;
  }
  if (std::wcscmp(progId, L"Msxml2.XMLSchemaCache.6.0") == 0) {
    *clsid = CLSID_XMLSchemaCache60;
    return true;
  }
  return false;
}

// Registers during static initialization of this file, so no caller has to; the three functions
// passed test, create and look up the classes.
struct Registrar {
  Registrar() { CoRegisterBuiltinClasses(KnowsClass, MsxmlCreateInstance, ClassFromProgId); }
} registrar;
}  // namespace
