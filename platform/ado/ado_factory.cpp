// The ADO class factory: Connection, Command, Recordset and Parameter made by CLSID or ProgID, and
// made creatable through CoCreateInstance.
#include <cwctype>

#include "platform/ado/ado_connection_impl.h"
#include "platform/com/runtime.h"

// ---- class factory -------------------------------------------------------------------------------
namespace ado {
[[nodiscard]] HRESULT NewCommand(REFIID iid, void** out);
[[nodiscard]] HRESULT NewEmptyRecordset(REFIID iid, void** out);
}  // namespace ado

// Matching ignores case because the ProgID is lowered before it is compared with lower-case
// literals. On a false return *clsid is left untouched, so callers must check the result before
// reading it.
bool AdoClassFromProgId(const wchar_t* progId, CLSID* clsid) {
  if (!progId || !clsid) return false;
  std::wstring p = ado::Lower(progId);
  // "ADODB.Recordset", optionally with a version ("ADODB.Recordset.6.0").
  const std::wstring prefix = L"adodb.";
  if (p.compare(0, prefix.size(), prefix) != 0) return false;
  p = p.substr(prefix.size());
  // Only digits and dots may follow the class name: "recordset.6.0" is cut at its first dot to
  // "recordset", while "recordset.x" is refused. The version itself is ignored.
  const size_t dot = p.find(L'.');
  if (dot != std::wstring::npos) {
    for (size_t i = dot; i < p.size(); ++i)
      if (!(std::iswdigit(p[i]) || p[i] == L'.')) return false;
    p = p.substr(0, dot);
  }
  if (p == L"connection")
    *clsid = CLSID_AdoConnection;
  else if (p == L"command")
    *clsid = CLSID_AdoCommand;
  else if (p == L"recordset")
    *clsid = CLSID_AdoRecordset;
  else if (p == L"parameter")
    *clsid = CLSID_AdoParameter;
  else
    return false;
  return true;
}

// Clears *out before choosing a class, so an unknown CLSID leaves the caller with null. A new
// class must be added here, in KnowsAdoClass and, for its ProgID, in AdoClassFromProgId.
[[nodiscard]] HRESULT AdoCreateInstance(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IUnknown* object = nullptr;
  if (clsid == CLSID_AdoConnection) {
    object = static_cast<_Connection*>(new ado::ConnectionImpl());
  } else if (clsid == CLSID_AdoParameter) {
    object = static_cast<_Parameter*>(new ado::ParameterImpl());
  } else if (clsid == CLSID_AdoCommand) {
    return ado::NewCommand(iid, out);
  } else if (clsid == CLSID_AdoRecordset) {
    return ado::NewEmptyRecordset(iid, out);
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  // This temporary reference holds the object during QueryInterface. The Release below balances
  // it, leaving the caller with the reference that a successful QueryInterface handed out.
  object->AddRef();
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

[[nodiscard]] HRESULT AdoCreateInstance(const wchar_t* progId, REFIID iid, void** out) {
  CLSID clsid;
  if (!AdoClassFromProgId(progId, &clsid)) {
    // The CLSID overload, which otherwise clears the result, is not reached on this path.
    if (out) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return AdoCreateInstance(clsid, iid, out);
}

// Makes the ADO classes creatable through CoCreateInstance and their ProgIDs.
namespace {
bool KnowsAdoClass(REFCLSID clsid) {
  return clsid == CLSID_AdoConnection || clsid == CLSID_AdoCommand || clsid == CLSID_AdoRecordset ||
         clsid == CLSID_AdoParameter;
}
[[nodiscard]] HRESULT CreateAdoClass(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return AdoCreateInstance(clsid, riid, ppv);
}
// The constructor of the static object below does the registration during static initialization,
// so static initializers in other source files cannot count on it having run.
struct AdoClassRegistrar {
  AdoClassRegistrar() { CoRegisterBuiltinClasses(KnowsAdoClass, CreateAdoClass, AdoClassFromProgId); }
} adoClassRegistrar;
}  // namespace
