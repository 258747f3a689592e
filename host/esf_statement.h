// The statement commands of esf: they drive the module's statement objects as the statement list of
// the accounting program does, through COM (objects created by class id from the registry) and the UI
// driver, whose questions and file dialogs are answered from the command line.
//
//   esf [--registry FILE] [--db FILE] import FILE [--yes]
//   esf [--registry FILE] [--db FILE] export ID FILE
//   esf [--registry FILE] [--db FILE] approve ID --date YYYY-MM-DD
//   esf [--registry FILE] [--db FILE] list
//   esf [--registry FILE] [--db FILE] print ID [--part N] --out FILE.pdf
//
// import reads an e-statement file into a new statement, saves it and prints its id; a file that fails
// the schemas, or a statement of a schema version not valid today, is imported only with --yes (which
// answers Yes to those questions). export writes the statement's document to FILE (an existing file is
// never replaced). File names are used as given: no extension is added. approve approves the statement with the given
// date of drawing up. list prints one line per statement: id, name, kind, version, period, approval, chosen parts.
// print writes the statement's title data with its signatures, or its part N, as a new PDF file (never replacing one).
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
