/*
 * Hosts in-process COM objects in windows. A process-wide map pairs each window with one owned
 * reference: CreateControlWindow creates and runs the object, makes the window and stores the
 * pair, GetControlUnknown hands out further references, and WM_NCDESTROY removes the pair and
 * releases the stored one.
 */
#include "platform/mfc/olecontrol.h"

#include <map>

#include "platform/com/runtime.h"

namespace {

std::map<HWND, IUnknown*>& Controls() {
  // Allocated once and never freed, so a window destroyed during process exit still finds a live
  // map.
  static auto* controls = new std::map<HWND, IUnknown*>;
  return *controls;
}

// The site's own procedure: the control goes with the window, also when somebody subclassed it.
LRESULT ControlSiteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCDESTROY) {
    auto it = Controls().find(hwnd);
    if (it != Controls().end()) {
      IUnknown* control = it->second;
      // The entry goes before Release, so code run by the object's teardown no longer finds this
      // window.
      Controls().erase(it);
      control->Release();
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterSiteClass() {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = ControlSiteProc;
    wc.lpszClassName = kOleControlClass;
    return RegisterClass(&wc) != FALSE;
  }();
  (void)registered;
}

}  // namespace

HWND CreateControlWindow(REFCLSID clsid, LPCTSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id) {
  IUnknown* control = nullptr;
  if (FAILED(
          CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&control))) ||
      !control)
    return nullptr;
  if (FAILED(OleRun(control))) {
    control->Release();
    return nullptr;
  }
  RegisterSiteClass();
  HWND window =
      CreateWindowEx(0, kOleControlClass, windowName, style, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
  if (!window) {
    control->Release();
    return nullptr;
  }
  // The map takes over the reference from CoCreateInstance, hence no AddRef.
  Controls()[window] = control;
  return window;
}

IUnknown* GetControlUnknown(HWND window) {
  auto it = Controls().find(window);
  if (it == Controls().end()) return nullptr;
  it->second->AddRef();
  return it->second;
}
