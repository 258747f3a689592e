// The framework's interfaces of views and pick lists: IVktRefresh (refresh notices of the host),
// IVktView (a view shown for an owner), IVktList / IVktLookup (a pick list), and the callers' sides
// of a pick list: the owner's events and the selection site.
#pragma once

#include "morfalon/vkt_host.h"
#include "morfalon/vkt_interfaces.h"

struct IVktRefresh : IUnknown {
  [[nodiscard]] virtual HRESULT Refresh(REFCLSID clsid, tagRefreshType type, VARIANT context) = 0;
  [[nodiscard]] virtual HRESULT SetActive(LONG active) = 0;
};
ESF_IID(IVktRefresh, "B321D356-8597-46A9-9CDF-E409019065F4");

// A list service as the host drives it: set up with the data factory and a context, compared with a
// wanted class and context, asked for its automation object and its flags.
struct IVktService : IUnknown {
  [[nodiscard]] virtual HRESULT Init(IVktDataFactory* factory, VARIANT context) = 0;
  [[nodiscard]] virtual HRESULT IsSameService(REFCLSID clsid, VARIANT context) = 0;
  [[nodiscard]] virtual HRESULT GetAutomationObject(IUnknown** object) = 0;  // no reference added
  [[nodiscard]] virtual HRESULT GetServiceFlags(LONG* flags) = 0;
  [[nodiscard]] virtual HRESULT Reserved(LONG arg) = 0;
};
ESF_IID(IVktService, "6BA2F4AA-BDE8-4D18-8B4E-504CF7FE81D5");

// The service's view window inside the host's frame (GetWindow: the view's window).
struct IVktServiceView : IVktWnd {
  [[nodiscard]] virtual HRESULT Create(IVktWnd* hostWindow, IVktInstance* instance) = 0;
  [[nodiscard]] virtual HRESULT Destroy() = 0;
  [[nodiscard]] virtual HRESULT AddItem(REFCLSID clsid, VARIANT context) = 0;
  [[nodiscard]] virtual HRESULT AddDefault() = 0;
  [[nodiscard]] virtual HRESULT OnCmd(UINT id, LONG isHandler) = 0;
  [[nodiscard]] virtual HRESULT OnUpdateCmdUI(UINT id, IVktCmdUI* cmdUI) = 0;
  [[nodiscard]] virtual HRESULT ActivateView() = 0;
  [[nodiscard]] virtual HRESULT DeactivateView() = 0;
  [[nodiscard]] virtual HRESULT CanDeactivate() = 0;
  [[nodiscard]] virtual HRESULT PreTranslateMessage(MSG* message) = 0;
  [[nodiscard]] virtual HRESULT OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  [[nodiscard]] virtual HRESULT GetSelectedItem(LONG index, LONG* classRot, LONG* id) = 0;
  [[nodiscard]] virtual HRESULT CreateOnDialogCtrl(IVktWnd* hostWindow, IVktInstance* instance, UINT controlId) = 0;
};
ESF_IID(IVktServiceView, "AC982839-8B92-4AEC-BBCD-98DBC5999B0C");

// A view: its window while it is shown (IOleWindow), and Show for an owner object.
struct IVktView : IVktWnd {
  [[nodiscard]] virtual HRESULT Show(IUnknown* owner) = 0;
};
ESF_IID(IVktView, "0DFE86B8-E79B-4928-B766-955032A00450");

struct IVktList : IUnknown {};
ESF_IID(IVktList, "5A164ED1-4567-44AD-8860-F1A0C4F3ACE4");

struct IVktLookup : IVktList {
  [[nodiscard]] virtual HRESULT GetRecordset(IDispatch** recordset) = 0;
  [[nodiscard]] virtual HRESULT GetFlags(LONG* flags) = 0;
  [[nodiscard]] virtual HRESULT Init(IUnknown* owner, VARIANT context) = 0;
  [[nodiscard]] virtual HRESULT GetTitle(BSTR* title) = 0;
  [[nodiscard]] virtual HRESULT SetTitle(BSTR title) = 0;
  [[nodiscard]] virtual HRESULT SetOwner(IUnknown* hooks, LONG value) = 0;
  [[nodiscard]] virtual HRESULT Reserved7(LONG value) = 0;  // does nothing
  [[nodiscard]] virtual HRESULT SetFilterText(BSTR text) = 0;
  [[nodiscard]] virtual HRESULT GetSelectedText(BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT SetMultiSelect(VARIANT_BOOL on) = 0;
  [[nodiscard]] virtual HRESULT SetSelection(VARIANT selection) = 0;
  [[nodiscard]] virtual HRESULT SetHandler(IUnknown* handler) = 0;
  [[nodiscard]] virtual HRESULT GetCaption2(BSTR* caption) = 0;
  [[nodiscard]] virtual HRESULT SetCaption2(BSTR caption) = 0;
  [[nodiscard]] virtual HRESULT SetFlag2(VARIANT_BOOL on) = 0;
  [[nodiscard]] virtual HRESULT SetLookupOption(LONG option) = 0;
};
ESF_IID(IVktLookup, "59ACC534-D84E-4F4A-95F9-02A67673A970");

// The host's cache of lookup objects, offered by its data factory: a lookup handed out is handed back
// after its window closed, so that the next window of the class opens without building it again.
struct IVktLookupCache : IUnknown {
  [[nodiscard]] virtual HRESULT GetLookup(REFCLSID lookupClass, IVktLookup** lookup) = 0;
  [[nodiscard]] virtual HRESULT PutLookup(REFCLSID lookupClass, IVktLookup* lookup) = 0;
};
ESF_IID(IVktLookupCache, "7B164643-5C6E-4DA1-81CB-C4140772EACA");

// The events of a pick list's owner. Each answers a long: negative for an error; what 1 means is said
// at each call. The lookup calls OnBeforeShow (with the value given to SetOwner) before its dialog
// opens and OnAfterShow after it closed; the dialog calls the others.
struct IVktLookupOwner : IUnknown {
  [[nodiscard]] virtual HRESULT OnOwnerEvent() = 0;  // not called by the framework
  [[nodiscard]] virtual HRESULT OnAfterShow() = 0;
  [[nodiscard]] virtual HRESULT OnBeforeShow(LONG value) = 0;
  [[nodiscard]] virtual HRESULT OnDialogInit() = 0;
  [[nodiscard]] virtual HRESULT OnDialogShown() = 0;
  // code: 4 OK, 5 OK for a caller, 3 Cancel, 6 Cancel for a caller; id: the chosen row's id or -1.
  [[nodiscard]] virtual HRESULT OnDialogCommand(LONG code, LONG id) = 0;
  [[nodiscard]] virtual HRESULT OnDialogHidden() = 0;
};
ESF_IID(IVktLookupOwner, "6A1E2F0C-3B7D-4C58-9E41-D2F70B8A5C13");

// The caller's site told about every row a pick list takes while its dialog is shown.
struct IVktLookupSelectionSite : IUnknown {
  [[nodiscard]] virtual HRESULT OnRowTaken(IDispatch* recordset) = 0;
};
ESF_IID(IVktLookupSelectionSite, "BD66CD64-B09C-4155-AE04-D33424398EA1");

// The handler a caller gives a pick list (kept for the lookup dialog).
struct IVktLookupHandler : IUnknown {};
ESF_IID(IVktLookupHandler, "9F742B49-C2AC-4103-9A44-6A18D13A40F6");
