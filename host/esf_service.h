// The esf command that opens a list service in the host frame and works it as a person would:
//
//   esf [--registry FILE] [--db FILE] service CLASS [ACTION...] [UI options]
//     CLASS   a ProgID or a {CLSID} of a registered service
//     ACTION  show           the service window: its controls and its grids' columns and rows
//             menu           the module's menu items (index, command and caption)
//             command=ID     a command of the host's menus, toolbar or keys, by id
//             state=ID       whether the service enables the command
//             operation=N    the module's menu item N (as `menu` lists it)
//             steps=STEP[,STEP...]
//                            steps on the service window, as --dialog takes them (cell=59648=2:1,
//                            rows=59648=1+3, key=f3, ...)
//   The UI options (--answer, --dialog, --file, --menu) answer what the service opens.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// -1 when the command line is no service command; otherwise the exit status (0 done, 1 failed, 2 bad
// usage).
int EsfServiceMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the service command.
std::string EsfServiceUsage();
