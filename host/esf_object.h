// The object command of esf: the host's definable objects (objects with pages of their own definition,
// declared as rows of fo_Definicja, fo_Zakladka and fo_Pole) made, changed and shown.
//
//   esf [--registry FILE] [--db FILE] object new CODE [UI options]
//   esf [--registry FILE] [--db FILE] object edit ID [UI options]
//   esf [--registry FILE] [--db FILE] object show ID
//
// new makes an object of the definition CODE, edit opens object ID; both in the object's window
// (template 31021, one tab per page of the definition), answered by --dialog 31021:..; OK stores the
// object, whole or not at all. show writes each field of the stored object with its value, the rows of
// its editable list grids and its positions.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs the object command. Answers -1 when the command line holds another command (args unchanged);
// otherwise the exit status: 0 done, 1 refused, failed or nothing stored, 2 bad usage.
int EsfObjectMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the command.
const char* EsfObjectUsage();
