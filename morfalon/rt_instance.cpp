/*
 * Reaches the host through the Global Interface Table, using the cookie in the process state, and
 * goes on from there: instance to data factory, factory to connection. Each call looks the
 * instance up afresh, and a link that is absent gives null to the calls built on it. The remaining
 * settings are separate process-wide values.
 */
#include "morfalon/rt_instance.h"

#include <atomic>

#include "morfalon/process_state.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"

namespace {
// Each setting is atomic by itself; two read one after the other need not belong together.
std::atomic<bool> g_erp{false};
std::atomic<bool> g_remoteSession{false};
std::atomic<LONG> g_schema{0};
std::atomic<LONG> g_flagCount{10};

// raise matters only when the table itself cannot be had. A zero cookie or a failed look-up gives
// null in both modes.
CComPtr<IVktInstance> FromTable(bool raise) {
  CComPtr<IUnknown> unknown;
  if (SUCCEEDED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IUnknown,
                                 reinterpret_cast<void**>(&unknown))))
    OleRun(unknown);
  // A failed creation leaves unknown null, which makes git null as well, so the one test below
  // covers both failures.
  CComQIPtr<IGlobalInterfaceTable> git(unknown.p);
  if (!git) {
    if (raise) _com_issue_error(E_POINTER);
    return nullptr;
  }
  CComPtr<IVktInstance> instance;
  DWORD cookie = VxlGetProcessState()->m_dwInstanceCookie;
  if (!cookie || FAILED(git->GetInterfaceFromGlobal(cookie, IID_IVktInstance, reinterpret_cast<void**>(&instance))))
    instance.Release();
  return instance;
}
}  // namespace

CComPtr<IVktInstance> CRtInstance::GetInstance() { return FromTable(true); }
CComPtr<IVktInstance> CRtInstance::GetInstanceNoAssert() { return FromTable(false); }

CComPtr<IVktDataFactory> CRtInstance::GetDataFactory() {
  // The quiet variant is used so that the factory and both connections come back null without a
  // table, where GetInstance would throw.
  CComPtr<IVktInstance> instance = GetInstanceNoAssert();
  CComPtr<IVktDataFactory> factory;
  // A host that is no factory leaves factory null, which the callers test.
  if (instance) (void)instance->QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory));
  return factory;
}

CComPtr<IUnknown> CRtInstance::GetConnection() {
  CComPtr<IUnknown> connection;
  // A factory without a connection leaves it null, which the callers test.
  if (CComPtr<IVktDataFactory> factory = GetDataFactory()) (void)factory->GetConnection(&connection);
  return connection;
}

CComPtr<IUnknown> CRtInstance::GetConnectionSelect() {
  CComPtr<IUnknown> connection;
  // As GetConnection: a factory without a read connection leaves it null, which the callers test.
  if (CComPtr<IVktDataFactory> factory = GetDataFactory()) (void)factory->GetReadConnection(&connection);
  return connection;
}

bool CRtInstance::IsERP() { return g_erp; }
void CRtInstance::SetERP(bool on) { g_erp = on; }
bool CRtInstance::IsRemoteAppSession() { return g_remoteSession; }
void CRtInstance::SetRemoteAppSession(bool on) { g_remoteSession = on; }
void CRtInstance::SetColorSchema(LONG schema) { g_schema = schema; }
LONG CRtInstance::LiczbaFlag() { return g_flagCount; }
void CRtInstance::SetLiczbaFlag(LONG count) { g_flagCount = count; }
LONG CRtInstance::GetColorSchema() { return g_schema; }
