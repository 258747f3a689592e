#include "host/esf_statement.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <ostream>

#include "host/data/data_factory.h"
#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/esf_service.h"
#include "host/host_instance.h"
#include "host/ui/cli_ui_driver.h"
#include "interfaces/module.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/atl/atlbase.h"
#include "platform/base/parse_number.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/oledate.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"

namespace {

const char kUsage[] =
    "  [--db FILE] list                    the statements: id, name, kind, version, period, approval, the\n"
    "                                      parts chosen and computed, the place of filing, the sending\n"
    "  [--db FILE] print ID [--part N] --out FILE.pdf\n"
    "                                      print the statement's title data and signatures, or its part N\n"
    "                                      (0 Wprowadzenie ... 5 Dodatkowe informacje), to a new PDF file\n";

std::string Failure(HRESULT hr) {
  std::string text = ErrorDescription();
  if (text.empty() && hr == REGDB_E_CLASSNOTREG) text = EsfNotRegistered();
  return text.empty() ? EsfCodeText(hr) : text;
}

// The module's questions get the answer that changes nothing; everything shown goes to err.
class CommandDriver : public IUiDriver {
 public:
  explicit CommandDriver(std::ostream& err) : err_(err) {}

  std::deque<std::string> files;  // the answers of the file dialogs, in order
  std::string chosen;             // the last file a dialog was answered with, as used

  int MessageBox(const std::string& text, const std::string& caption, UINT type) override {
    const UINT buttons = type & MB_TYPEMASK;
    const int answer = UiSafeAnswer(type);
    Say("esf: " + (caption.empty() ? "" : caption + ": ") + text + "\n");
    if (buttons != MB_OK)
      Say(std::string("esf: answered ") + (answer == IDYES ? "Yes" : answer == IDNO ? "No" : "Cancel") + "\n");
    return answer;
  }
  bool FileDialog(UiFileRequest& request) override {
    if (files.empty()) return false;
    // The name as given: no default extension, so that the file looked at is the file written.
    std::string path = files.front();
    files.pop_front();
    if (const std::string why = CCommandLineUiDriver::WhyNotWritten(request, path, true); !why.empty()) {
      err_ << "esf: " << why << "\n";
      return false;
    }
    request.path = path;
    // Nobody confirms replacing a file: the answer is for a new file, whatever appears there meanwhile.
    request.newFile = !request.open;
    chosen = path;
    return true;
  }
  void ShowTip(const UiTip& tip) override {
    ++tips;
    Say("esf: " + (tip.title.empty() ? "" : tip.title + ": ") + tip.text + "\n");
  }

  int tips = 0;  // the tips shown (a refused right among them)
  // While held, what the windows show is kept until the command's outcome tells whether it is the reason.
  void Hold() { held_ = true; }
  void Release(bool said) {
    if (said) err_ << kept_;
    kept_.clear();
    held_ = false;
  }

 private:
  void Say(const std::string& line) {
    if (held_)
      kept_ += line;
    else
      err_ << line;
  }

  std::ostream& err_;
  bool held_ = false;
  std::string kept_;
};

// What every command stands on: the driver and the statement list, with its database and host.
struct Session {
  explicit Session(std::ostream& err) : driver(err), scope(&driver) {}
  CommandDriver driver;
  CUiDriverScope scope;
  EsfServiceSession list;
};

[[nodiscard]] bool ParseId(const std::string& text, LONG* id) {
  return ParseWholeNumber<LONG>(text, 1, std::numeric_limits<LONG>::max(), id);
}

int Fail(std::ostream& err, const std::string& what, HRESULT hr) {
  err << "esf: " << what << ": " << Failure(hr) << "\n";
  return 1;
}

std::string KindName(LONG kind) {
  switch (kind) {
    case 1:
      return "Jednostka inna";
    case 2:
      return "Jednostka mała";
    case 3:
      return "Jednostka mikro";
    case 4:
      return "Jednostka organizacji pozarządowych";
    default:
      return "-";
  }
}

std::string Day(const _variant_t& v) {
  if (VariantIsNull(v)) return "-";
  _variant_t date;
  if (FAILED(VariantChangeType(&date, &v, 0, VT_DATE))) return "?";
  return COleDateTime(date.date).Format("%Y-%m-%d").str();
}

std::string Text(const _variant_t& v) {
  if (v.vt != VT_BSTR || !v.bstrVal) return "";
  return _com_util::ToUtf8(v.bstrVal, SysStringLen(v.bstrVal));
}

// The parts of a mask of part bits ("0,1,5"), "-" for none.
std::string PartList(LONG mask) {
  std::string parts;
  for (int part = 0; part < 6; ++part)
    if (mask & (1L << part)) parts += (parts.empty() ? "" : ",") + std::to_string(part);
  return parts.empty() ? "-" : parts;
}

// Where the statement goes (sfn_MiejsceSkladania: 1 the tax administration, 0 the court register).
std::string Place(const _variant_t& v) {
  if (VariantIsNull(v)) return "-";
  return esf::host::VariantToLong(v) == 1 ? "KAS" : "KRS";
}

// How far the statement's electronic sending went, with its reference number once it is sent.
std::string Sending(const _variant_t& status, const _variant_t& number) {
  if (VariantIsNull(status)) return "-";
  const std::string reference = Text(number);
  const std::string ref = reference.empty() ? std::string() : " " + reference;
  switch (esf::host::VariantToLong(status)) {
    case 1:
      return "signed";
    case 2:
      return "sent" + ref;
    case 3:
      return "receipt" + ref;
    case 4:
      return "rejected" + ref;
    default:
      return "-";
  }
}

int RunList(Session& s, std::ostream& out, std::ostream& err) {
  try {
    // One pass over the statements; their parts and sending rows are found by their indexes.
    _RecordsetPtr rs = esf::host::QueryRecords(
        s.list.db->Read(),
        L"SELECT sfn_Id, sfn_Nazwa, sfn_Typ, sfn_WersjaSchemy, sfn_OkresOd, sfn_OkresDo, sfn_Zatwierdzony, "
        L"sfn_DataZatwierdzenia, sfn_WybraneRodzaje, sfn_MiejsceSkladania, "
        L"(SELECT SUM(DISTINCT 1 << sfe_Rodzaj) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = sfn_Id "
        L"AND sfe_Rodzaj BETWEEN 0 AND 5) AS Wyliczone, "
        L"(SELECT sfw_Status FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = sfn_Id ORDER BY sfw_Id LIMIT 1) "
        L"AS Status, "
        L"(SELECT sfw_NrReferencyjny FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = sfn_Id ORDER BY sfw_Id "
        L"LIMIT 1) AS Numer "
        L"FROM es_SprawozdanieFinNaglowek ORDER BY sfn_Id");
    out << "id\tname\tkind\tversion\tperiod\tapproved\tparts\tcomputed\tfiled\tsending\n";
    if (rs->GetState() != adStateOpen || (rs->GetBOF() && rs->GetadoEOF())) return 0;
    for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext()) {
      const bool approved = esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfn_Zatwierdzony"))) != 0;
      const std::string version = Text(rs->GetCollect(_variant_t(L"sfn_WersjaSchemy")));
      const _variant_t computed = rs->GetCollect(_variant_t(L"Wyliczone"));
      out << esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfn_Id"))) << "\t"
          << Text(rs->GetCollect(_variant_t(L"sfn_Nazwa"))) << "\t"
          << KindName(esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfn_Typ")))) << "\t"
          << (version.empty() ? "-" : version) << "\t" << Day(rs->GetCollect(_variant_t(L"sfn_OkresOd"))) << ".."
          << Day(rs->GetCollect(_variant_t(L"sfn_OkresDo"))) << "\t"
          << (approved ? "yes " + Day(rs->GetCollect(_variant_t(L"sfn_DataZatwierdzenia"))) : std::string("no")) << "\t"
          << PartList(esf::host::VariantToLong(rs->GetCollect(_variant_t(L"sfn_WybraneRodzaje")))) << "\t"
          << PartList(VariantIsNull(computed) ? 0 : esf::host::VariantToLong(computed)) << "\t"
          << Place(rs->GetCollect(_variant_t(L"sfn_MiejsceSkladania"))) << "\t"
          << Sending(rs->GetCollect(_variant_t(L"Status")), rs->GetCollect(_variant_t(L"Numer"))) << "\n";
    }
    return 0;
  } catch (const _com_error& e) {
    // A table or column the database lost is said as the damage it is, with what is missing.
    if (const std::string damage = DatabaseDamage(s.list.db->Path()); !damage.empty())
      err << "esf: " << damage << "\n";
    else
      err << "esf: the statements cannot be read: " << EsfComFailure(e) << "\n";
    return 1;
  }
}

// The list's commands that print the statement's title data and its current part.
constexpr UINT kPrintStatementCommand = 16593, kPrintPartCommand = 16592;

// The header printout, or the printout of one part, by the list's command on the statement (its right
// checked as the list checks it); the print object asks for the file, which the command line names.
int RunPrint(Session& s, LONG id, LONG part, const std::string& file, std::ostream& out, std::ostream& err) {
  UINT command = kPrintStatementCommand;
  if (part >= 0) {
    LONG chosen = 0;
    try {
      chosen = esf::host::VariantToLong(esf::host::QueryValue(
          s.list.db->Read(), L"SELECT sfn_WybraneRodzaje FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
          {_variant_t(id)}));
    } catch (const _com_error& e) {
      err << "esf: the statements cannot be read: " << EsfComFailure(e) << "\n";
      return 1;
    }
    if (!(chosen & (1L << part))) {
      err << "esf: statement " << id << " has no part " << part << " to print\n";
      return 1;
    }
    std::string error;
    if (!EsfSelectPartRow(s.list.view, chosen, part, &error)) {
      err << "esf: " << error << "\n";
      return 1;
    }
    command = kPrintPartCommand;
  }
  s.driver.files.push_back(file);
  SetErrorInfo(0, nullptr);
  const int tips = s.driver.tips;
  s.driver.Hold();
  const HRESULT hr = s.list.frame->RunCommand(command);
  // A statement deleted by another at the same time is the reason, whatever the module then failed to read.
  const bool printed = SUCCEEDED(hr) && s.driver.files.empty() && !s.driver.chosen.empty();
  bool gone = false;
  if (!printed) {
    try {
      gone =
          esf::host::QueryRecords(s.list.db->Plain(), L"SELECT sfn_Id FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
                                  {_variant_t(id)})
              ->GetadoEOF();
    } catch (const _com_error&) {
      // Not known to be gone: the module's reason stands.
    }
  }
  s.driver.Release(!gone);
  if (gone) {
    err << "esf: print: statement " << id << " was deleted while the command ran, by another at the same time\n";
    return 1;
  }
  if (FAILED(hr)) {
    // The module's words for a failed read name no table or column.
    if (const std::string damage = DatabaseDamage(s.list.db->Path()); !damage.empty()) err << "esf: " << damage << "\n";
    return Fail(err, "printing failed", hr);
  }
  // Printed without some of its data: the file is there, and the person learns it is not whole.
  const std::string leftOut = hr == S_FALSE ? ErrorDescription() : std::string();
  if (!s.driver.files.empty()) {
    // The list refused it (and said why), or the part is not computed: nothing of it to print.
    if (s.driver.tips == tips) err << "esf: statement " << id << " has no part " << part << " to print\n";
    return 1;
  }
  if (s.driver.chosen.empty()) return 1;  // the driver said why the file was refused
  // A file there now may be another's, put under the name while this printout's write was refused.
  struct stat st {};
  if (!WholeFileWasWritten(s.driver.chosen) || stat(s.driver.chosen.c_str(), &st) != 0) {
    // Another process took the name after the answer: refused as a file that is there.
    if (lstat(s.driver.chosen.c_str(), &st) == 0)
      err << "esf: " << CCommandLineUiDriver::NotReplaced(s.driver.chosen) << "\n";
    else
      err << "esf: the printout was not written to " << s.driver.chosen << "\n";
    return 1;
  }
  out << "printed statement " << id << (part < 0 ? std::string() : " part " + std::to_string(part)) << " to "
      << s.driver.chosen << "\n";
  if (!leftOut.empty()) err << "esf: " << leftOut << "\n";
  return 0;
}

bool IsStatementCommand(const std::string& command) { return command == "list" || command == "print"; }

}  // namespace

const char* EsfStatementUsage() { return kUsage; }

int EsfStatementMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string registry, database;
  bool registryGiven = false, databaseGiven = false;
  size_t i = 0;
  size_t dbAt = args.size();
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& a = args[i];
    if (a == "--registry" && i + 1 < args.size()) {
      registry = args[++i];
      registryGiven = true;
    } else if (a.rfind("--registry=", 0) == 0) {
      registry = a.substr(11);
      registryGiven = true;
    } else if (a == "--db" && i + 1 < args.size()) {
      dbAt = i;
      database = args[++i];
      databaseGiven = true;
    } else {
      return -1;  // esf's own options and usage
    }
  }
  if (i >= args.size() || !IsStatementCommand(args[i])) {
    // "esf --db FILE init": the database option goes behind the command, where esf's commands take it.
    if (databaseGiven && i < args.size()) {
      std::vector<std::string> moved;
      for (size_t k = 0; k < i; ++k) {
        if (k == dbAt) {
          ++k;
          continue;
        }
        moved.push_back(args[k]);
      }
      moved.push_back(args[i]);
      moved.push_back("--db");
      moved.push_back(database);
      moved.insert(moved.end(), args.begin() + long(i) + 1, args.end());
      args = std::move(moved);
    }
    return -1;
  }
  const std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + long(i), args.end());
  auto usage = [&](const std::string& what) { return EsfUsageError(err, what); };
  if (EsfHelpAsked(command, rest, out)) return 0;

  std::string file;
  LONG id = 0, part = -1;
  if (command == "print") {
    if (rest.empty()) return usage("print needs the ID of a statement and --out FILE.pdf");
    if (!ParseId(rest[0], &id)) return usage("'" + rest[0] + "' is no statement ID (a number from 1)");
    for (size_t k = 1; k < rest.size(); ++k) {
      if (rest[k] == "--part" && k + 1 < rest.size() && part < 0) {
        const std::string& n = rest[++k];
        if (n.size() != 1 || n[0] < '0' || n[0] > '5') return usage("'" + n + "' is no part (a number 0 to 5)");
        part = n[0] - '0';
      } else if (rest[k] == "--out" && k + 1 < rest.size() && file.empty()) {
        // An empty name names no file: a mistake of the line, said as such.
        if (rest[k + 1].empty()) return usage("--out needs a FILE (an empty name names none)");
        file = rest[++k];
      } else {
        return usage("unexpected argument '" + rest[k] + "' for print");
      }
    }
    if (file.empty()) return usage("print needs --out FILE.pdf");
  } else if (!rest.empty()) {
    return usage("unexpected argument '" + rest[0] + "' for " + command);
  }

  registry = EsfChooseRegistry(registryGiven, registry, err);
  if (registry.empty()) return 1;
  std::string error;
  if (!RegistryUseFile(registry, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }

  Session s(err);
  // Both are the list's: it is opened (with its right) on the statement.
  bool found = true;
  if (EsfOpenStatementList(databaseGiven, database, id, command, &s.list, &found, err)) return 1;
  const std::wstring path = s.list.db->Path();
  if (command == "list") return RunList(s, out, err);
  if (!found) {
    err << "esf: there is no statement " << id << "\n";
    return 1;
  }
  const int status = RunPrint(s, id, part, file, out, err);
  if (status != 0) {
    DiskFullNote(_com_util::ToUtf8(path), err);
    DiskFullNote(file, err);
  }
  return status;
}
