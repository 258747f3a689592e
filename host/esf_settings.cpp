#include "host/esf_settings.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "connector/interfaces/esf_connector.h"
#include "host/crypto/host_crypto.h"
#include "host/esf_cli.h"
#include "platform/base/parse_number.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"

namespace {

const char kUsage[] =
    "  setting [NAME [VALUE]]              show the connector's settings, or set NAME to VALUE (\"\" removes\n"
    "                                      it): CertificateFolder (the folder of the signing key pairs),\n"
    "                                      GatewayUrl (https://...), CaFile (the gateway's authorities, PEM),\n"
    "                                      SignerCaFile (the authorities of trusted signers, PEM)\n";

// A file of authorities is read whole; none is near this.
constexpr size_t kMaxAuthoritiesBytes = 16 * 1024 * 1024;

// What each setting holds, so that a value is checked when it is set rather than at the next signing.
enum class Kind { Folder, Url, File };
struct Setting {
  const char* name;
  Kind kind;
};
const Setting kSettings[] = {
    {"CertificateFolder", Kind::Folder},
    {"GatewayUrl", Kind::Url},
    {"CaFile", Kind::File},
    {"SignerCaFile", Kind::File},
};

// The path as the connector will read it later, from any folder: absolute, and of the kind asked for.
[[nodiscard]] bool CheckPath(const std::string& value, bool folder, std::string* absolute, std::string* error) {
  std::string path = value;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
      *error = std::string("the current folder cannot be read: ") + std::strerror(errno);
      return false;
    }
    path = std::string(cwd) + "/" + path;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (folder != S_ISDIR(st.st_mode)) {
    *error = path + (folder ? " is not a folder" : " is not a file");
    return false;
  }
  if (access(path.c_str(), folder ? R_OK | X_OK : R_OK) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  *absolute = path;
  return true;
}

// The authorities of a file setting are certificates in PEM form, as the connector reads them: a file of
// anything else is refused when it is set, not at the next signing or sending.
[[nodiscard]] bool CheckCertificates(const std::string& path, std::string* error) {
  // Read within the connector's cap, a regular file only: a pipe or a device would keep it reading.
  std::string pem;
  if (const int rc = ReadWholeFile(path, kMaxAuthoritiesBytes, &pem); rc != 0) {
    *error = EsfReadFailure(path, rc, kMaxAuthoritiesBytes, "a file of authorities");
    return false;
  }
  std::string unloaded, broken;
  const int count = esf::host::crypto::PemCertificateCount(pem, &unloaded, &broken);
  if (count < 0) {
    *error = broken.empty() ? unloaded : path + " holds a certificate that cannot be read: " + broken;
    return false;
  }
  if (count == 0) {
    *error = path + " holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)";
    return false;
  }
  return true;
}

// An address the connector can send to: https://HOST[:PORT][/PATH], HOST a name, an IPv4 address or an
// [IPv6] one, PORT 1 to 65535, and nothing a request line cannot carry (spaces, controls), no user
// name and no query or fragment (the gateway's paths are put behind it). Empty when it is one, else why not.
std::string WhyNoGatewayUrl(const std::string& url) {
  const std::string scheme = "https://";
  if (url.rfind(scheme, 0) != 0) return "it does not start with https://";
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return "it holds a space or a control character";
  if (url.find_first_of("?#") != std::string::npos) return "it holds a query or a fragment (? or #)";
  const size_t slash = url.find('/', scheme.size());
  const std::string authority =
      url.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
  if (authority.find('@') != std::string::npos) return "it names a user (@)";
  std::string host = authority, port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return "its [IPv6 address] is not closed";
    host = authority.substr(1, close - 1);
    if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
      return "'" + host + "' is no IPv6 address";
    const std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return "something follows its [IPv6 address]";
    if (!after.empty()) port = after.substr(1), host = "[" + host + "]";
    if (after.size() == 1) return "its port is empty";
  } else {
    const size_t colon = authority.find(':');
    if (colon != std::string::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return "its port is empty";
    }
    if (host.empty()) return "it names no host";
    if (host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
            std::string::npos ||
        host.front() == '.' || host.front() == '-' || host.find("..") != std::string::npos)
      return "'" + host + "' is no host name or address";
  }
  if (!port.empty()) {
    int number = 0;
    if (!ParseWholeNumber<int>(port, 1, 65535, &number)) return "'" + port + "' is no port (1 to 65535)";
  }
  return "";
}

std::string Read(HKEY key, const char* name) {
  std::wstring value;
  if (!key || RegQueryString(key, _com_util::FromUtf8(name).c_str(), &value) != ERROR_SUCCESS) return "";
  return _com_util::ToUtf8(value);
}

}  // namespace

const char* EsfSettingUsage() { return kUsage; }

int EsfSettingMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string registry, database;
  bool registryGiven = false, databaseGiven = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i)
    if (!EsfGlobalOption(args, &i, &registry, &registryGiven, &database, &databaseGiven)) return -1;
  if (i >= args.size() || args[i] != "setting") return -1;
  const std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
  if (EsfHelpAsked(args[i], rest, out)) return 0;
  if (rest.size() > 2) return EsfUsageError(err, "unexpected argument '" + rest[2] + "' for setting");
  const Setting* setting = nullptr;
  if (!rest.empty()) {
    for (const Setting& s : kSettings)
      if (rest[0] == s.name) setting = &s;
    if (!setting)
      return EsfUsageError(err, "no setting '" + rest[0] + "' (CertificateFolder, GatewayUrl, CaFile or SignerCaFile)");
  }
  std::string value;
  if (rest.size() == 2 && !rest[1].empty()) {
    std::string error;
    if (setting->kind == Kind::Url) {
      if (const std::string why = WhyNoGatewayUrl(rest[1]); !why.empty()) {
        err << "esf: GatewayUrl: '" << rest[1] << "' is no gateway address: " << why
            << " (https://HOST[:PORT][/PATH])\n";
        return 1;
      }
      value = rest[1];
    } else if (!CheckPath(rest[1], setting->kind == Kind::Folder, &value, &error) ||
               (setting->kind == Kind::File && !CheckCertificates(value, &error))) {
      err << "esf: " << setting->name << ": " << error << "\n";
      return 1;
    }
  }

  registry = EsfChooseRegistry(registryGiven, registry, err);
  if (registry.empty()) return 1;
  std::string error;
  if (!RegistryUseFile(registry, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  if (rest.size() == 2) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kEsfConnectorSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
    if (rc == ERROR_SUCCESS) {
      const std::wstring name = _com_util::FromUtf8(setting->name);
      rc = value.empty() ? RegDeleteValueW(key, name.c_str())
                         : RegSetString(key, name.c_str(), _com_util::FromUtf8(value));
      if (value.empty() && rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
      RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) {
      // The registry's own words for why (the file's folder, a full disk, a damaged file), not its number.
      const std::string why = RegistryLastError();
      err << "esf: " << setting->name << " cannot be written to " << registry << ": "
          << (!why.empty()                   ? why
              : rc == ERROR_REGISTRY_CORRUPT ? std::string("the registry file is damaged")
              : rc == ERROR_ACCESS_DENIED    ? std::string("this user may not write it")
                                             : std::string("the registry refused the change"))
          << "\n";
      DiskFullNote(registry, err);
      return 1;
    }
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kEsfConnectorSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  for (const Setting& s : kSettings)
    if (!setting || setting == &s) out << s.name << "\t" << Read(key, s.name) << "\n";
  if (key) RegCloseKey(key);
  return 0;
}
