#include "host/esf_service.h"

#include <cstdlib>
#include <ostream>

#include "host/data/host_database.h"
#include "host/esf_cli.h"
#include "host/frame/host_frame.h"
#include "host/host_instance.h"
#include "host/ui/cli_ui_driver.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_actions.h"

namespace {

const char kUsage[] =
    "  [--db FILE] service CLASS [ACTION...] [--answer ..] [--dialog ..] [--file ..] [--menu ..]\n"
    "                                      open the list service of that ProgID or {CLSID} in the host frame\n"
    "                                      and act on it: show (its windows and grid rows), menu (the\n"
    "                                      module's menu items), command=ID, state=ID, operation=N (menu\n"
    "                                      item N), steps=STEP[,STEP...] (on its window, as --dialog)\n";

std::string Failure(HRESULT hr) {
  std::string d = ErrorDescription();
  return d.empty() ? HrText(hr) : HrText(hr) + ": " + d;
}

bool ParseNumber(const std::string& text, long* value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = std::atol(text.c_str());
  return true;
}

struct Action {
  std::string verb;
  long number = 0;
  CScriptedUiDriver::DialogScript steps;
};

// One action; false with the reason for a malformed one.
bool ParseAction(const std::string& arg, Action* action, std::string* error) {
  const size_t eq = arg.find('=');
  action->verb = arg.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
  if (action->verb == "show" || action->verb == "menu") {
    if (eq == std::string::npos) return true;
  } else if (action->verb == "command" || action->verb == "state" || action->verb == "operation") {
    if (ParseNumber(value, &action->number)) return true;
    *error = action->verb + " needs a number";
    return false;
  } else if (action->verb == "steps") {
    return CCommandLineUiDriver::ParseSteps(value, &action->steps, error);
  }
  *error = "unknown action '" + arg + "'";
  return false;
}

std::string Utf8(const std::wstring& text) { return _com_util::ToUtf8(text); }

int RunActions(esf::host::HostFrame& frame, HWND view, const std::vector<Action>& actions, std::ostream& out,
               std::ostream& err) {
  int status = 0;
  for (const Action& a : actions) {
    if (a.verb == "show") {
      out << UiDump(view);
    } else if (a.verb == "menu") {
      const auto& items = frame.MenuOperations();
      for (size_t i = 0; i < items.size(); ++i)
        out << i << "\t" << Utf8(items[i].strId) << "\t" << Utf8(items[i].caption) << "\n";
    } else if (a.verb == "command") {
      SetErrorInfo(0, nullptr);
      const HRESULT hr = frame.RunCommand(UINT(a.number));
      out << "command " << a.number << ": " << (hr == S_OK ? "done" : hr == S_FALSE ? "not handled" : Failure(hr))
          << "\n";
      if (FAILED(hr)) status = 1;
    } else if (a.verb == "state") {
      bool enabled = false, handled = false;
      const HRESULT hr = frame.CommandState(UINT(a.number), &enabled, &handled);
      out << "state " << a.number << ": "
          << (FAILED(hr) ? Failure(hr) : !handled ? "not handled" : enabled ? "enabled" : "disabled") << "\n";
      if (FAILED(hr)) status = 1;
    } else if (a.verb == "operation") {
      const auto& items = frame.MenuOperations();
      if (size_t(a.number) >= items.size()) {
        err << "esf: the module has no menu item " << a.number << "\n";
        status = 1;
        continue;
      }
      SetErrorInfo(0, nullptr);
      const HRESULT hr = frame.RunOperation(items[size_t(a.number)]);
      out << "operation " << a.number << ": " << (SUCCEEDED(hr) ? "done" : Failure(hr)) << "\n";
      if (FAILED(hr)) status = 1;
    } else if (a.verb == "steps") {
      // Keys go where a person's would: to the main list, unless a step chose another window.
      if (HWND list = GetDlgItem(view, 0xE900); list && !IsChild(view, GetFocus())) SetFocus(list);
      for (const auto& step : a.steps.steps) {
        std::string error;
        if (!step(view, error)) {
          err << "esf: " << error << "\n";
          status = 1;
          break;
        }
      }
    }
  }
  return status;
}

}  // namespace

std::string EsfServiceUsage() { return kUsage; }

int EsfServiceMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string registry, database;
  bool registryGiven = false, databaseGiven = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i)
    if (!EsfGlobalOption(args, &i, &registry, &registryGiven, &database, &databaseGiven)) return -1;
  if (i >= args.size() || args[i] != "service") return -1;
  std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
  auto usage = [&](const std::string& what) {
    err << "esf: " << what << "\n" << EsfUsage();
    return 2;
  };
  CCommandLineUiDriver driver(out);
  std::string error;
  if (!driver.ParseOptions(rest, &error)) return usage(error);
  if (rest.empty()) return usage("service needs the CLASS of a service (a ProgID or a {CLSID})");
  const std::string name = rest[0];
  std::vector<Action> actions;
  for (size_t k = 1; k < rest.size(); ++k) {
    if (rest[k] == "--help" || rest[k] == "-h") {
      out << EsfUsage();
      return 0;
    }
    Action action;
    if (!ParseAction(rest[k], &action, &error)) return usage(error);
    actions.push_back(std::move(action));
  }

  registry = EsfChooseRegistry(registryGiven, registry, err);
  if (registry.empty()) return 1;
  if (!RegistryUseFile(registry, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  CLSID clsid;
  const std::wstring wide = _com_util::FromUtf8(name);
  if (FAILED(name.rfind('{', 0) == 0 ? CLSIDFromString(wide.c_str(), &clsid) : CLSIDFromProgID(wide.c_str(), &clsid))) {
    err << "esf: no registered class '" << name << "'\n";
    return 1;
  }

  CUiDriverScope scope(&driver);
  std::unique_ptr<esf::host::HostDatabase> db;
  std::wstring message;
  const std::wstring path = databaseGiven ? _com_util::FromUtf8(database) : esf::host::DefaultHostDatabasePath();
  if (path.empty()) {
    err << "esf: no database: neither XDG_DATA_HOME nor HOME is an absolute path (give --db FILE)\n";
    return 1;
  }
  if (FAILED(esf::host::HostDatabase::Open(path, &db, &message))) {
    err << "esf: " << _com_util::ToUtf8(message) << "\n";
    return 1;
  }
  std::unique_ptr<esf::host::HostInstance> host;
  HRESULT hr = esf::host::HostInstance::Create(db.get(), &host);
  std::unique_ptr<esf::host::HostFrame> frame;
  if (SUCCEEDED(hr)) hr = esf::host::HostFrame::Create(host.get(), true, &frame);
  if (FAILED(hr)) {
    err << "esf: the host cannot start: " << Failure(hr) << "\n";
    return 1;
  }
  SetErrorInfo(0, nullptr);
  hr = frame->ActivateServiceCLSID(clsid, _variant_t());
  if (FAILED(hr)) {
    err << "esf: the service " << name << " cannot open: " << Failure(hr) << "\n";
    return 1;
  }
  CComPtr<IUnknown> active;
  frame->GetActiveService(&active.p);
  CComPtr<IOleWindow> window;
  HWND view = nullptr;
  if (active && SUCCEEDED(active->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window.p))))
    window->GetWindow(&view);
  out << "service " << name << " \"" << Utf8(frame->Title()) << "\"\n";
  const int status = RunActions(*frame, view, actions, out, err);
  frame.reset();
  host.reset();
  return status;
}
