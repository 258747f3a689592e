// The host interfaces a list service and its view call beyond the instance and the frame: presence
// switches, the selection provider, the popup-menu hook, the action and error logs and the host's
// service factory. Slots are counted from 0 with IUnknown's three; reserved slots belong to host
// services the module never calls.
#pragma once

#include "morfalon/service_factory.h"
#include "morfalon/vkt_host.h"
#include "morfalon/vkt_interfaces.h"

// Tested for presence: a host instance that answers it shows no title pane in list views.
struct IVktSuppressTitle : IUnknown {};
ESF_IID(IVktSuppressTitle, "4A0A4A4F-CCEC-422C-9B0E-3DCFCA15DDDA");

// Tested for presence: a host of extensions, where Enter edits only in views that ask for it.
struct IVktExtensionHost : IUnknown {};
ESF_IID(IVktExtensionHost, "761C717A-5104-4A80-9937-FA9673FA234C");

// The host's list of ids that limits a list (slot 4: the ids as "1,2,3"; slot 9: the service whose
// list it limits).
struct IVktSelectionProvider : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedSp03() = 0;
  [[nodiscard]] virtual HRESULT GetSelectionText(BSTR* ids) = 0;  // slot 4
  [[nodiscard]] virtual HRESULT ReservedSp05() = 0;
  [[nodiscard]] virtual HRESULT ReservedSp06() = 0;
  [[nodiscard]] virtual HRESULT ReservedSp07() = 0;
  [[nodiscard]] virtual HRESULT ReservedSp08() = 0;
  [[nodiscard]] virtual HRESULT SetService(IUnknown* service) = 0;  // slot 9
};
ESF_IID(IVktSelectionProvider, "3B0D7E21-6C4A-4F8E-9A15-E2C7D40B5F63");

// A service's switch of the host's selection filter (slot 4: non-zero when on).
struct IVktSelectionFilterSwitch : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedSf03() = 0;
  [[nodiscard]] virtual HRESULT IsSelectionFilterOn(LONG* on) = 0;  // slot 4
};
ESF_IID(IVktSelectionFilterSwitch, "76035D00-0D75-4129-9344-91C75166694E");

// The host window's look at a context menu before it is shown.
struct IVktPopupMenuHook : IUnknown {
  [[nodiscard]] virtual HRESULT OnPopupMenu(HMENU menu) = 0;
};
ESF_IID(IVktPopupMenuHook, "CF417207-237E-45C7-A73F-CC4BD119F745");

struct IVktActionLog : IUnknown {
  [[nodiscard]] virtual HRESULT LogAction(BSTR text, REFCLSID clsid, VARIANT context) = 0;
};
ESF_IID(IVktActionLog, "70D170CD-F6B4-4AA4-B518-82877729D28B");

struct IVktErrorLog : IUnknown {
  [[nodiscard]] virtual HRESULT LogError(BSTR text, HRESULT hr, REFGUID source, BSTR description) = 0;
};
ESF_IID(IVktErrorLog, "649609EA-324D-4062-8BEF-9E2240C5B235");

// The host's switch that keeps the "row outside the filter" notice of lists quiet (slot 21).
struct IVktNoticeSwitch : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedNs03() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs04() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs05() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs06() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs07() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs08() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs09() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs10() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs11() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs12() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs13() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs14() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs15() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs16() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs17() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs18() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs19() = 0;
  [[nodiscard]] virtual HRESULT ReservedNs20() = 0;
  [[nodiscard]] virtual HRESULT GetListNoticeSuppressed(LONG* on) = 0;  // slot 21
};
ESF_IID(IVktNoticeSwitch, "F8BDB9BD-0F5A-4093-9309-ECD0A37B432C");
