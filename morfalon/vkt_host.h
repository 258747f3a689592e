// The host's interfaces that the module calls: the host instance and its texts. Interfaces are in
// slot order, IUnknown first.
#pragma once

#include "platform/com/com.h"

struct IVktDataFactory;
struct IXMLDOMNode;  // platform/msxml
struct MSG;          // platform/mfc

// The host instance handed to every service, business object and dialog.
// Methods are appended in slot order as the parts that call them are built.
// The kind of change that RefreshAllServices broadcasts.
enum tagRefreshType : LONG {
  rhtRefresh = 0,
  rhtPostAdd = 1,
  rhtPostEdit = 2,
  rhtPostDelete = 3,
  rhtPostPrint = 4,
};
typedef tagRefreshType VktRefreshType;

struct IVktInstance : IUnknown {
  // Business objects, rights, parameters and notices.
  // S_OK when the logged-on user holds the right; a failure with the refusal's text in info.
  [[nodiscard]] virtual HRESULT RightCheck(LONG right, BSTR* info) = 0;
  // Calls IVktRefresh::Refresh of every open service (CLSID_NULL: every class).
  [[nodiscard]] virtual HRESULT RefreshAllServices(REFCLSID clsid, tagRefreshType kind, VARIANT context) = 0;
  // Host parameters as recordsets (the caller queries _Recordset): 6 the user's row, 240 the
  // accounting lock date, 277 the change-log switches.
  [[nodiscard]] virtual HRESULT GetParam(LONG number, IUnknown** value) = 0;
  // The same read from the database each time: 716 the document-management switch.
  [[nodiscard]] virtual HRESULT GetParamFromDb(LONG number, IUnknown** value) = 0;
  [[nodiscard]] virtual HRESULT GetParamFromDbEx(LONG number, VARIANT context, VARIANT extra, IUnknown** value) = 0;
  // A notice anchored at a window; with a trigger text, that text is shown with it.
  [[nodiscard]] virtual HRESULT ShowInfoTip(BSTR title, BSTR text, HWND window) = 0;
  [[nodiscard]] virtual HRESULT ShowInfoTipEx(BSTR title, BSTR text, BSTR triggerText, HWND window) = 0;
  // The message a database trigger of the user left for the last write.
  [[nodiscard]] virtual HRESULT SetLastTriggerError(BSTR text) = 0;
  // The host's refusal tip of a right, anchored at the window.
  [[nodiscard]] virtual HRESULT RightShowTip(LONG right, HWND window) = 0;
  // The node of the host's configuration XML that the XPath finds (a reference); a failure, with null,
  // when none does.
  [[nodiscard]] virtual HRESULT GetConfigNode(BSTR xpath, IXMLDOMNode** node) = 0;
  // S_OK when the host bans the service of that ProgID, S_FALSE otherwise.
  [[nodiscard]] virtual HRESULT IsServiceBanned(BSTR progId) = 0;
  // Shows an information object in a window of the host: object 93 is a receipt whose DOM document is
  // the context (VT_DISPATCH); flags 2.
  [[nodiscard]] virtual HRESULT ShowInfoObject(VARIANT object, VARIANT context, LONG flags) = 0;
};
ESF_IID(IVktInstance, "A77B4B28-58E5-46AC-9858-C4050FA96FC3");

// Texts of an object by key; the host instance's text 0 is the caption of the module's message boxes
// and the title of its notices.
struct IVktText : IUnknown {
  [[nodiscard]] virtual HRESULT GetText(LONG key, BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetTextForKey(VARIANT key, IVktDataFactory* factory, BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetTextSql(VARIANT key, BSTR* sql) = 0;
};
ESF_IID(IVktText, "08618196-2C4B-4E81-8A85-E37CCD95104A");

// The host's visual skin: bitmaps of the host's look by resource id (the second argument is -1 for
// the default size). The dialogs keep it; nothing is drawn on this platform.
struct IVktSkin : IUnknown {
  [[nodiscard]] virtual HRESULT GetBitmap(LONG bitmapId, LONG size, void** bitmap) = 0;  // an HBITMAP
};
ESF_IID(IVktSkin, "9C41D6A2-5E0B-4F3A-8C77-2B1E6D4A9F10");

// The host's command-state object: what the host's menus and toolbars show of one command.
struct IVktCmdUI : IUnknown {
  [[nodiscard]] virtual HRESULT SetCheck(LONG on) = 0;
  [[nodiscard]] virtual HRESULT SetRadio(LONG on) = 0;
  [[nodiscard]] virtual HRESULT Enable(LONG on) = 0;
  [[nodiscard]] virtual HRESULT SetText(BSTR text) = 0;
  [[nodiscard]] virtual HRESULT GetMenu(HMENU* menu) = 0;
  [[nodiscard]] virtual HRESULT GetSubMenu(HMENU* menu) = 0;
  [[nodiscard]] virtual HRESULT GetOther(HWND* window) = 0;
  [[nodiscard]] virtual HRESULT GetID(LONG* id) = 0;
  [[nodiscard]] virtual HRESULT GetIndex(LONG* index) = 0;
};
ESF_IID(IVktCmdUI, "3E0B7C52-9A1D-4E6F-8B24-7C5D1A0E9F63");

// Tested for presence only: a host instance that answers it has the automation product installed
// (active grid filters are stored then).
struct IPx2Instance : IUnknown {
  // ---- own flags (b): the automation product's hooks around setting or removing an object's flag.
  // BeforeFlagSet: S_OK lets the change go on; any other answer leaves this object's flag alone.
  // AfterFlagSet follows a change; its answer is not looked at. The VARIANTs: the flag id, its text
  // and the comment.
  [[nodiscard]] virtual HRESULT BeforeFlagSet(LONG group, LONG objectId, VARIANT flagId, VARIANT flagText,
                                              VARIANT comment) = 0;
  [[nodiscard]] virtual HRESULT AfterFlagSet(LONG group, LONG objectId, VARIANT flagId, VARIANT flagText,
                                             VARIANT comment) = 0;
};
ESF_IID(IPx2Instance, "ED22CEFF-C8F2-4714-9AB0-21B8BC1A397A");

// ---- (b) the host frame: the window that holds the services' views. The host instance answers it
// where the host has a frame. Slots: the service view's menu, tool and pane items, activating a
// service by class, and the active service view (its IUnknown, which answers IOleWindow; null when
// no view is active).
struct IVktFrame : IUnknown {
  [[nodiscard]] virtual HRESULT AddMenu(HMENU menu) = 0;
  [[nodiscard]] virtual HRESULT AddToolItem(LONG id, void* bitmap, HMENU dropDown, BSTR text, LONG style) = 0;
  [[nodiscard]] virtual HRESULT AddPaneItem(LONG id, BSTR text, LONG style) = 0;
  [[nodiscard]] virtual HRESULT ActivateServiceCLSID(REFCLSID clsid, VARIANT context) = 0;
  [[nodiscard]] virtual HRESULT GetActiveService(IUnknown** view) = 0;
};
ESF_IID(IVktFrame, "5C0E8B3A-7D41-4F26-A9E3-1B6D2F480C97");

// The host's period context: the dates of the period the user works in (slot 11). The slots before it
// belong to host services the module never calls.
struct IHostPeriod : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedPd03() = 0;
  [[nodiscard]] virtual HRESULT ReservedPd04() = 0;
  [[nodiscard]] virtual HRESULT ReservedPd05() = 0;
  [[nodiscard]] virtual HRESULT ReservedPd06() = 0;
  [[nodiscard]] virtual HRESULT ReservedPd07() = 0;
  [[nodiscard]] virtual HRESULT ReservedPd08() = 0;
  [[nodiscard]] virtual HRESULT ReservedPd09() = 0;
  [[nodiscard]] virtual HRESULT ReservedPd10() = 0;
  [[nodiscard]] virtual HRESULT GetCurrentPeriodDates(DATE* first, DATE* last) = 0;  // slot 11
};
ESF_IID(IHostPeriod, "CC3C63A5-B3BF-4F93-9353-A9AA9EDB7A14");

// ---- (l) the host's print object, one per printout. The framework asks it for the default template of
// a print type (S_OK with the id when it has one); the printouts hand it a report type, named recordsets
// and parameters, and print interactively (Print) or straight to a printer (PrintDirect).
inline constexpr CLSID CLSID_CoWydruk = MakeGuid("07BB3F75-2B25-477D-A3F5-B67B8B643DA9");
struct _Recordset;  // platform/ado
struct IVktItem;
struct IWydruk : IUnknown {
  [[nodiscard]] virtual HRESULT GetDefaultTemplate(LONG type, LONG* templateId) = 0;
  // 436 statement header, 437 introduction, 438 financial tables, 439 additional information, 450 a list
  // grid as shown (data source "Grid", its fields in order in the parameter "Pola" and their headings in
  // "Naglowki", one a line, the title in "Tytul").
  [[nodiscard]] virtual HRESULT SetReportType(LONG type) = 0;
  [[nodiscard]] virtual HRESULT SelectTemplate(LONG templateType, LONG templateId) = 0;
  [[nodiscard]] virtual HRESULT SetPrinter(BSTR printer) = 0;
  [[nodiscard]] virtual HRESULT SetCopies(LONG copies) = 0;
  [[nodiscard]] virtual HRESULT PrintDirect() = 0;
  // The recordset feeds the main report under that name when subreport is "", else the subreport; the
  // print object keeps its own reference.
  [[nodiscard]] virtual HRESULT AddDataSource(_Recordset* recordset, BSTR name, BSTR subreport) = 0;
  [[nodiscard]] virtual HRESULT SetParameter(BSTR name, VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT SetOwner(IVktDataFactory* owner) = 0;
  [[nodiscard]] virtual HRESULT Print() = 0;
  [[nodiscard]] virtual HRESULT SetPrintedObject(IVktItem* item) = 0;
  [[nodiscard]] virtual HRESULT SetPrintDate(DATE date) = 0;
};
ESF_IID(IWydruk, "A833B705-B243-4FE6-A313-D04B0C7AF28B");

// ---- (m) the host's statement source and fiscal-year object, created by class id. The statement source
// computes a host statement definition (sf_Sprawozdanie.sf_Id) from the host's books for the current
// fiscal year: one row per position in tree order with IdXmlDef (NULL for a user row), Level, the
// amounts W2 (current year) and W1 (previous year) as currency, and the title E1.
inline constexpr CLSID CLSID_CoSprawozdanieZrodlo = MakeGuid("2348DCBE-145E-4993-8B3C-F0EB7E80C254");
struct ISprawozdanieZrodlo : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedSz03() = 0;
  [[nodiscard]] virtual HRESULT ReservedSz04() = 0;
  [[nodiscard]] virtual HRESULT Wylicz(LONG idSprawozdania, _Recordset** recordset) = 0;  // slot 5
};
ESF_IID(ISprawozdanieZrodlo, "69CE481D-E150-4458-BF04-342127AA0B1F");

// The fiscal-year object (pd_RokObrotowy), loaded through IVktItem::Load with the host's data factory.
inline constexpr CLSID CLSID_CoRokObrotowy = MakeGuid("66DDAD66-2DBF-4347-BD04-9A6067C0DA91");
struct IRokObrotowy : IUnknown {
  [[nodiscard]] virtual HRESULT get_Nazwa(BSTR* name) = 0;  // slot 3
  [[nodiscard]] virtual HRESULT ReservedRo04() = 0;
  [[nodiscard]] virtual HRESULT get_DataOd(DATE* first) = 0;  // slot 5
  [[nodiscard]] virtual HRESULT ReservedRo06() = 0;
  [[nodiscard]] virtual HRESULT get_DataDo(DATE* last) = 0;  // slot 7
};
ESF_IID(IRokObrotowy, "3BBEF2B0-7C6B-4F25-9D30-727A34C6F9E0");

// ---- (n) the host's lookup-while-typing classes (IVktTrafnik, morfalon/pel_sense.h) and lookup classes
// (IVktLookup, IVktView) of contractors, goods, accounts, employees and documents.
inline constexpr CLSID CLSID_CoKhTrafnik = MakeGuid("47E2106B-CD47-4652-B96E-BB74CF084632");
inline constexpr CLSID CLSID_CoKhLookup = MakeGuid("81EF9A4E-FB68-4712-8D02-47A81AB88559");
inline constexpr CLSID CLSID_CoTwTrafnik = MakeGuid("14764D62-5A90-4BE3-91DE-15E9494C394C");
inline constexpr CLSID CLSID_CoTwLookup = MakeGuid("7DDAC56D-080F-4CD1-9397-F0BA2295F296");
inline constexpr CLSID CLSID_CoKontoTrafnik = MakeGuid("4F801211-2C57-4FA0-8814-462F663AF09C");
inline constexpr CLSID CLSID_CoKontoLookup = MakeGuid("94C1745F-0976-4BF8-88CF-BCB0A340F68E");
inline constexpr CLSID CLSID_CoPracTrafnik = MakeGuid("90106696-C275-4332-A8A5-243CE86EA5BB");
inline constexpr CLSID CLSID_CoPracLookupHVB = MakeGuid("7FAB6188-0E3C-4EC6-A6D4-4D8C4AB23333");
inline constexpr CLSID CLSID_CoDokumentTrafnik = MakeGuid("FB385F91-0ECF-4CE2-8C34-B1867D881287");
inline constexpr CLSID CLSID_CoDokZQALookup = MakeGuid("5EABF46C-C2A6-481D-AE77-B79DB41A83B8");
