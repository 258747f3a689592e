// Opening a service, and the statement list on a statement, in a new host frame.
#include <optional>
#include <ostream>
#include <string>

#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/esf_service.h"
#include "host/esf_service_internal.h"
#include "host/frame/host_frame.h"
#include "host/host_instance.h"
#include "host/ui/cli_ui_driver.h"
#include "interfaces/module.h"
#include "platform/base/fault_point.h"
#include "platform/base/text_util.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_actions.h"
#include "platform/mfc/ui_driver.h"

using namespace esf_service;

EsfServiceSession::~EsfServiceSession() {
  frame.reset();
  host.reset();
}

namespace {

// The choices of the list's filter bar that hide every statement but those they name (approval, export, a
// period of its own), as the bar shows them; empty when it has none.
std::string HidingChoices(HWND view) {
  const HWND bar = GetDlgItem(view, 59394);
  std::string said, fix;
  for (const auto& [label, combo] : {std::pair{7101, 3005}, {7102, 3011}, {7103, 3012}}) {
    const UiControlState choice = UiDescribe(GetDlgItem(bar, combo));
    if (choice.curSel <= 0) continue;
    std::string words = Trim(UiText(GetDlgItem(bar, label)));
    words = Trim(std::string_view(words).substr(words.rfind(", ", 0) == 0 ? 2 : 0));
    if (words.size() > 2 && words.compare(words.size() - 2, 2, " :") == 0) words.erase(words.size() - 2, 1);
    if (words == ":") words = "okres:";
    (said += said.empty() ? "" : ", ") += words + " " + choice.text;
    (fix += fix.empty() ? "" : ",") += "select=59394/" + std::to_string(combo) + "=0";
  }
  return said.empty() ? said
                      : "the filter stored for the list hides it (" + said +
                            "); esf service Kalvero.SprawozdaniaFinansoweSvc steps=" + fix + " shows every statement";
}

// The predefined filter chosen for the list (stored with the user's choices), named; empty when none is
// chosen.
// failed: the error the list showed as it opened, in one line: a filter whose query fails lists nothing.
std::string HidingFilter(esf::host::HostFrame& frame, const std::string& failed) {
  LONG chosen = 0;
  if (FAILED(frame.SelectedFilter(&chosen)) || !chosen) return "";
  for (const auto& f : frame.Filters())
    if (f.id == chosen)
      return "the predefined filter \"" + _com_util::ToUtf8(f.name) + "\" chosen for the list " +
             (failed.empty() ? "hides it" : "lists nothing: " + failed) +
             "; esf service Kalvero.SprawozdaniaFinansoweSvc filter= shows every statement";
  return "";
}

// Passes everything shown on to the driver it stands before, noting the first error box: a list that cannot
// read its rows as it opens says why in one.
class ErrorBoxNote final : public IUiDriver {
 public:
  explicit ErrorBoxNote(IUiDriver& next) : next_(next) {}
  std::string first;  // in one line

  int MessageBox(const std::string& text, const std::string& caption, UINT type) override {
    if (first.empty() && (type & MB_ICONMASK) == MB_ICONHAND) first = CCommandLineUiDriver::OneLine(text);
    return next_.MessageBox(text, caption, type);
  }
  void RunModal(HWND dialog) override { next_.RunModal(dialog); }
  void ShowTip(const UiTip& tip) override { next_.ShowTip(tip); }
  bool FileDialog(UiFileRequest& request) override { return next_.FileDialog(request); }
  UINT PopupMenu(HMENU menu, HWND owner, int x, int y) override { return next_.PopupMenu(menu, owner, x, y); }
  void OpenAddress(const std::string& address) override { next_.OpenAddress(address); }
  void ShowDocument(const std::string& title, const std::string& content) override {
    next_.ShowDocument(title, content);
  }

 private:
  IUiDriver& next_;
};

}  // namespace

int EsfOpenStatementList(bool databaseGiven, const std::string& database, long id, const std::string& name,
                         EsfServiceSession* session, bool* found, std::ostream& err) {
  *found = true;
  std::string unreadable;
  // The list opens on the statement, over a period that shows it. A read that fails is no answer about
  // the statement: a busy or damaged database is said to be so.
  const auto prepare = [&](esf::host::HostDatabase& db, esf::host::HostInstance& host) {
    if (!id) return;
    try {
      _RecordsetPtr period = esf::host::QueryRecords(
          db.Plain(), L"SELECT sfn_OkresOd, sfn_OkresDo FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
          {_variant_t(LONG(id))});
      *found = !period->GetadoEOF();
      if (!*found) return;
      // Between the statement found and the list's rows read: another may delete it here.
      EsfFaultPoint("list:found");
      const _variant_t from = period->GetCollect(_variant_t(L"sfn_OkresOd")),
                       to = period->GetCollect(_variant_t(L"sfn_OkresDo"));
      if (from.vt == VT_DATE && to.vt == VT_DATE) host.SetPeriod(from.date, to.date);
    } catch (const _com_error& e) {
      unreadable = EsfComFailure(e);
    }
  };
  const _variant_t context = id ? _variant_t(LONG(id)) : _variant_t();
  std::string failed;  // the error the list showed as it opened
  {
    IUiDriver* shown = UiGetDriver();
    std::optional<ErrorBoxNote> note;
    std::optional<CUiDriverScope> noting;
    if (shown) noting.emplace(&note.emplace(*shown));
    if (EsfOpenService(databaseGiven, database, CLSID_CoSprawozdaniaFinansoweSvc, context, name, session, err, prepare))
      return 1;
    if (note) failed = note->first;
  }
  if (!unreadable.empty()) {
    err << "esf: statement " << id << " cannot be read: " << unreadable << "\n";
    return 1;
  }
  // A list opened on the statement that shows no row acts on none: a command would be refused for what the
  // filter left out, not for what the statement is.
  if (id && *found && UiDescribe(GetDlgItem(session->view, 59648)).rows.empty()) {
    std::string why = HidingChoices(session->view);
    if (why.empty()) why = HidingFilter(*session->frame, failed);
    if (why.empty()) why = DatabaseDamage(session->db->Path());
    if (!why.empty()) {
      err << "esf: the list does not show statement " << id << ": " << why << "\n";
      return 1;
    }
  }
  return 0;
}

int EsfOpenService(bool databaseGiven, const std::string& database, REFCLSID clsid, const VARIANT& context,
                   const std::string& name, EsfServiceSession* session, std::ostream& err,
                   const std::function<void(esf::host::HostDatabase&, esf::host::HostInstance&)>& prepare) {
  if (!session->db && !EsfOpenDatabase(databaseGiven, database, &session->db, err)) return 1;
  HRESULT hr = esf::host::HostInstance::Create(session->db.get(), &session->host);
  if (SUCCEEDED(hr)) hr = esf::host::HostFrame::Create(session->host.get(), true, &session->frame);
  if (FAILED(hr)) {
    err << "esf: the host cannot start: " << Failure(hr) << "\n";
    return 1;
  }
  if (prepare) prepare(*session->db, *session->host);
  SetErrorInfo(0, nullptr);
  hr = session->frame->ActivateServiceCLSID(clsid, context);
  // A class id the registry does not know is no class of the module's, whose own list is said to be unregistered.
  if (hr == REGDB_E_CLASSNOTREG) {
    err << "esf: "
        << (clsid == CLSID_CoSprawozdaniaFinansoweSvc ? EsfNotRegistered() : "no registered class '" + name + "'")
        << "\n";
    return 1;
  }
  if (FAILED(hr)) {
    err << "esf: the service " << name << " cannot open: " << Failure(hr) << "\n";
    return 1;
  }
  CComPtr<IUnknown> active;
  hr = session->frame->GetActiveService(&active.p);
  CComPtr<IOleWindow> window;
  if (SUCCEEDED(hr) && active && SUCCEEDED(active->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window.p))))
    hr = window->GetWindow(&session->view);
  if (FAILED(hr)) {
    err << "esf: the service " << name << " shows no window: " << Failure(hr) << "\n";
    return 1;
  }
  return 0;
}
