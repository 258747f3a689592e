// CRtInstance: the framework library's access to the host instance that the host registered in the
// Global Interface Table (the cookie is in the library's process state), and to its data factory and
// connections.
#pragma once

#include "morfalon/vkt_host.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/atl/atlbase.h"

class CRtInstance {
 public:
  // The host instance; a missing table raises E_POINTER as a COM error, a failed look-up gives null.
  static CComPtr<IVktInstance> GetInstance();
  // The same, never raising: null when there is none.
  static CComPtr<IVktInstance> GetInstanceNoAssert();
  // The host instance's data factory (null without one).
  static CComPtr<IVktDataFactory> GetDataFactory();
  // The data factory's plain connection (IUnknown of an ADO connection); null without one.
  static CComPtr<IUnknown> GetConnection();
  // The connection for client-side selects: the factory's read connection.
  static CComPtr<IUnknown> GetConnectionSelect();
  // Whether the host runs in ERP mode (the host sets it when it starts the module; off by default).
  static bool IsERP();
  static void SetERP(bool on);
  // Whether the module runs in a remote application session of the host (the host sets it; off by
  // default): objects the host caches for the desktop are then not asked for.
  static bool IsRemoteAppSession();
  static void SetRemoteAppSession(bool on);
  // The colour schema the host chose for the library's windows (kept; nothing is drawn).
  static void SetColorSchema(LONG schema);
  static LONG GetColorSchema();
  // How many own flags a flag group may hold (the host sets it; 10 unless it does).
  static LONG LiczbaFlag();
  static void SetLiczbaFlag(LONG count);
};
