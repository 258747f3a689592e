// The ledger command of esf: loads the host's books and host statement definitions from a CSV file
// into the host database (the format is described in host/ledger/ledger_csv.h).
//
//   esf [--db FILE] ledger CSV
//
// Every line is checked first; a file with any bad line stores nothing and the errors name their lines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs the ledger command. Answers -1 when the command line holds another command (args unchanged);
// otherwise the exit status: 0 done, 1 refused or failed, 2 bad usage.
int EsfLedgerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the command.
const char* EsfLedgerUsage();
