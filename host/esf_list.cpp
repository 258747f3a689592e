// The statement list's commands run by name, each judged by what it stored for the statement it names.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <streambuf>

#include "connector/interfaces/esf_connector.h"
#include "host/data/record_lookups.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/esf_service.h"
#include "host/esf_service_internal.h"
#include "host/frame/host_frame.h"
#include "host/host_instance.h"
#include "host/ui/cli_ui_driver.h"
#include "interfaces/module.h"
#include "platform/base/whole_file.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/oledate.h"
#include "platform/mfc/ui_actions.h"

using namespace esf_service;

namespace {

// The statement list's commands that esf runs by name: how many numbers follow the name (the statement's
// id, then a part), the command of the list, whether a file follows (the one its file dialog is
// answered with), the steps on the window the command opens, whether the command works on the
// statement's sending data, whether it runs when the list disables it (its handler then says why), and
// whether it is a command of the part list, run on the row of the part given.
struct ListVerb {
  const char* name;
  int numbers;
  UINT command;
  bool file = false;
  const char* steps = nullptr;
  bool sending = false;
  bool always = false;
  bool onPart = false;
};
// The notice about the order of signing and exporting needs no answer.
const char kExportNotice[] = "26258:ok";
// The signatures window (the list's command 16585) shows that notice each time it opens.
constexpr UINT kSignaturesCommand = 16585;
const char kSignaturesNotice[] = "26258:ok";
const ListVerb kListVerbs[] = {
    {"define", 0, 13312},
    {"compute", 2, 13313},
    {"edit-part", 2, 16575, false, nullptr, false, false, true},
    {"withdraw-part", 2, 16579, false, nullptr, false, false, true},
    {"edit", 1, 13328},
    {"approve", 1, 16583},
    {"withdraw", 1, 16584},
    {"delete", 1, 13344},
    {"import", 0, 16582, true, "7000:ok"},
    {"export", 1, 16580, true, kExportNotice, false, true},
    {"export-signed", 1, 16581, true, kExportNotice},
    {"sign", 1, kSignaturesCommand, false, "7028:click=3021,close", true},
    {"import-signed", 1, kSignaturesCommand, true, "7028:click=3035,close", true},
    {"send", 1, 16591, false, "3013:click=3020,close", true},
    {"upo", 1, 16591, false, "3013:click=3029,close", true},
};
// The statement list's part grid.
constexpr char kPartGrid[] = "59649/59904";
// The name in the statement's window.
constexpr int kStatementNameEdit = 154;
// The approval-date window and its date.
constexpr int kApprovalDialog = 26255;
constexpr int kApprovalDateEdit = 3010;

// Whether the module announced, once it was stored, the change the command is for: a new statement
// (define, import), a part computed, the statement saved (edit, approval, the export's mark) or deleted,
// or its sending data changed (a signature, a sending, a receipt: what the statement's row shows of it).
// Only this process's module announces to this host, so another person's work at the same time is not
// taken for this command's.
bool Announced(const std::vector<esf::host::HostInstance::Notice>& notices, size_t from, const ListVerb& verb, long id,
               long* made) {
  const std::string name = verb.name;
  for (size_t k = from; k < notices.size(); ++k) {
    const auto& n = notices[k];
    const bool header = n.clsid == CLSID_CoSprawozdanieFinHeader;
    const bool ours = header && n.id.vt != VT_EMPTY && n.id.vt != VT_NULL && esf::host::VariantToLong(n.id) == id;
    if (name == "define" || name == "import") {
      if (header && n.kind == rhtPostAdd) {
        if (n.id.vt != VT_EMPTY && n.id.vt != VT_NULL) *made = esf::host::VariantToLong(n.id);
        return true;
      }
    } else if (name == "compute" || verb.onPart) {
      if (n.clsid == CLSID_CoSprawozdanieFinElement && (n.kind == rhtPostAdd || n.kind == rhtPostEdit)) return true;
    } else if (name == "delete") {
      if (ours && n.kind == rhtPostDelete) return true;
    } else if (ours && n.kind == rhtPostEdit) {
      return true;
    }
  }
  return false;
}

// Counts what is written to a stream while it lives, passing it on: a command that changed nothing says why.
class WrittenCount final : public std::streambuf {
 public:
  explicit WrittenCount(std::ostream& stream) : stream_(stream), next_(stream.rdbuf(this)) {}
  ~WrittenCount() override { stream_.rdbuf(next_); }
  WrittenCount(const WrittenCount&) = delete;
  WrittenCount& operator=(const WrittenCount&) = delete;
  std::streamsize count = 0;

 protected:
  int overflow(int c) override {
    if (c == std::char_traits<char>::eof()) return 0;
    ++count;
    return next_->sputc(char(c));
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    count += size;
    return next_->sputn(text, size);
  }
  int sync() override { return next_->pubsync(); }

 private:
  std::ostream& stream_;
  std::streambuf* next_;
};

// Why a window confirmed with nothing changed changed nothing.
constexpr char kConfirmedAsItWas[] = "its window was confirmed with every value as it was stored";

// The statement's state that the list's commands and the sending window go by.
struct StatementState {
  bool found = false, approved = false, kas = false, signedFile = false, package = false;
  LONG parts = 0, sendingStatus = 0;
  LONG computed = 0, approvedParts = 0;  // the parts that have an element, and those approved
  std::string reference;
  DATE from = 0, to = 0;  // its period
};

StatementState ReadState(esf::host::HostDatabase& db, long id) {
  StatementState state;
  _RecordsetPtr header = esf::host::QueryRecords(
      db.Plain(),
      L"SELECT sfn_Zatwierdzony, sfn_MiejsceSkladania, sfn_WybraneRodzaje, sfn_OkresOd, sfn_OkresDo FROM "
      L"es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
      {_variant_t(LONG(id))});
  if (header->GetadoEOF()) return state;
  state.found = true;
  for (auto [field, day] : {std::pair(L"sfn_OkresOd", &state.from), std::pair(L"sfn_OkresDo", &state.to)}) {
    _variant_t value = header->GetCollect(_variant_t(field));
    if (SUCCEEDED(VariantChangeType(&value, &value, 0, VT_DATE))) *day = value.date;
  }
  state.approved = esf::host::VariantToLong(header->GetCollect(_variant_t(L"sfn_Zatwierdzony"))) != 0;
  const _variant_t place = header->GetCollect(_variant_t(L"sfn_MiejsceSkladania"));
  state.kas = !VariantIsNull(place) && esf::host::VariantToLong(place) == 1;
  state.parts = esf::host::VariantToLong(header->GetCollect(_variant_t(L"sfn_WybraneRodzaje")));
  _RecordsetPtr elements = esf::host::QueryRecords(
      db.Plain(), L"SELECT sfe_Rodzaj, sfe_Zatwierdzony FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ?",
      {_variant_t(LONG(id))});
  for (; !elements->GetadoEOF(); elements->MoveNext()) {
    const LONG part = esf::host::VariantToLong(elements->GetCollect(_variant_t(L"sfe_Rodzaj")));
    if (part < 0 || part > 5) continue;
    state.computed |= 1L << part;
    if (esf::host::VariantToLong(elements->GetCollect(_variant_t(L"sfe_Zatwierdzony"))) != 0)
      state.approvedParts |= 1L << part;
  }
  // The files' lengths, which SQLite reads from the row's header: their megabytes are not read to tell they are there.
  _RecordsetPtr sending = esf::host::QueryRecords(
      db.Plain(),
      L"SELECT sfw_Status, length(sfw_XMLPodpisany) IS NOT NULL AS Podpisany, COALESCE(sfw_NrReferencyjny, '') AS "
      L"Numer, length(sfw_PaczkaZip) IS NOT NULL AS Paczka FROM es_WysylkaElektroniczna "
      L"WHERE sfw_IdNaglowka = ?",
      {_variant_t(LONG(id))});
  if (!sending->GetadoEOF()) {
    state.sendingStatus = esf::host::VariantToLong(sending->GetCollect(_variant_t(L"sfw_Status")));
    state.signedFile = esf::host::VariantToLong(sending->GetCollect(_variant_t(L"Podpisany"))) != 0;
    state.package = esf::host::VariantToLong(sending->GetCollect(_variant_t(L"Paczka"))) != 0;
    const _variant_t number = sending->GetCollect(_variant_t(L"Numer"));
    if (number.vt == VT_BSTR) state.reference = _com_util::ToUtf8(number.bstrVal);
  }
  return state;
}

}  // namespace

bool EsfSelectPartRow(HWND view, LONG chosen, long part, std::string* error) {
  LONG row = 1;
  for (long k = 0; k < part; ++k) row += (chosen >> k) & 1;
  CScriptedUiDriver::DialogScript steps;
  if (!CCommandLineUiDriver::ParseSteps(std::string("cell=") + kPartGrid + "=" + std::to_string(row) + ":1", &steps,
                                        error))
    return false;
  for (const auto& step : steps.steps)
    if (!step(view, *error)) return false;
  return true;
}

namespace {

// The newest line of the sending logs (0 with none).
LONG LastLogLine(esf::host::HostDatabase& db) {
  try {
    return esf::host::VariantToLong(
        esf::host::QueryValue(db.Plain(), L"SELECT COALESCE(MAX(sfwl_Id), 0) FROM es_WysylkaElektronicznaLog", {}));
  } catch (const _com_error&) {
    return 0;  // a log that cannot be read has nothing to add
  }
}

// The lines of the statement's sending log written after line `after` by this process, in order: another
// workstation's lines of the same time are no reasons of this command.
std::vector<std::string> LogLinesSince(esf::host::HostDatabase& db, long id, LONG after,
                                       const std::set<int64_t>& ours) {
  std::vector<std::string> lines;
  try {
    _RecordsetPtr rs = esf::host::QueryRecords(
        db.Plain(),
        L"SELECT sfwl_Id, sfwl_Opis FROM es_WysylkaElektronicznaLog JOIN es_WysylkaElektroniczna ON "
        L"sfw_Id = sfwl_IdWysylki WHERE sfw_IdNaglowka = ? AND sfwl_Id > ? ORDER BY sfwl_Id",
        {_variant_t(LONG(id)), _variant_t(after)});
    for (; !rs->GetadoEOF(); rs->MoveNext()) {
      if (!ours.count(esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfwl_Id"))))) continue;
      const _variant_t text = rs->GetCollect(_variant_t(L"sfwl_Opis"));
      if (text.vt == VT_BSTR && text.bstrVal && SysStringLen(text.bstrVal))
        lines.push_back(_com_util::ToUtf8(text.bstrVal, SysStringLen(text.bstrVal)));
    }
  } catch (const _com_error&) {
    // Nothing more to say than the command itself says.
  }
  return lines;
}

// Signing and sending go through the connector, a COM server of its own: without it the windows say
// only that the operation failed, with the code of a class that is not registered.
bool ConnectorRegistered() {
  HKEY key = nullptr;
  if (RegOpenInprocServerKey(CLSID_CoEsfConnector, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Why the list does not offer the command for the statement now, in words; empty when its state does
// not tell.
std::string WhyNotOffered(const StatementState& state, const ListVerb& verb, long id, long part) {
  const std::string name = verb.name, n = std::to_string(id);
  // The list shows the statements of its period: over a period that ends before it starts it shows none.
  if (state.from > state.to)
    return "its period is reversed (it starts on " + COleDateTime(state.from).Format("%Y-%m-%d").str() +
           ", after its end on " + COleDateTime(state.to).Format("%Y-%m-%d").str() +
           "), and the list shows no "
           "statement over such a period";
  if (name == "compute" || (verb.onPart && !(state.parts & (1L << part)))) {
    std::string parts;
    for (int k = 0; k < 6; ++k)
      if (state.parts & (1L << k)) parts += (parts.empty() ? "" : ", ") + std::to_string(k);
    return "part " + std::to_string(part) + " is not among the parts chosen for it (" +
           (parts.empty() ? std::string("none") : parts) + ")";
  }
  if (name == "approve") return state.approved ? "it is approved already" : "";
  if (verb.onPart && !(state.computed & (1L << part)))
    return "part " + std::to_string(part) + " is not computed (esf compute " + n + " " + std::to_string(part) +
           " computes it)";
  if (name == "withdraw-part")
    return !(state.approvedParts & (1L << part)) ? "part " + std::to_string(part) + " is not approved" : "";

  if (!state.approved) return "it is not approved (esf approve " + n + " --date YYYY-MM-DD approves it)";
  if ((name == "send" || name == "upo") && !state.kas)
    return "it is filed with the court register (KRS), and only statements filed with the tax administration "
           "(KAS) are sent";
  return "";
}

// The statement went out: its status or package says so, or a reference number stands for its filing.
bool Filed(const StatementState& state) {
  return state.sendingStatus >= 2 || state.package || !state.reference.empty();
}

// Why the command found its statement changed by another while it ran, in the module's words: the state read
// before it let it go on, the state now would have refused it (its window's link disabled); "" when not so.
std::string ChangedMeanwhile(const StatementState& before, const StatementState& now, const std::string& name) {
  const bool changesSignatures = name == "sign" || name == "import-signed";
  if ((name == "send" || changesSignatures) && Filed(now) && !Filed(before))
    return "e-Sprawozdanie zostało w tym czasie wysłane przez innego użytkownika" +
           (now.reference.empty() ? std::string() : ", numer referencyjny " + now.reference) +
           (changesSignatures ? ": jego podpisów nie można już zmienić." : ".");
  if (name == "send" && before.signedFile && !now.signedFile)
    return "e-Sprawozdanie nie jest podpisane: jego podpisy usunął w tym czasie inny użytkownik.";
  return "";
}

// Why the command would be refused although the list offers it (the sending window's link is disabled,
// the statement refuses the withdrawal), in words; empty when nothing stands in its way.
std::string WhyRefused(const StatementState& state, const ListVerb& verb, long id) {
  const std::string name = verb.name, n = std::to_string(id);
  // The signatures window offers nothing once the statement went out (a number typed in says it went): its
  // signatures are what was sent.
  const bool sent = Filed(state);
  if ((name == "sign" || name == "import-signed") && sent)
    return "statement " + n + (name == "sign" ? " cannot be signed" : " takes no signed file") +
           ": it is sent already" + (state.reference.empty() ? "" : ", reference number " + state.reference) +
           ", and its signatures stay those it was sent with";
  if (name == "withdraw" && state.sendingStatus != 0 && !sent)
    return "the approval of statement " + n +
           " cannot be withdrawn: it is signed (its signatures would no longer match it); remove its signatures "
           "first with \"Usuń wszystkie podpisy\" (3036) in its signatures window: esf sign " +
           n + " --dialog 7028:click=3036,close --answer yes";
  if (name == "withdraw" && state.sendingStatus != 0)
    return "the approval of statement " + n +
           " cannot be withdrawn: it is sent (its signatures and sending data would no longer match it)";
  if (name == "send" && !state.signedFile)
    return "statement " + n + " cannot be sent: it is not signed (esf sign " + n + " signs it)";
  if (name == "send" && !state.reference.empty())
    return "statement " + n + " is sent already, reference number " + state.reference + " (esf upo " + n +
           " fetches its receipt)";
  if (name == "upo" && state.reference.empty())
    return "statement " + n + " has no receipt to fetch: it is not sent (esf send " + n + " sends it)";
  // A receipt held is weighed by the module against what the gateway gives: one that names no document gives
  // way to one that names the signed file, and over that one the window says it is held without asking.
  return "";
}

// Whether the statement's row is gone now: deleted meanwhile by another at the same time. False when that
// cannot be read.
bool StatementGone(esf::host::HostDatabase& db, long id) {
  try {
    return esf::host::QueryRecords(db.Plain(), L"SELECT sfn_Id FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
                                   {_variant_t(LONG(id))})
        ->GetadoEOF();
  } catch (const _com_error&) {
    return false;  // not known to be gone: the command's own reason stands
  }
}

}  // namespace

int EsfListMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  if (!ReadCommandLine(args, &line)) return -1;
  const ListVerb* verb = nullptr;
  for (const ListVerb& v : kListVerbs)
    if (args[line.at] == v.name) verb = &v;
  if (!verb) return -1;
  std::vector<std::string> rest(args.begin() + long(line.at) + 1, args.end());
  CCommandLineUiDriver driver(out);
  // A file's name refused is no line written wrong: it is refused as a name the system cannot look up is.
  const auto usage = [&](const std::string& what) {
    if (!driver.nameRefused) return EsfUsageError(err, what);
    err << "esf: " << what << "\n";
    return 1;
  };
  if (EsfHelpAsked(verb->name, rest, out)) return 0;
  // The module's windows and the host's own that its commands open (the commune lookup's list).
  driver.SetWindows({ESF_DIALOG_IDS, esf::host::HOST_LOOKUP_DIALOG});
  std::string error;
  if (!driver.ParseOptions(rest, &error)) return usage(error);
  long id = 0, part = 0;
  if (verb->numbers >= 1 && (rest.empty() || !ParseNumber(rest[0], &id) || id < 1))
    return usage(std::string(verb->name) + " needs the ID of a statement (a number from 1)");
  if (verb->numbers == 2 && (rest.size() < 2 || !ParseNumber(rest[1], &part) || part > 5))
    return usage(std::string(verb->name) + " needs the PART " + (verb->onPart ? "of the statement" : "to compute") +
                 " (a number 0 to 5)");
  std::string file;
  if (verb->file) {
    // An empty name names no file (an empty --file answer cancels the dialog; a FILE is what the command is for).
    if (rest.size() <= size_t(verb->numbers) || rest[size_t(verb->numbers)].empty())
      return usage(std::string(verb->name) + " needs the FILE");
    // Two answers to its one file dialog: which one is meant is not for esf to guess.
    if (driver.fileAnswers)
      return usage(std::string(verb->name) + " takes its FILE once: give it as FILE or with --file, not both");
    file = rest[size_t(verb->numbers)];
    rest.erase(rest.begin() + verb->numbers);
    // The list asks for the file in its file dialog.
    std::vector<std::string> answers = {"--file", file};
    if (!driver.ParseOptions(answers, &error, false)) return usage(error);
  }
  if (std::string(verb->name) == "approve") {
    // The date of drawing up goes into the approval-date window.
    const auto at = std::find(rest.begin(), rest.end(), "--date");
    if (at == rest.end() || at + 1 == rest.end()) return usage("approve needs --date YYYY-MM-DD");
    if (std::string why; !EsfParseDay(*(at + 1), &why)) return usage(why);
    std::vector<std::string> steps = {"--dialog", std::to_string(kApprovalDialog) + ":set=" +
                                                      std::to_string(kApprovalDateEdit) + "=" + *(at + 1) + ",ok"};
    rest.erase(at, at + 2);
    if (!driver.ParseOptions(steps, &error, false)) return usage(error);
  }
  if (verb->steps) {
    std::vector<std::string> steps = {"--dialog", verb->steps};
    if (verb->command == kSignaturesCommand) steps.insert(steps.end(), {"--dialog", kSignaturesNotice});
    if (!driver.ParseOptions(steps, &error, false)) return usage(error);
  }
  if (rest.size() > size_t(verb->numbers)) return usage("unexpected argument '" + rest[size_t(verb->numbers)] + "'");
  // A file to read that is not there: the module would say only that it cannot open it.
  if (verb->file && (std::string(verb->name) == "import" || std::string(verb->name) == "import-signed")) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
      err << "esf: cannot read " << file << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }

  const std::string registry = EsfChooseRegistry(line.registryGiven, line.registry, err);
  if (registry.empty()) return 1;
  if (!RegistryUseFile(registry, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  CUiDriverScope scope(&driver);
  EsfServiceSession session;
  bool found = true;
  if (EsfOpenStatementList(line.databaseGiven, line.database, id, verb->name, &session, &found, err)) return 1;
  if (!found) {
    err << "esf: there is no statement " << id << "\n";
    return 1;
  }
  StatementState state;
  if (id) {
    try {
      state = ReadState(*session.db, id);
    } catch (const _com_error& e) {
      err << "esf: statement " << id << " cannot be read: " << EsfComFailure(e) << "\n";
      return 1;
    }
  }
  // A command of the part list runs on the part's row, as a person chooses it there.
  const UINT command = verb->onPart ? verb->command : verb->command + UINT(part);
  // A part not chosen has no row: the command would run on whichever row is current; one not computed has
  // nothing to change.
  if (verb->onPart && (!(state.parts & (1L << part)) || !(state.computed & (1L << part)))) {
    err << "esf: the list does not offer " << verb->name << " for statement " << id
        << " now: " << WhyNotOffered(state, *verb, id, part) << "\n";
    return 1;
  }
  if (verb->onPart && !EsfSelectPartRow(session.view, state.parts, part, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  // A person cannot choose a command the list disables, unless its handler is the one that refuses.
  bool enabled = false, handled = false;
  if (!verb->always && SUCCEEDED(session.frame->CommandState(command, &enabled, &handled)) && handled && !enabled) {
    // The state read above may be older than the list's: a statement deleted since is the reason.
    if (id && StatementGone(*session.db, id)) {
      err << "esf: " << verb->name << ": statement " << id
          << " was deleted while the command ran, by another at the same time\n";
      out << verb->name << ": nothing changed\n";
      return 1;
    }
    const std::string why = id ? WhyNotOffered(state, *verb, id, part) : std::string();
    err << "esf: the list does not offer " << verb->name << (id ? " for statement " + std::to_string(id) : "") << " now"
        << (why.empty() ? "" : ": " + why) << "\n";
    return 1;
  }
  if (const std::string why = id ? WhyRefused(state, *verb, id) : std::string(); !why.empty()) {
    err << "esf: " << why << "\n";
    return 1;
  }
  // What the gateway answered is written to the sending's log: a command that changed nothing says it.
  const LONG logBefore = verb->sending ? LastLogLine(*session.db) : 0;
  // A file command writes only a new file (its dialog refuses one that is there).
  const bool fileBefore = !file.empty() && EsfFileIsThere(file);
  const size_t noticesBefore = session.host->Notices().size();
  SetErrorInfo(0, nullptr);
  HRESULT hr = S_OK;
  Stored stored;
  try {
    const StoredRecorder recorder(*session.db, id);
    hr = session.frame->RunCommand(command);
    stored = recorder.Read();
    // A menu it opened whose choice it did not offer enabled ran nothing there: a step that could not be done.
    driver.StopAtMenuRefusal();
  } catch (const _com_error& e) {
    err << "esf: statement " << id << " cannot be read: " << EsfComFailure(e) << "\n";
    return 1;
  }
  const WrittenCount said(err);
  bool changed = false;
  long made = 0;  // the new statement's id
  const std::string name = verb->name;
  const bool changesInItsWindow = name == "edit" || name == "edit-part";
  // A file written from a save dialog's answer by this process: one found under the name may be another's,
  // written there meanwhile, while this command's write was refused.
  const auto wroteSaved = [&](const std::string& path) {
    return std::find(driver.saved.begin(), driver.saved.end(), path) != driver.saved.end() &&
           WholeFileWasWritten(path) && EsfFileIsThere(path);
  };
  if (name == "export-signed") {
    changed = !fileBefore && wroteSaved(file);
  } else {
    // What the module stored for the command's statement (or its part) says it is done, whether or not
    // its save announced a change.
    // A window that changes what is stored announces its save also when it wrote it as it was: its rows say.
    changed = (!changesInItsWindow && Announced(session.host->Notices(), noticesBefore, *verb, id, &made)) ||
              (name == "define" || name == "import" ? stored.made != 0
               : name == "compute" || verb->onPart  ? stored.OfPart(id, part)
                                                    : stored.Of(id));
    if (!made && (name == "define" || name == "import")) made = stored.made;
    // An export is done when its file is there and the statement's mark is stored: a file whose mark
    // could not be stored is reported, not passed as done.
    if (std::string(verb->name) == "export") changed = changed && !fileBefore && wroteSaved(file);
  }
  // A command of the sending window is done as well when it wrote the file a --file answered (the receipt
  // saved from it): no save dialog is answered with a file that is there. Another command's file is no more
  // than a by-product (a document that failed the approval, saved for analysis).
  // Whether the command stored what it was for, apart from a file it wrote or a document it showed.
  const bool storedChange = changed && name != "export-signed";
  if (!verb->file && verb->sending && std::any_of(driver.saved.begin(), driver.saved.end(), wroteSaved)) changed = true;
  // What was asked, read from what is stored now: an approval or its withdrawal is done when the statement
  // (or part) is stored so, whatever else its save wrote.
  std::string unmet;
  if (changed && (name == "approve" || name == "withdraw" || name == "withdraw-part")) {
    try {
      const StatementState now = ReadState(*session.db, id);
      if (name == "approve" && !now.approved)
        unmet = "statement " + std::to_string(id) + " is not approved";
      else if (name == "withdraw" && now.approved)
        unmet = "statement " + std::to_string(id) + " is approved still";
      else if (name == "withdraw-part" && (now.approvedParts & (1L << part)))
        unmet = "part " + std::to_string(part) + " of statement " + std::to_string(id) + " is approved still";
    } catch (const _com_error&) {
      // Unread, the command is judged by what it stored.
    }
    if (!unmet.empty()) changed = false;
  }
  // Showing the receipt held is what the person asked of the sending window, though nothing is stored.
  if (std::string(verb->name) == "upo" && !driver.documents.empty()) changed = true;
  // A file answered for a new file, found under its name now though this process's write is not: another
  // process took the name first, and the answer is refused as one naming a file that is there.
  if (!changed)
    for (const std::string& path : driver.saved)
      if (!WholeFileWasWritten(path) && EsfFileIsThere(path)) driver.RefuseTaken(path);
  // A step that could not be done: the command was not done as asked, whatever it got to. So is a value typed
  // that its field refused, keeping what it held, while the window stored the rest.
  const std::string refusedTyped = driver.RefusedTyped();
  bool stopped = driver.Stopped() || (changed && !refusedTyped.empty());
  // Offered only while the statement is not sent: one found sent now (a sending the gateway took, which the
  // module settled first) stored that sending, and its signatures stay those it went with.
  if (changed && (name == "sign" || name == "import-signed")) {
    try {
      const StatementState now = ReadState(*session.db, id);
      stopped = stopped || Filed(now);
    } catch (const _com_error&) {
      // Unread, the command is judged by what it stored.
    }
  }
  // A statement deleted meanwhile, by another at the same time: whatever the module then found missing
  // (its parts, its document) is no reason of its own.
  // A delete that did not store its deletion found the statement gone: another deleted it.
  if (!changed && id) {
    if (StatementGone(*session.db, id)) {
      err << "esf: " << name << ": statement " << id
          << " was deleted while the command ran, by another at the same time\n";
      driver.Report(err, name, true);
      out << name << ": nothing changed\n";
      return 1;
    }
  }
  // A sending stored without the package that went is not whole either: its number is kept, its archive
  // is not.
  if (name == "send" && changed) {
    try {
      stopped = stopped || !ReadState(*session.db, id).package;
    } catch (const _com_error&) {
      // Unread, the sending is judged by what its save announced, as every other command's.
    }
  }
  if (FAILED(hr) && ErrorDescription().size()) err << "esf: " << Failure(hr) << "\n";
  if (!changed) {
    // The module's database messages do not name the cause; a full disk, or a table or column damaged, is
    // worth saying.
    if (const std::string damage = DatabaseDamage(session.db->Path()); !damage.empty())
      err << "esf: " << damage << "\n";
    DiskFullNote(_com_util::ToUtf8(session.db->Path()), err);
    ReadOnlyNote(_com_util::ToUtf8(session.db->Path()), err);
    if (!file.empty()) DiskFullNote(file, err);
  }
  // A file refused or not given is the reason, whatever the sending window would have needed.
  if (!changed && verb->sending && driver.unsaved.empty() && !ConnectorRegistered())
    err << "esf: the connector is not registered (`"
        << EsfRegisterCommand(std::filesystem::path(EsfDefaultModulePath()).parent_path().lexically_normal().string() +
                              "/libconnector.so")
        << "` registers it)\n";
  // A window whose link the other's change disabled says only that its step could not be done: the new state is
  // the reason.
  std::string meanwhile;
  if (!changed && id && driver.Stopped()) {
    try {
      meanwhile = ChangedMeanwhile(state, ReadState(*session.db, id), name);
    } catch (const _com_error&) {
      // Unread, the step that could not be done is the reason.
    }
  }
  const std::string reason = !meanwhile.empty() ? meanwhile : changed && !stopped ? std::string() : driver.Reason();
  // The question says what it was about (the schemas' reason an import asks about): it is named.
  if (!changed && reason.empty() && !driver.defaulted.empty())
    err << "esf: " << verb->name << ": \"" << CCommandLineUiDriver::OneLine(driver.defaulted.front())
        << "\" was answered with the answer that changes nothing, as no --answer was given for it"
        << (driver.defaulted.size() > 1 ? " (nor for " + std::to_string(driver.defaulted.size() - 1) + " more)" : "")
        << " (--answer yes answers Yes)\n";
  // A file refused is said with the refusals; a save dialog left without a file is said here.
  if (!changed && reason.empty() && !driver.unsaved.empty() && !driver.unsaved.front().refused)
    err << "esf: " << verb->name << ": " << driver.TakeUnsaved(0) << "\n";
  if (stopped && changed) {
    const std::string failed = !refusedTyped.empty()    ? refusedTyped
                               : !driver.errors.empty() ? CCommandLineUiDriver::OneLine(driver.errors.front())
                               : reason.empty()         ? "a step failed"
                                                        : reason;
    const auto written = std::find_if(driver.saved.begin(), driver.saved.end(), wroteSaved);
    if (written != driver.saved.end()) {
      // A file written is what the command was for, and done: run again, it would refuse the file that is there.
      err << "esf: " << name << ": " << *written << " was written; a step could not be done: " << failed << "\n";
      stopped = false;
    } else if (!storedChange) {
      // Shown, not stored (the receipt held): nothing is there that a second run would do twice.
      err << "esf: " << name << ": nothing was stored, and the command did not end as asked: " << failed << "\n";
    } else {
      // Stored, yet a step after it failed: what was stored is said with the step, so that it is not done twice.
      const std::string what = name == "define" || name == "import" ? "statement " + std::to_string(made)
                               : name == "compute" || verb->onPart
                                   ? "part " + std::to_string(part) + " of statement " + std::to_string(id)
                               : verb->sending ? "the sending data of statement " + std::to_string(id)
                                               : "statement " + std::to_string(id);
      err << "esf: " << name << ": " << what << " was stored, but the command did not end as asked: " << failed << "\n";
    }
  }
  if (!meanwhile.empty()) err << "esf: " << name << ": " << meanwhile << "\n";
  driver.Report(err, verb->name, changed || !meanwhile.empty());
  // The window confirmed and saved with nothing changed: said, as a window cancelled is.
  if (!changed && changesInItsWindow && reason.empty() &&
      Announced(session.host->Notices(), noticesBefore, *verb, id, &made))
    err << "esf: " << name << ": nothing changed: " << kConfirmedAsItWas << "\n";
  // A file the module wrote on the way (the document that failed, for analysis) is no sign of the command done.
  if (!changed)
    for (const std::string& path : driver.saved)
      if (wroteSaved(path))
        err << "esf: " << name << ": " << path << " was written (what the module saved on the way)\n";
  if (!unmet.empty()) err << "esf: " << name << ": " << unmet << "\n";
  // What the sending window showed is written to its log as well: said once, after the reason.
  if (!changed && verb->sending)
    for (const std::string& line : LogLinesSince(*session.db, id, logBefore, stored.logLines))
      if (CCommandLineUiDriver::OneLine(line) != reason) err << "esf: " << verb->name << ": " << line << "\n";
  // A second statement of the same name: the statement's window refuses it, and a new name is given there.
  if (!changed && std::string(verb->name) == "import" && driver.TipAt(kStatementNameEdit))
    err << "esf: give the statement a name of its own: --dialog \"7000:set=" << kStatementNameEdit << "=NAME,ok\"\n";
  if (stopped && changed) {
    out << verb->name << ": not done\n";
    return 1;
  }
  // Nothing changed and nothing said why (its window cancelled, its question answered No as asked): said so.
  if (!changed && said.count == 0) err << "esf: " << name << ": nothing changed: it stored nothing\n";
  out << verb->name << (changed ? ": done" : ": nothing changed")
      << (changed && made > 0 ? ", statement " + std::to_string(made) : std::string()) << "\n";
  return changed ? 0 : 1;
}
