// The registry: two trees of keys and values, HKEY_CLASSES_ROOT (class registration) and
// HKEY_CURRENT_USER (per-user settings), behind the Windows registry functions.
//
// Storage. The host names the file that keeps both trees (RegistryUseFile); without one the variable
// ESF_REGISTRY names it, and without that the trees live in memory only (tests). A file that cannot
// be read or parsed is reported with its path and never written over: the registry then refuses
// every call with ERROR_REGISTRY_CORRUPT. Changes reach the file at once, or when a RegistryBatch
// commits; the file is replaced atomically (temporary file + rename), so a failed run leaves the
// previous file as it was.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))

// Windows error codes the registry functions return.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_DATATYPE_MISMATCH = 1629;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// ---- the Windows functions (wide text; names are case-insensitive, "\" separates key names) --------
// Text values (REG_SZ) hold wchar_t units including the terminating zero.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     void* security, PHKEY result, DWORD* disposition);
LONG RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes a key with everything under it; a null or empty subKey empties key itself.
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD* reserved, DWORD* type, BYTE* data,
                   DWORD* size);
LONG RegFlushKey(HKEY key);

// ---- conveniences --------------------------------------------------------------------------------
LONG RegQueryString(HKEY key, LPCWSTR name, std::wstring* value);  // REG_SZ or REG_EXPAND_SZ
LONG RegQueryDword(HKEY key, LPCWSTR name, DWORD* value);
LONG RegSetString(HKEY key, LPCWSTR name, const std::wstring& value);
LONG RegSetDword(HKEY key, LPCWSTR name, DWORD value);
LONG RegListSubkeys(HKEY key, std::vector<std::wstring>* names);
LONG RegListValues(HKEY key, std::vector<std::wstring>* names);
bool RegKeyExists(HKEY root, LPCWSTR path);
// Opens the key that names the module serving a class in process (CLSID\{...}\InprocServer32).
LONG RegOpenInprocServerKey(REFCLSID clsid, HKEY* key);

// ---- storage -------------------------------------------------------------------------------------
// Keeps the registry in path: loads it now (a missing file is an empty registry, created on the first
// change). False with a message naming the file when it cannot be read or is damaged; the registry then
// refuses every call until another storage is chosen.
[[nodiscard]] bool RegistryUseFile(const std::string& path, std::string* error);
// An empty registry in memory, kept nowhere.
void RegistryUseMemory();
// The file in use ("" in memory).
std::string RegistryFilePath();
// The message of the last failure to read or write the file ("" when none).
std::string RegistryLastError();

// Groups changes: nothing reaches the file until Commit; without Commit (or when it fails) every change
// made since the batch began is undone. Batches nest; the outermost one writes.
class RegistryBatch {
 public:
  RegistryBatch();
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;
  // False with the message when the file could not be written (the changes are then undone).
  [[nodiscard]] bool Commit(std::string* error = nullptr);

 private:
  bool open_;
};
