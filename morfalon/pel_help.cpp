/*
 * Subclasses a window so that its help requests open an HTML page in the browser. The window
 * procedure finds its object through a window property and hands the stored settings to ShowHelp,
 * which picks a page resource, copies it to a per-user cache folder and opens that copy by its
 * file address. Each step that fails ends the attempt with false, so no address is opened for a
 * page that was not written.
 */
#include "morfalon/pel_help.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/base/resource.h"
#include "platform/base/whole_file.h"
#include "platform/mfc/app.h"
#include "platform/mfc/ui_driver.h"

const char CPelHelpPlugin::DefaultHelpFile[] = "esf/pomoc";

namespace {

const char kProperty[] = "PelHelpPlugin";

// The page of the topic, from the module's topic list.
UINT TopicPage(HINSTANCE module, const std::string& topic) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (!FindModuleResource(module, L"HELP", 1, &data, &size)) return 0;
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    unsigned page = 0;
    // A line without a name and a number is skipped, the name must match in case, and the first
    // match wins.
    if (fields >> name >> page && name == topic) return page;
  }
  return 0;
}

// A folder made for the user alone, or one already there that is the user's and no one else may write.
bool OwnFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // EEXIST says only that something has the name. lstat does not follow a symbolic link, so a link
  // fails S_ISDIR even when it leads to a folder.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The help folder, made on the way; empty when there is no place for it.
std::string HelpFolder(const std::string& helpFile) {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
    base = cache;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    base = std::string(home) + "/.cache";
  // Refuses ".." anywhere, even inside a longer name, so the folder cannot climb out of the base.
  if (base.empty() || helpFile.empty() || helpFile.find("..") != std::string::npos) return {};
  if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
  std::string folder = base;
  std::istringstream parts(helpFile);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    folder += "/" + part;
    // Each level is checked before the next is made: "esf/pomoc" under /home/u/.cache checks
    // /home/u/.cache/esf, then /home/u/.cache/esf/pomoc.
    if (!OwnFolder(folder)) return {};
  }
  return folder;
}

// Writes the page through a new file renamed over the old one, so a reader never sees half a page.
[[nodiscard]] bool WritePage(const std::string& path, const unsigned char* data, size_t size) {
  WholeFile file;
  int rc = file.Open(path, 0600);
  if (rc == 0) rc = file.Write(data, size);
  // rc keeps the first failure and skips the later steps, so Commit is reached only with the whole
  // page written.
  if (rc == 0) rc = file.SetMode(0600);
  return rc == 0 && file.Commit(true) == 0;
}

// The path as an address: every byte but letters, digits, "/", "-", "_", "." and "~" percent-encoded.
std::string FileAddressPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      // The high half of the byte comes first: a space, 0x20, becomes "%20". The unsigned loop
      // variable keeps bytes from 0x80 up inside the table.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

BOOL CPelHelpPlugin::Init(HWND window, const char* topic, const char* helpFile, UINT pageId, HINSTANCE module) {
  // A window that already has the property is refused. After FALSE the object is still the
  // caller's to free.
  if (!IsWindow(window) || !topic || !*topic || GetProp(window, kProperty)) return FALSE;
  topic_ = topic;
  helpFile_ = helpFile ? helpFile : DefaultHelpFile;
  pageId_ = pageId;
  module_ = module ? module : AfxGetResourceHandle();
  // Set before the procedure is swapped, because WindowProc finds its object only through this
  // property.
  SetProp(window, kProperty, this);
  previous_ =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
  return TRUE;
}

LRESULT CPelHelpPlugin::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CPelHelpPlugin*>(GetProp(window, kProperty));
  if (!self) return DefWindowProc(window, message, wParam, lParam);
  // Copied out because the object may be deleted before the final call below needs it.
  const WNDPROC previous = self->previous_;
  const bool helpCommand = message == WM_COMMAND &&
                           (LOWORD(wParam) == ID_HELP || (LOWORD(wParam) == IDHELP && HIWORD(wParam) == BN_CLICKED));
  if (message == WM_HELP || helpCommand) {
    ShowHelp(self->module_, self->topic_, self->helpFile_, self->pageId_);
    return TRUE;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemoveProp(window, kProperty);
    // Needs an object made with new; no member may be touched after this.
    delete self;
  }
  return CallWindowProc(previous, window, message, wParam, lParam);
}

bool CPelHelpPlugin::ShowHelp(HINSTANCE module, const std::string& topic, const std::string& helpFile, UINT pageId) {
  const unsigned char* data = nullptr;
  size_t size = 0;
  UINT page = pageId;
  // A page id of 0, or one without an HTML resource, falls back to the topic's page.
  if (!page || !FindModuleResource(module, L"HTML", page, &data, &size)) {
    page = TopicPage(module, topic);
    if (!page || !FindModuleResource(module, L"HTML", page, &data, &size)) return false;
  }
  const std::string folder = HelpFolder(helpFile);
  if (folder.empty()) return false;
  const std::string path = folder + "/" + std::to_string(page) + ".html";
  if (!WritePage(path, data, size)) return false;
  return UiOpenAddress("file://" + FileAddressPath(path));
}
