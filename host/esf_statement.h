// The statement commands of esf that read statements without the statement list: they drive the
// module's statement objects through COM (objects created by class id from the registry) and the UI
// driver, whose file dialogs are answered from the command line.
//
//   esf [--registry FILE] [--db FILE] list
//   esf [--registry FILE] [--db FILE] print ID [--part N] --out FILE.pdf
//
// list prints one line per statement: id, name, kind, version, period, approval, chosen and computed parts,
// place of filing and how far its sending went.
// print writes the statement's title data with its signatures, or its part N, as a new PDF file (never replacing one).
// Import, export and approval are the statement list's commands (host/esf_service.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs a statement command. Answers -1 when the command line holds none of these commands (a
// --db FILE given before another command is then moved behind it in args, for esf's other commands);
// otherwise the exit status: 0 done, 1 the command failed or was refused, 2 bad usage.
int EsfStatementMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of these commands.
const char* EsfStatementUsage();
