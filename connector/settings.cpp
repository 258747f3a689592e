/*
 * Opens the connector's key under HKEY_CURRENT_USER, reads one text value and closes the key again
 * on each call, so nothing is cached and a failed open or read gives "".
 */
#include "connector/settings.h"

#include "connector/interfaces/esf_connector.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"

namespace esf::connector {

std::string Setting(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kEsfConnectorSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  std::wstring value;
  const LONG rc = RegQueryString(key, name, &value);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? _com_util::ToUtf8(value) : "";
}

}  // namespace esf::connector
