// The esf command that opens a list service in the host frame and works it as a person would:
//
//   esf [--registry FILE] [--db FILE] service CLASS [ACTION...] [UI options]
//     CLASS   a ProgID or a {CLSID} of a registered service
//     ACTION  show           the service window: its controls and its grids' columns and rows
//             menu           the module's menu items (index, command and caption)
//             command=ID     a command of the host's menus, toolbar or keys, by id
//             state=ID       whether the service enables the command
//             filter=NAME    the service's predefined filter of that name (filter= clears the choice)
//             operation=N    the module's menu item N (as `menu` lists it)
//             steps=STEP[,STEP...]
//                            steps on the service window, as --dialog takes them (cell=59648=2:1,
//                            rows=59648=1+3, key=f3, ...)
//   The UI options (--answer, --dialog, --file, --menu) answer what the service opens.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/data/host_database.h"
#include "host/frame/host_frame.h"
#include "host/host_instance.h"

// -1 when the command line is no service command; otherwise the exit status (0 done, 1 failed, 2 bad
// usage).
int EsfServiceMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The statement list's commands by name (define, compute, edit, approve, withdraw, delete, import,
// export and the signing and sending ones): -1 when the command
// line holds none of them; otherwise the exit status (0 the command changed what it is for, 1 it did
// not or failed, 2 bad usage).
int EsfListMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Makes part `part` of the statement whose chosen parts are `chosen` the current row of the statement
// list's part grid (the list shows the chosen parts in their order); false with the reason.
[[nodiscard]] bool EsfSelectPartRow(HWND view, LONG chosen, long part, std::string* error);

// The usage lines of the service command.
std::string EsfServiceUsage();

// A service opened in a new host frame: the database, the host instance, the frame and the service's
// window; the frame closes before the host goes.
struct EsfServiceSession {
  ~EsfServiceSession();
  std::unique_ptr<esf::host::HostDatabase> db;
  std::unique_ptr<esf::host::HostInstance> host;
  std::unique_ptr<esf::host::HostFrame> frame;
  HWND view = nullptr;
};

// Opens the service of that class with its creation context in a new host frame over the database (the
// session's when it holds one, else the one given, else the default); prepare, when given, sets the host
// up first. 0, or 1 with the reason in err.
int EsfOpenService(bool databaseGiven, const std::string& database, REFCLSID clsid, const VARIANT& context,
                   const std::string& name, EsfServiceSession* session, std::ostream& err,
                   const std::function<void(esf::host::HostDatabase&, esf::host::HostInstance&)>& prepare = {});

// Opens the statement list as EsfOpenService does, on statement id (0: on none) over a period that shows
// it; found is false when there is no such statement. 1 with the reason in err also when the statement
// cannot be read.
int EsfOpenStatementList(bool databaseGiven, const std::string& database, long id, const std::string& name,
                         EsfServiceSession* session, bool* found, std::ostream& err);
