// CPelHelpPlugin: the help of a window. Attached to a window, it answers the help request of F1 (in the
// window or any child of it), of the window's help button (IDHELP) and of the help command (ID_HELP) by
// opening the module's help page in the person's browser.
//
// The pages are the module's "HTML" resources: the page of the window's own id when the module has one,
// else the page of the help topic, which the module's "HELP" resource 1 names (lines "TOPIC PAGE_ID").
// A page is written to the help folder of the user's cache and opened there as a file:// address.
#pragma once

#include <string>

#include "platform/mfc/winuser.h"

class CPelHelpPlugin {
 public:
  // The help folder under $XDG_CACHE_HOME (or ~/.cache).
  static const char DefaultHelpFile[];

  // Attaches to window for the window's life (it deletes itself when the window goes; the caller keeps no
  // pointer). pageId is the window's own page (0: the topic's page), module the image whose resources
  // hold the pages (null: the resource handle of the module in whose state the call runs). False, and
  // nothing attached, for no window or an empty topic.
  BOOL Init(HWND window, const char* topic, const char* helpFile, UINT pageId = 0, HINSTANCE module = nullptr);

  // Opens the page; false when the module has no page for it or the page cannot be written.
  static bool ShowHelp(HINSTANCE module, const std::string& topic, const std::string& helpFile, UINT pageId);

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::string topic_;
  std::string helpFile_;
  UINT pageId_ = 0;
  HINSTANCE module_ = nullptr;
  WNDPROC previous_ = nullptr;
};
