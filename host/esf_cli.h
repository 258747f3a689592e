// The esf command: how a person runs the module on this platform.
//
//   esf [--registry FILE] register [--module PATH]
//   esf [--registry FILE] unregister [--module PATH]
//   esf [--registry FILE] classes
//   esf [--db FILE] init
//   esf help | -h | --help | --version
//
// Global options may stand anywhere on the line. The registry file is --registry, else $ESF_REGISTRY, else
// the per-user file ($XDG_CONFIG_HOME or ~/.config)/esf/registry. The module is --module, else the
// libvestrano.so in the lib folder beside the folder of the esf program.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/comdef.h"

namespace esf::host {
class HostDatabase;
}

// Runs one command line of esf (without the program name), the statement commands included; returns
// the exit status: 0 done, 1 the command failed or was refused, 2 bad usage.
int EsfRun(std::vector<std::string> args, std::ostream& out, std::ostream& err);
// The same for the commands above (and help and the version), without the statement commands.
int EsfMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Takes the global option at args[*i] (--registry FILE, --registry=FILE or --db FILE), moving *i past
// its value; false, with nothing taken, when args[*i] is none of them or lacks its FILE.
bool EsfGlobalOption(const std::vector<std::string>& args, size_t* i, std::string* registry, bool* registryGiven,
                     std::string* database, bool* databaseGiven);

// Says what is wrong with the command line, and where the usage is, on err; returns 2, the status of bad
// usage.
int EsfUsageError(std::ostream& err, const std::string& what);

// Writes the command's help to out when its arguments ask for it (-h or --help anywhere among them).
bool EsfHelpAsked(const std::string& command, const std::vector<std::string>& rest, std::ostream& out);
// The lines of the usage that describe the command, under a line naming it; empty for no command.
std::string EsfCommandHelp(const std::string& command);

// Opens the host database: the one given by --db, else the per-user one. False, with the reason written to
// err (and the command that makes a missing one), when there is none or it does not open.
[[nodiscard]] bool EsfOpenDatabase(bool databaseGiven, const std::string& database,
                                   std::unique_ptr<esf::host::HostDatabase>* db, std::ostream& err);

// Why a class of the module cannot be created when the registry does not know it, with the command that
// registers it in the registry this command uses.
std::string EsfNotRegistered();
// The command that registers the module (or the module at that path) in the registry this command uses.
std::string EsfRegisterCommand(const std::string& module = "");

// Exactly YYYY-MM-DD of a day that exists (0100-01-01 to 9999-12-31); why, when given, says what it is not.
[[nodiscard]] bool EsfParseDay(const std::string& text, std::string* why = nullptr);

// Why esf cannot read the file at path from outside (rc as ReadWholeFile gives it), in one line: no such
// file, a folder, not a regular file (a pipe, a device), larger than cap bytes, the most what may hold.
std::string EsfReadFailure(const std::string& path, int rc, size_t cap, const std::string& what);

// The usage text of every command.
std::string EsfUsage();

// The per-user registry file.
std::string EsfDefaultRegistryPath();
// The registry file: the one given, else $ESF_REGISTRY, else the per-user file. Empty, with the
// reason written to err, when there is none.
std::string EsfChooseRegistry(bool given, const std::string& registry, std::ostream& err);
// The module beside the program: <folder of the program>/../lib/libvestrano.so.
std::string EsfDefaultModulePath();
// `esf help WINDOW`: the controls of the window of that id, from its template in the module (or the
// connector) beside esf, each with the steps that act on it; 1 when there is no such window.
int EsfHelpWindow(const std::string& word, std::ostream& out, std::ostream& err);
// Whether a word of `esf help` is a window's id rather than a command.
bool EsfIsWindowId(const std::string& word);

// The ProgIDs of the module's six classes, in the order of its object map.
const std::vector<std::wstring>& EsfModuleProgIds();

// The name of a failure code ("S_OK", "E_FAIL", ...) or its hexadecimal value.
std::string HrText(HRESULT hr);
// What a failure of that code means, in words, for a reason shown to a person where nothing else says why:
// the code itself only for one esf has no words for.
std::string EsfCodeText(HRESULT hr);
// The thread's error description, if a failure left one; empty otherwise.
std::string ErrorDescription();
// A failed database call of esf's own, with the reason its exception carries (the table or column the
// database did not find: "W bazie danych ... nie ma kolumny sfe_Rodzaj: ..."), or the code's words when it carries
// none.
std::string EsfComFailure(const _com_error& e);

// The folder a file of that path is in.
std::string FolderOf(const std::string& path);
// Whether something is found under the path, through its links (a name the system cannot look up, too long or
// through a link that loops, is none).
bool EsfFileIsThere(const std::string& path);
// Says so when the disk that holds path (a file, or the folder it would be in) has no room left: the
// layers below often report that only as an I/O error.
void DiskFullNote(const std::string& path, std::ostream& err);
// Says so when the database, or the folder that holds its journal, cannot be written: the layers below
// report that as a lock or a right refused.
void ReadOnlyNote(const std::string& database, std::ostream& err);
// "the database FILE is damaged: ..." naming the table or column of the current layout the file lacks or
// holds text in where a number belongs; empty when it has none of that.
std::string DatabaseDamage(const std::wstring& database);
