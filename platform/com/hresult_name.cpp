/*
 * Turns an HRESULT into its symbolic name by a linear search of a fixed table. Codes are compared
 * whole, so the facility counts: 0x80070005 gives E_ACCESSDENIED but 0x80030005 gives
 * STG_E_ACCESSDENIED. The names are string literals, so a returned pointer stays valid and must
 * not be freed.
 */
#include "platform/com/com.h"

namespace {
// The code is unsigned because HRESULT is signed: 0x80004005 is negative there, hence the cast in
// the search.
struct Named {
  uint32_t code;
  const char* name;
};
// The codes this system meets, by their Windows names.
constexpr Named kNames[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004004u, "E_ABORT"},
    {0x80004005u, "E_FAIL"},
    {0x8000FFFFu, "E_UNEXPECTED"},
    {0x80070005u, "E_ACCESSDENIED"},
    {0x80070006u, "E_HANDLE"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {0x80040110u, "CLASS_E_NOAGGREGATION"},
    {0x80040111u, "CLASS_E_CLASSNOTAVAILABLE"},
    {0x80040150u, "REGDB_E_READREGDB"},
    {0x80040151u, "REGDB_E_WRITEREGDB"},
    {0x80040152u, "REGDB_E_KEYMISSING"},
    {0x80040154u, "REGDB_E_CLASSNOTREG"},
    {0x800401F0u, "CO_E_NOTINITIALIZED"},
    {0x800401F3u, "CO_E_CLASSSTRING"},
    {0x800401F8u, "CO_E_DLLNOTFOUND"},
    {0x800401F9u, "CO_E_ERRORINDLL"},
    {0x80040200u, "SELFREG_E_TYPELIB"},
    {0x80040201u, "SELFREG_E_CLASS"},
    {0x80020003u, "DISP_E_MEMBERNOTFOUND"},
    {0x80020004u, "DISP_E_PARAMNOTFOUND"},
    {0x80020005u, "DISP_E_TYPEMISMATCH"},
    {0x80020006u, "DISP_E_UNKNOWNNAME"},
    {0x80020008u, "DISP_E_BADVARTYPE"},
    {0x80020009u, "DISP_E_EXCEPTION"},
    {0x8002000Au, "DISP_E_OVERFLOW"},
    {0x8002000Bu, "DISP_E_BADINDEX"},
    {0x8002000Du, "DISP_E_ARRAYISLOCKED"},
    {0x80030001u, "STG_E_INVALIDFUNCTION"},
    {0x80030002u, "STG_E_FILENOTFOUND"},
    {0x80030005u, "STG_E_ACCESSDENIED"},
    {0x80030009u, "STG_E_INVALIDPOINTER"},
    {0x8003001Du, "STG_E_WRITEFAULT"},
    {0x8003001Eu, "STG_E_READFAULT"},
    {0x80030070u, "STG_E_MEDIUMFULL"},
};
}  // namespace

const char* HResultName(HRESULT hr) {
  // The first match wins, so a second entry for the same code would never be reached.
  for (const Named& n : kNames)
    if (n.code == static_cast<uint32_t>(hr)) return n.name;
  // An unlisted code gives null, so a caller must test the result before printing it.
  return nullptr;
}
