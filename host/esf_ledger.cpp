#include "host/esf_ledger.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include "host/crypto/host_crypto.h"
#include "host/data/host_database.h"
#include "host/esf_cli.h"
#include "host/ledger/ledger_csv.h"
#include "platform/base/capped_file.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"

namespace {

const char kUsage[] =
    "  [--db FILE] ledger CSV [--again]    load accounts, fiscal years, opening balances, postings and host\n"
    "                                      statement definitions and object definitions from a CSV file (all or\n"
    "                                      nothing); a file loaded already only with --again\n";

// A ledger of a few million postings; a file far larger is no ledger, and is refused unread.
constexpr size_t kMaxLedgerBytes = 256u * 1024 * 1024;

}  // namespace

const char* EsfLedgerUsage() { return kUsage; }

int EsfLedgerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string database;
  bool databaseGiven = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if ((args[i] == "--registry" || args[i] == "--db") && i + 1 < args.size()) {
      if (args[i] == "--db") {
        database = args[i + 1];
        databaseGiven = true;
      }
      ++i;
    } else if (args[i].rfind("--registry=", 0) != 0) {
      return -1;  // esf's own options and usage
    }
  }
  if (i >= args.size() || args[i] != "ledger") return -1;
  std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
  if (EsfHelpAsked(args[i], rest, out)) return 0;
  esf::host::ledger::LedgerFile loaded;
  if (const auto again = std::find(rest.begin(), rest.end(), "--again"); again != rest.end()) {
    loaded.again = true;
    rest.erase(again);
  }
  if (rest.empty() || rest[0].empty()) return EsfUsageError(err, "ledger needs the CSV file to load");
  if (rest.size() > 1) return EsfUsageError(err, "unexpected argument '" + rest[1] + "' for ledger");
  const std::string& file = rest[0];

  // Read a line at a time by the loader, within the cap: a failed read is one of its errors, and nothing
  // is stored. Opened as a regular file only, so that a pipe or a device cannot keep it reading.
  CappedFileStream in;
  if (const int rc = in.Open(file, kMaxLedgerBytes); rc != 0) {
    err << "esf: " << EsfReadFailure(file, rc, kMaxLedgerBytes, "a ledger file") << "\n";
    return 1;
  }

  // The file is known by its content: the same books loaded twice would count every posting twice.
  std::string unloaded;
  if (!esf::host::crypto::ContentDigest(in, &loaded.digest, &unloaded)) {
    if (!unloaded.empty())
      err << "esf: " << unloaded << "\n";
    else
      err << "esf: " << EsfReadFailure(file, in.Failure(), kMaxLedgerBytes, "a ledger file") << "\n";
    return 1;
  }
  in.clear();
  in.seekg(0);
  loaded.name = file;

  std::unique_ptr<esf::host::HostDatabase> db;
  if (!EsfOpenDatabase(databaseGiven, database, &db, err)) return 1;
  esf::host::ledger::LedgerLoadCounts counts;
  std::vector<std::string> errors;
  if (!esf::host::ledger::LoadLedgerCsv(db->Plain(), in, &counts, &errors, &loaded)) {
    for (const std::string& e : errors) err << "esf: " << file << ": " << e << "\n";
    if (in.bad() && in.Failure() != 0)
      err << "esf: " << EsfReadFailure(file, in.Failure(), kMaxLedgerBytes, "a ledger file") << "\n";
    err << "esf: nothing was loaded from '" << file << "'\n";
    return 1;
  }
  out << "loaded " << file << ": " << counts.years << " fiscal years, " << counts.accounts << " accounts, "
      << counts.openings << " opening balances, " << counts.postings << " postings, " << counts.statements
      << " statement definitions, " << counts.positions << " positions, " << counts.dictionaryRows
      << " dictionary rows, " << counts.companies << " company, " << counts.definitions << " object definitions, "
      << counts.fields << " fields\n";
  return 0;
}
