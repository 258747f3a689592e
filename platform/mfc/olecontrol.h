// ActiveX control containment, as far as the module uses it: a control object created in-process
// from a class of the registry, standing as a child window of class "AfxOleControl" that holds the
// object until the window is destroyed. Nothing is drawn, activated in place or persisted.
#pragma once

#include "platform/com/com.h"
#include "platform/mfc/wnd.h"

constexpr const char* kOleControlClass = "AfxOleControl";

// Creates the control (CoCreateInstance of clsid, in-process) and its window as a child of parent;
// null when either fails (the control is then released). The window keeps the control.
HWND CreateControlWindow(REFCLSID clsid, LPCTSTR windowName, DWORD style, const RECT& rect, HWND parent, UINT id);
// The control object of a control window (an owned reference), or null.
IUnknown* GetControlUnknown(HWND window);
