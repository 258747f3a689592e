#include "host/esf_cli.h"

#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

#include "host/automation/automation_typelib.h"
#include "host/data/host_database.h"
#include "host/esf_ledger.h"
#include "host/esf_object.h"
#include "host/esf_service.h"
#include "host/esf_settings.h"
#include "host/esf_statement.h"
#include "host/ui/cli_ui_driver.h"
#include "platform/base/parse_number.h"
#include "platform/base/terminal_text.h"
#include "platform/base/whole_file.h"
#include "platform/com/ole.h"
#include "platform/mfc/oledate.h"

namespace {

// The version of the module's type library, which esf is built with.
const char kVersion[] = "esf 1.0\n";

const char kUsage[] =
    "usage: esf [--registry FILE] [--db FILE] <command> [options]\n"
    "commands (register first, then init):\n"
    "  register [--module PATH]            register the module's classes in the registry file\n"
    "  unregister [--module PATH]          remove the module's classes from the registry file\n"
    "  classes                             create each of the module's classes by its ProgID\n"
    "  init [--db FILE]                    create a new host database (default: $XDG_DATA_HOME/esf/esf.db,\n"
    "                                      else ~/.local/share/esf/esf.db)\n";
const char kUsageEnd[] =
    "  help, -h, --help                    this text; help COMMAND: that command's lines\n"
    "  help WINDOW                         the controls of window WINDOW (7000, 26235, ...) and their steps\n"
    "  --version                           the version of esf\n"
    "exit status: 0 done, 1 failed or refused, 2 bad usage\n";

std::string Failure(HRESULT hr) {
  std::string d = ErrorDescription();
  return d.empty() ? EsfCodeText(hr) : d;
}

// The registry file the command uses, and the --registry value that named it (empty when none did), for
// the hints that name the command to run next.
std::string chosenRegistry, registryOption;

// A word as a shell takes it back: quoted when it holds anything but plain path characters.
std::string ShellWord(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+=:,@") ==
          std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The registry's own reader takes a file of at most 64 MiB: one larger is refused before it is compared.
constexpr size_t kMaxRegistryBytes = 64u * 1024 * 1024;

// What the registry file holds ("" when it cannot be read, within the registry's cap).
std::string WholeFile(const std::string& path) {
  std::string bytes;
  // A file that cannot be read is no registry the unregistration could have changed: "" stands for it.
  (void)ReadWholeFile(path, kMaxRegistryBytes, &bytes);
  return bytes;
}

std::string Absolute(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string out = resolved;
  std::free(resolved);
  return out;
}

int RunRegistration(bool doRegister, const std::string& requested, const std::string& registry, std::ostream& out,
                    std::ostream& err) {
  std::string path = Absolute(requested);
  if (path.empty()) {
    err << "esf: module '" << requested << "' not found\n";
    return 1;
  }
  void* module = nullptr;
  std::string error;
  HRESULT hr = CoLoadServerModule(path.c_str(), &module, &error);
  if (FAILED(hr)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  const char* entry = doRegister ? "DllRegisterServer" : "DllUnregisterServer";
  const std::string before = doRegister ? std::string() : WholeFile(registry);
  auto fn = reinterpret_cast<HRESULT (*)()>(CoGetServerProc(module, entry));
  if (!fn) {
    err << "esf: module '" << path << "' has no " << entry << "\n";
    return 1;
  }
  // All or nothing: a failed run leaves the registry file as it was.
  RegistryBatch batch;
  SetErrorInfo(0, nullptr);
  hr = fn();
  // The automation product that the host stands in for comes with its type library, which the module's
  // automation objects dispatch by name through; it stays when the module goes.
  if (SUCCEEDED(hr) && doRegister) hr = esf::host::RegisterAutomationTypeLib();
  if (FAILED(hr)) {
    err << "esf: " << (doRegister ? "registration" : "unregistration") << " failed: " << Failure(hr) << "\n";
    return 1;
  }
  if (!batch.Commit(&error)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  if (!doRegister && WholeFile(registry) == before) {
    out << "nothing to unregister: the classes of " << path << " are not in " << registry << "\n";
    return 0;
  }
  out << (doRegister ? "registered " : "unregistered ") << path << (doRegister ? " in " : " from ")
      << (registry.empty() ? "the registry" : registry) << "\n";
  return 0;
}

int RunClasses(std::ostream& out, std::ostream& err) {
  int status = 0;
  bool unregistered = false;
  for (const std::wstring& progId : EsfModuleProgIds()) {
    std::string name = _com_util::ToUtf8(progId);
    CLSID clsid;
    SetErrorInfo(0, nullptr);
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (hr == CO_E_CLASSSTRING) {
      out << name << " - not registered\n";
      status = 1;
      unregistered = true;
      continue;
    }
    if (FAILED(hr)) {
      out << name << " - " << Failure(hr) << "\n";
      status = 1;
      continue;
    }
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    IUnknown* object = nullptr;
    SetErrorInfo(0, nullptr);
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
    out << name << " " << _com_util::ToUtf8(text) << " " << (FAILED(hr) ? Failure(hr) : HrText(hr)) << "\n";
    if (object) object->Release();
    if (FAILED(hr)) status = 1;
  }
  if (unregistered) err << "esf: " << EsfNotRegistered() << "\n";
  return status;
}

// Makes a new host database; the default file's folder is made when it is missing.
int RunInit(const std::string& requested, std::ostream& out, std::ostream& err) {
  std::wstring path = requested.empty() ? esf::host::DefaultHostDatabasePath() : _com_util::FromUtf8(requested);
  if (path.empty()) {
    err << "esf: no place for the database: neither XDG_DATA_HOME nor HOME is an absolute path (give --db FILE)\n";
    return 1;
  }
  if (requested.empty()) {
    const std::string file = _com_util::ToUtf8(path);
    std::string folder;
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
      folder = file.substr(0, slash);
      mkdir(folder.c_str(), 0700);
    }
  }
  // The database's own message would only say that the file cannot be opened.
  if (!requested.empty()) {
    const std::string folder = FolderOf(requested);
    struct stat st {};
    const int cause = stat(folder.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (cause) {
      err << "esf: cannot create the database " << requested << ": the folder " << folder << " "
          << (cause == ENOENT    ? "does not exist (mkdir -p " + ShellWord(folder) + " makes it)"
              : cause == ENOTDIR ? std::string("is not a folder")
                                 : std::string(": ") + std::strerror(cause))
          << "\n";
      return 1;
    }
  }
  std::wstring message;
  const HRESULT hr = esf::host::CreateHostDatabase(path, &message);
  if (FAILED(hr)) {
    err << "esf: " << _com_util::ToUtf8(message) << "\n";
    return 1;
  }
  out << "created the database " << _com_util::ToUtf8(path) << "\n";
  return 0;
}

}  // namespace

bool EsfGlobalOption(const std::vector<std::string>& args, size_t* i, std::string* registry, bool* registryGiven,
                     std::string* database, bool* databaseGiven) {
  const std::string& a = args[*i];
  if (a == "--registry" && *i + 1 < args.size()) {
    *registry = args[++*i];
    *registryGiven = true;
  } else if (a.rfind("--registry=", 0) == 0) {
    *registry = a.substr(11);
    *registryGiven = true;
  } else if (a == "--db" && *i + 1 < args.size()) {
    *database = args[++*i];
    *databaseGiven = true;
  } else {
    return false;
  }
  return true;
}

int EsfUsageError(std::ostream& err, const std::string& what) {
  // The reason stays on screen: the whole usage would scroll it away.
  err << "esf: " << what << "\nesf: `esf help` shows every command and option\n";
  return 2;
}

std::string EsfCommandHelp(const std::string& command) {
  // A command's lines are the usage's blocks whose first line names it: a line that starts two spaces in,
  // with the lines below it that start further in.
  const std::string usage = EsfUsage();
  std::string help, block;
  bool named = false, windows = false;
  const auto flush = [&] {
    if (named) help += block;
    block.clear();
    named = false;
  };
  for (size_t at = 0; at < usage.size();) {
    const size_t end = usage.find('\n', at);
    const std::string line = usage.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? usage.size() : end + 1;
    const bool first = line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ';
    const bool below = line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] == ' ';
    if (first) {
      flush();
      // The words before the description, which stands two spaces or more after them, or on the next line.
      const size_t gap = line.find("  ", 2);
      const std::string words = line.substr(0, gap == std::string::npos ? line.size() : gap);
      std::string word;
      for (char c : words + " ") {
        if (c == ' ' || c == '|' || c == ',' || c == '\n') {
          if (word == command) named = true;
          word.clear();
        } else {
          word += c;
        }
      }
      if (named && line.find("[--dialog ..]") != std::string::npos) windows = true;
    } else if (!below) {
      flush();
      continue;
    }
    block += line;
  }
  flush();
  if (help.empty()) return "";
  if (windows)
    help +=
        "  the windows it opens are answered by --answer, --dialog ID:STEP[,STEP...], --dialog-file ID:FILE,\n"
        "  --file PATH and --menu ID (`esf help` lists the steps)\n";
  return "usage: esf [--registry FILE] [--db FILE] " + command + " ...\n" + help +
         "  --registry FILE and --db FILE may stand anywhere on the line; `esf help` shows every command\n";
}

bool EsfHelpAsked(const std::string& command, const std::vector<std::string>& rest, std::ostream& out) {
  for (const std::string& a : rest)
    if (a == "--help" || a == "-h") {
      const std::string help = EsfCommandHelp(command);
      out << (help.empty() ? EsfUsage() : help);
      return true;
    }
  return false;
}

bool EsfOpenDatabase(bool databaseGiven, const std::string& database, std::unique_ptr<esf::host::HostDatabase>* db,
                     std::ostream& err) {
  const std::wstring path = databaseGiven ? _com_util::FromUtf8(database) : esf::host::DefaultHostDatabasePath();
  if (path.empty()) {
    err << "esf: no database: neither XDG_DATA_HOME nor HOME is an absolute path (give --db FILE)\n";
    return false;
  }
  std::wstring message;
  const HRESULT hr = esf::host::HostDatabase::Open(path, db, &message);
  if (FAILED(hr)) {
    const std::string file = _com_util::ToUtf8(path), folder = FolderOf(file);
    struct stat st {};
    // A database named in a folder that is not there: init would fail there too (it makes only the default
    // file's folder), so the folder is what to make.
    if (databaseGiven && hr == esf::host::HOSTDB_E_NOTFOUND && stat(folder.c_str(), &st) != 0 && errno == ENOENT) {
      err << "esf: the database " << file << " cannot be there: its folder " << folder << " does not exist (mkdir -p "
          << ShellWord(folder) << " makes it; then `esf --db " << ShellWord(database)
          << " init` creates the database)\n";
      return false;
    }
    err << "esf: " << _com_util::ToUtf8(message) << "\n";
    // Nothing more is known of a file behind a folder that cannot be entered.
    if (hr == esf::host::HOSTDB_E_NOACCESS) return false;
    if (hr == esf::host::HOSTDB_E_NOTFOUND)
      err << "esf: run `esf " << (databaseGiven ? "--db " + ShellWord(database) + " " : std::string())
          << "init` to create it\n";
    DiskFullNote(_com_util::ToUtf8(path), err);
    ReadOnlyNote(_com_util::ToUtf8(path), err);
    return false;
  }
  return true;
}

std::string EsfRegisterCommand(const std::string& module) {
  return "esf " + (registryOption.empty() ? std::string() : "--registry " + ShellWord(registryOption) + " ") +
         "register" + (module.empty() ? std::string() : " --module " + ShellWord(module));
}

std::string EsfNotRegistered() {
  return "the module is not registered in " + (chosenRegistry.empty() ? std::string("the registry") : chosenRegistry) +
         " (run `" + EsfRegisterCommand() + "` first)";
}

bool EsfParseDay(const std::string& text, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = "'" + text + "' " + reason;
    return false;
  };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return refuse("is no date of the form YYYY-MM-DD");
  int year = 0, month = 0, day = 0;
  if (!ParseWholeNumber<int>(text.substr(0, 4), 0, 9999, &year) ||
      !ParseWholeNumber<int>(text.substr(5, 2), 0, 99, &month) ||
      !ParseWholeNumber<int>(text.substr(8, 2), 0, 99, &day))
    return refuse("is no date of the form YYYY-MM-DD");
  // The calendar the module keeps dates in starts with the year 100.
  if (year < 100) return refuse("is before 0100-01-01, the first day a date may be (up to 9999-12-31)");
  COleDateTime date;
  if (date.SetDate(year, month, day) != 0) return refuse("is no day of the calendar");
  return true;
}

std::string EsfReadFailure(const std::string& path, int rc, size_t cap, const std::string& what) {
  const std::string head = "cannot read '" + path + "': ";
  const std::string most =
      cap % (1024 * 1024) == 0 ? std::to_string(cap / (1024 * 1024)) + " MiB" : std::to_string(cap) + " bytes";
  struct stat st {};
  switch (rc) {
    // Said with the cap, so that whoever named a device, a pipe or a folder learns what is read instead.
    case kFileNotRegular:
      return head +
             (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file") +
             " (" + what + " is a regular file of at most " + most + ")";
    case kFileTooLarge:
      return head + "it is larger than " + most + ", the most " + what + " may hold";
    case kFileChanged:
      return head + "it changed while it was read";
    default:
      return head + std::strerror(rc);
  }
}

std::string EsfUsage() {
  return std::string(kUsage) + EsfStatementUsage() + EsfServiceUsage() + EsfLedgerUsage() + EsfObjectUsage() +
         EsfSettingUsage() + kUsageEnd + CCommandLineUiDriver::Usage();
}

std::string HrText(HRESULT hr) {
  if (const char* name = HResultName(hr)) return name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// The folder a file of that path is in.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool EsfFileIsThere(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Says so when the disk that holds path (a file, or the folder it would be in) has no room left: the
// layers below often report that only as an I/O error.
void DiskFullNote(const std::string& path, std::ostream& err) {
  std::string folder = path;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) folder = FolderOf(path);
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) == 0 && fs.f_blocks > 0 && fs.f_bavail == 0)
    err << "esf: the disk is full (no space left in " << folder << ")\n";
}

void ReadOnlyNote(const std::string& database, std::ostream& err) {
  // The database writes its journal beside the file: both must be writable.
  if (access(database.c_str(), W_OK) != 0 && errno != ENOENT)
    err << "esf: the database " << database << " cannot be written: " << std::strerror(errno) << "\n";
  else if (const std::string folder = FolderOf(database); access(folder.c_str(), W_OK) != 0)
    err << "esf: the folder " << folder << " of the database cannot be written (the database keeps its journal "
        << "there): " << std::strerror(errno) << "\n";
}

std::string DatabaseDamage(const std::wstring& database) {
  const std::string damage = esf::host::HostLayoutDamage(database);
  return damage.empty() ? damage : "the database " + _com_util::ToUtf8(database) + " is damaged: " + damage;
}

std::string EsfComFailure(const _com_error& e) {
  const _bstr_t d = e.Description();
  return d.length() ? _com_util::ToUtf8(static_cast<const wchar_t*>(d)) : EsfCodeText(e.Error());
}

std::string EsfCodeText(HRESULT hr) {
  switch (static_cast<uint32_t>(hr)) {
    case 0x80004005u:  // E_FAIL
      return "the operation failed, and the module gave no reason";
    case 0x8007000Eu:  // E_OUTOFMEMORY
      return "there is not enough memory";
    case 0x80070005u:  // E_ACCESSDENIED
      return "this user may not do it";
    case 0x80070057u:  // E_INVALIDARG
      return "a value handed on was refused";
    case 0x80020005u:  // DISP_E_TYPEMISMATCH
      return "a value is of another kind than the one expected (text where a number belongs, or the like)";
    case 0x8002000Au:  // DISP_E_OVERFLOW
      return "a value is past the range of what holds it";
    case 0x80040154u:  // REGDB_E_CLASSNOTREG
      return EsfNotRegistered();
    case 0x80040E14u:  // the database's refusal of a command
      return "the database refused a command";
    default:
      return "a failure the module did not explain (" + HrText(hr) + ")";
  }
}

std::string ErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "";
  BSTR text = nullptr;
  std::string out;
  if (SUCCEEDED(info->GetDescription(&text)) && text) out = _com_util::ToUtf8(text, SysStringLen(text));
  SysFreeString(text);
  info->Release();
  return out;
}

const std::vector<std::wstring>& EsfModuleProgIds() {
  static const std::vector<std::wstring> ids = {L"Kalvero.PkdLookup",
                                                L"Kalvero.SprawozdaniaFinansoweSvc",
                                                L"Kalvero.SprawozdanieFinElement",
                                                L"Kalvero.SprawozdanieFinElementParam",
                                                L"Kalvero.SprawozdanieFinHeader",
                                                L"Kalvero.SprawozdanieWysylka"};
  return ids;
}

std::string EsfDefaultRegistryPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/esf/registry";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/esf/registry";
  return "";
}

std::string EsfChooseRegistry(bool given, const std::string& registry, std::ostream& err) {
  std::string chosen = registry;
  if (!given) {
    const char* env = std::getenv("ESF_REGISTRY");
    chosen = env && *env ? env : EsfDefaultRegistryPath();
  }
  if (chosen.empty()) err << "esf: no registry file (give --registry FILE)\n";
  chosenRegistry = chosen;
  registryOption = given ? registry : std::string();
  return chosen;
}

std::string EsfDefaultModulePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string exe(buf, size_t(n));
  std::string dir = exe.substr(0, exe.rfind('/'));
  return dir + "/../lib/libvestrano.so";
}

int EsfMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string registry;
  std::string database;
  bool registryGiven = false, databaseGiven = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("-", 0) == 0; ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << EsfUsage();
      return 0;
    }
    if (a == "--version") {
      out << kVersion;
      return 0;
    }
    if (EsfGlobalOption(args, &i, &registry, &registryGiven, &database, &databaseGiven)) continue;
    if (a == "--registry" || a == "--db") return EsfUsageError(err, a + " needs a FILE");
    return EsfUsageError(err, "unknown option '" + a + "'");
  }
  if (i >= args.size()) return EsfUsageError(err, "no command given");
  std::string command = args[i++];
  if (command == "help") {
    // The database given (moved behind the command as every command takes it) is no word to help with.
    std::vector<std::string> words;
    for (size_t k = i; k < args.size(); ++k) {
      if (args[k] == "--db" && k + 1 < args.size())
        ++k;
      else if (args[k].rfind("--db=", 0) != 0)
        words.push_back(args[k]);
    }
    // `esf help COMMAND` shows that command's lines; a word that is no command is said to be none.
    if (!words.empty()) {
      // `esf help WINDOW`: a window's controls, from the module's own template.
      if (EsfIsWindowId(words[0])) {
        if (words.size() > 1) return EsfUsageError(err, "unexpected argument '" + words[1] + "' for help");
        return EsfHelpWindow(words[0], out, err);
      }
      const std::string help = EsfCommandHelp(words[0]);
      if (help.empty()) return EsfUsageError(err, "'" + words[0] + "' is no command of esf");
      if (words.size() > 1) return EsfUsageError(err, "unexpected argument '" + words[1] + "' for help");
      out << help;
      return 0;
    }
    out << EsfUsage();
    return 0;
  }
  std::string module;
  for (; i < args.size(); ++i) {
    const bool moduleOption = (command == "register" || command == "unregister") &&
                              ((args[i] == "--module" && i + 1 < args.size()) || args[i] == "--module=");
    // An empty name names no module; the default one is taken only when none is given.
    if (moduleOption && (args[i] == "--module=" || args[i + 1].empty()))
      return EsfUsageError(err, "--module needs a PATH (an empty name names none)");
    if ((command == "register" || command == "unregister") && args[i] == "--module" && i + 1 < args.size()) {
      module = args[++i];
    } else if ((command == "register" || command == "unregister") && args[i].rfind("--module=", 0) == 0) {
      module = args[i].substr(9);
    } else if (args[i] == "--db" && i + 1 < args.size()) {
      // A global option: the other commands take no database and leave it.
      database = args[++i];
    } else if (args[i].rfind("--db=", 0) == 0) {
      database = args[i].substr(5);
    } else if (args[i] == "--help" || args[i] == "-h") {
      const std::string help = EsfCommandHelp(command);
      out << (help.empty() ? EsfUsage() : help);
      return 0;
    } else if ((command == "register" || command == "unregister") && args[i] == "--module") {
      return EsfUsageError(err, "--module needs a PATH");
    } else if (args[i] == "--db") {
      return EsfUsageError(err, "--db needs a FILE");
    } else if (command == "register" || command == "unregister" || command == "classes" || command == "init") {
      return EsfUsageError(err, "unexpected argument '" + args[i] + "' for " + command);
    } else {
      break;
    }
  }
  if (command != "register" && command != "unregister" && command != "classes" && command != "init")
    return EsfUsageError(err, "unknown command '" + command + "'");
  if (command == "init") return RunInit(database, out, err);

  registry = EsfChooseRegistry(registryGiven, registry, err);
  if (registry.empty()) return 1;
  if (registry[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) registry = std::string(cwd) + "/" + registry;
  }
  struct stat st {};
  if (stat(registry.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    err << "esf: the registry " << registry << " is a folder: give a registry file (--registry FILE)\n";
    return 1;
  }
  if (command == "unregister" && lstat(registry.c_str(), &st) != 0 && errno == ENOENT) {
    // Nothing is registered there, so the name is likely not the registry meant; a file made now would only
    // hold nothing.
    err << "esf: unregister: the registry " << registry
        << " does not exist, so nothing is registered there: name the registry file the module was registered in "
           "(--registry FILE)\n";
    return 1;
  }
  std::string error;
  if (!RegistryUseFile(registry, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }

  if (command == "classes") return RunClasses(out, err);
  if (module.empty()) module = EsfDefaultModulePath();
  return RunRegistration(command == "register", module, registry, out, err);
}

namespace {

// The options of the commands that take a value, and what the value is.
const std::pair<const char*, const char*> kValueOptions[] = {
    {"--registry", "a FILE"},
    {"--db", "a FILE"},
    {"--module", "a PATH"},
    {"--answer", "a value"},
    {"--dialog", "a value"},
    {"--dialog-file", "a value"},
    {"--file", "a value"},
    {"--menu", "a value"},
    {"--date", "a date YYYY-MM-DD"},
    {"--out", "a FILE"},
    {"--part", "a PART (a number 0 to 5)"},
};

// The global options, wherever they stand, brought before the command, where each command reads them;
// false, with the usage error said, for an option that lacks its value.
[[nodiscard]] bool GlobalOptionsFirst(std::vector<std::string>* args, std::ostream& err, int* status) {
  std::vector<std::string> global, rest;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& a = (*args)[i];
    const char* value = nullptr;
    for (const auto& [option, what] : kValueOptions)
      if (a == option) value = what;
    if (value && i + 1 >= args->size()) {
      *status = EsfUsageError(err, a + " needs " + value);
      return false;
    }
    if (a == "--registry" || a == "--db") {
      // An empty name names no file: it is a mistake of the line, not a file that cannot be opened.
      if ((*args)[i + 1].empty()) {
        *status = EsfUsageError(err, a + " needs " + value + " (an empty name names none)");
        return false;
      }
      global.insert(global.end(), {a, (*args)[++i]});
    } else if (a.rfind("--registry=", 0) == 0 || a.rfind("--db=", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq + 1 == a.size()) {
        *status = EsfUsageError(err, a.substr(0, eq) + " needs a FILE (an empty name names none)");
        return false;
      }
      global.insert(global.end(), {a.substr(0, eq), a.substr(eq + 1)});
    } else {
      rest.push_back(a);
      // A value is the option's, whatever it looks like.
      if (value) rest.push_back((*args)[++i]);
    }
  }
  global.insert(global.end(), rest.begin(), rest.end());
  *args = std::move(global);
  return true;
}

// A command that did not succeed under a file-size limit names the limit: past it every write, of the
// database, its log or a temporary file of a query, fails as on a full disk.
int NoteFileSizeLimit(int status, std::ostream& err) {
  struct rlimit limit {};
  if (status != 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    err << "esf: this process may write files of at most " << limit.rlim_cur
        << " bytes (ulimit -f): a write past that is refused whatever room the disk has\n";
  return status;
}

int RunCommand(std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const int list = EsfListMain(args, out, err);
    if (list >= 0) return list;
    const int service = EsfServiceMain(args, out, err);
    if (service >= 0) return service;
    const int ledger = EsfLedgerMain(args, out, err);
    if (ledger >= 0) return ledger;
    const int object = EsfObjectMain(args, out, err);
    if (object >= 0) return object;
    const int setting = EsfSettingMain(args, out, err);
    if (setting >= 0) return setting;
    const int statement = EsfStatementMain(args, out, err);
    return statement >= 0 ? statement : EsfMain(args, out, err);
  } catch (const _com_error& e) {
    // A database call of esf's own that failed (a busy database past its time-out): whatever the
    // command did is not known to be stored, so it is not reported done.
    const _bstr_t text = e.Description();
    err << "esf: "
        << (e.Error() == DB_E_ABORTLIMITREACHED
                ? "Baza danych jest zajęta przez inną operację. Spróbuj ponownie."
                : (text.length() ? _com_util::ToUtf8(static_cast<const wchar_t*>(text)) : HrText(e.Error())))
        << "\n";
    return 1;
  }
}

}  // namespace

int EsfRun(std::vector<std::string> args, std::ostream& out, std::ostream& terminal) {
  // Whatever a line on err carries from a file, a library or the module is shown, not acted on.
  TerminalSafeStream err(terminal);
  // A name given with a line feed in it (a file's, a step file's after its window's "ID:") stays on its
  // message's one line wherever a message quotes it.
  std::vector<std::string> names;
  for (const std::string& a : args)
    if (a.find('\n') != std::string::npos) {
      names.push_back(a);
      for (const char mark : {':', '='})
        if (const size_t at = a.find(mark); at != std::string::npos && a.find('\n', at) != std::string::npos)
          names.push_back(a.substr(at + 1));
    }
  err.KeepWhole(std::move(names));
  if (int status = 0; !GlobalOptionsFirst(&args, err, &status)) return status;
  return NoteFileSizeLimit(RunCommand(args, out, err), err);
}
