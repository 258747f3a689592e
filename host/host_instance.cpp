/*
 * Gives the module its host object by COM aggregation: the data services are the inner object, and
 * interfaces this class does not answer itself are asked of them. Create builds the parts in order
 * and publishes the instance through the global interface table, whose cookie goes into the
 * process state until the destructor withdraws it. Open services register here to hear refresh
 * notices, and the node lookup and ban check read one shared configuration document.
 */
#include "host/host_instance.h"

#include <algorithm>

#include "morfalon/process_state.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_driver.h"

namespace esf::host {

// Has to stay well-formed, since Create fails when SetConfiguration refuses it. With the banned
// element empty, IsServiceBanned answers S_FALSE for any ProgID until another configuration is
// set.
const wchar_t kDefaultHostConfiguration[] =
    L"<cfg>"
    L"<assoc>"
    L"<assoc_service progid=\"Kalvero.SprawozdaniaFinansoweSvc.1\">"
    L"<menu_item label=\"Sprawozdania finansowe\" progid=\"Kalvero.SprawozdaniaFinansoweSvc.1\"/>"
    L"</assoc_service>"
    L"</assoc>"
    L"<banned/>"
    L"</cfg>";

namespace {}  // namespace

// A failure returns without writing out, and the local unique_ptr destroys the host; the
// destructor tests cookie_ and inner_ because either may not be set yet.
HRESULT HostInstance::Create(HostDatabase* db, std::unique_ptr<HostInstance>* out) {
  std::unique_ptr<HostInstance> host(new HostInstance());
  IUnknown* inner = nullptr;
  HRESULT hr = HostDataServices::Create(db, static_cast<IVktInstance*>(host.get()), &inner, &host->services_);
  if (FAILED(hr)) return hr;
  host->inner_ = inner;
  if (!host->SetConfiguration(kDefaultHostConfiguration)) return E_FAIL;
  hr = host->git_.CoCreateInstance(CLSID_StdGlobalInterfaceTable);
  if (SUCCEEDED(hr))
    hr =
        host->git_->RegisterInterfaceInGlobal(static_cast<IVktInstance*>(host.get()), IID_IVktInstance, &host->cookie_);
  if (FAILED(hr)) return hr;
  VxlGetProcessState()->m_dwInstanceCookie = host->cookie_;
  *out = std::move(host);
  return S_OK;
}

HostInstance::~HostInstance() {
  // References to services and the configuration go first, while the data services still exist;
  // inner_ is released last.
  refreshTargets_.clear();
  config_.Release();
  if (cookie_) {
    // Zeroed before the revoke, so the process state does not offer a cookie that no longer works.
    VxlGetProcessState()->m_dwInstanceCookie = 0;
    // The instance goes whatever the table answers: a cookie it no longer knows has nothing left to revoke.
    (void)git_->RevokeInterfaceFromGlobal(cookie_);
  }
  git_.Release();
  if (inner_) inner_->Release();
}

HRESULT HostInstance::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* answer = nullptr;
  if (riid == IID_IUnknown || riid == IID_IVktInstance)
    answer = static_cast<IVktInstance*>(this);
  else if (riid == IID_IVktSkin)
    answer = static_cast<IVktSkin*>(this);
  else if (riid == IID_IHostPeriod && hasPeriod_)
    answer = static_cast<IHostPeriod*>(this);
  // IHostPeriod also ends up here until SetPeriod has been called.
  if (!answer) return inner_->QueryInterface(riid, ppv);
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

// Lends the pointer: its reference is given back at once and inner_ keeps the data services alive.
// The caller must not release it or use it after the instance is gone. Null when the query fails.
IVktDataFactory* HostInstance::Factory() {
  IVktDataFactory* factory = nullptr;
  if (SUCCEEDED(QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory)))) factory->Release();
  return factory;
}

HRESULT HostInstance::RefreshAllServices(REFCLSID clsid, tagRefreshType kind, VARIANT context) {
  // Recorded before any service hears it, with its own copy of the context. A service registered
  // during the round misses this notice, while one unregistered during it still gets it, kept
  // alive by the copied list.
  notices_.push_back({clsid, kind, _variant_t(context)});
  // A service may close (and unregister) while it hears the notice.
  const std::vector<CComPtr<IVktRefresh>> targets = refreshTargets_;
  // Every service hears the notice whatever another answers; one that fails it shows the change at its next
  // refresh.
  for (const CComPtr<IVktRefresh>& service : targets) (void)service->Refresh(clsid, kind, context);
  return S_OK;
}

// The list holds a reference until UnregisterService. IsEqualObject compares COM identity, so two
// interface pointers to one object count as one service and it is not notified twice.
void HostInstance::RegisterService(IVktRefresh* service) {
  if (!service) return;
  for (const CComPtr<IVktRefresh>& s : refreshTargets_)
    if (s.IsEqualObject(service)) return;
  refreshTargets_.emplace_back(service);
}

void HostInstance::UnregisterService(IVktRefresh* service) {
  refreshTargets_.erase(std::remove_if(refreshTargets_.begin(), refreshTargets_.end(),
                                       [&](const CComPtr<IVktRefresh>& s) { return s.IsEqualObject(service); }),
                        refreshTargets_.end());
}

HRESULT HostInstance::ShowInfoTipEx(BSTR title, BSTR text, BSTR trigger, HWND window) {
  UiTip tip;
  tip.anchor = window;
  tip.title = _com_util::BstrToUtf8(title);
  tip.text = _com_util::BstrToUtf8(text);
  tip.extra = _com_util::BstrToUtf8(trigger);
  UiShowTip(tip);
  return S_OK;
}

HRESULT HostInstance::RightShowTip(LONG right, HWND window) {
  CComBSTR info;
  // Any failure counts as a refusal, with info as its text. S_OK comes back after a tip as well,
  // so the result does not tell whether the right is held.
  if (SUCCEEDED(services_->RightCheck(right, &info))) return S_OK;
  CComBSTR title;
  (void)services_->GetText(0, &title);  // no title leaves the tip without one; the refusal is still shown
  return ShowInfoTip(title, info, window);
}

HRESULT HostInstance::GetConfigNode(BSTR xpath, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  if (!xpath || !config_) return E_INVALIDARG;
  HRESULT hr = config_->selectSingleNode(xpath, node);
  if (FAILED(hr)) return hr;
  // A path that matches nothing gives S_FALSE, which FAILED lets through, so the node itself has
  // to be tested.
  return *node ? S_OK : E_FAIL;
}

HRESULT HostInstance::IsServiceBanned(BSTR progId) {
  if (!config_ || !progId) return S_FALSE;
  CComPtr<IXMLDOMNodeList> banned;
  CComBSTR query(L"/cfg/banned/service");
  if (FAILED(config_->selectNodes(query, &banned.p)) || !banned) return S_FALSE;
  // Compared here rather than put into the XPath: a ProgID is no XPath text.
  CComBSTR attribute(L"progid");
  // The Release in the loop header runs after a continue too; it empties node so that nextNode
  // does not overwrite a reference still held.
  for (CComPtr<IXMLDOMNode> node; banned->nextNode(&node.p) == S_OK; node.Release()) {
    CComPtr<IXMLDOMElement> element;
    if (FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element.p)))) continue;
    _variant_t value;
    // An element without the attribute is passed over. The comparison is case-sensitive: "A.B"
    // does not match "a.b".
    if (element->getAttribute(attribute, &value) == S_OK && value.vt == VT_BSTR &&
        std::wstring(value.bstrVal) == std::wstring(progId, SysStringLen(progId)))
      return S_OK;
  }
  return S_FALSE;
}

HRESULT HostInstance::ShowInfoObject(VARIANT object, VARIANT context, LONG) {
  constexpr LONG kReceipt = 93;
  // The type tags are tested before the union members are read. The match is exact, so a 93 stored
  // as VT_I2 is refused.
  if (object.vt != VT_I4 || object.lVal != kReceipt || context.vt != VT_DISPATCH || !context.pdispVal)
    return E_INVALIDARG;
  CComPtr<IXMLDOMDocument> document;
  if (FAILED(context.pdispVal->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&document.p))))
    return E_INVALIDARG;
  CComBSTR xml;
  const HRESULT hr = document->get_xml(&xml);
  if (FAILED(hr)) return hr;
  UiShowDocument("Urzędowe poświadczenie odbioru", _com_util::BstrToUtf8(xml));
  return S_OK;
}

HRESULT HostInstance::GetCurrentPeriodDates(DATE* first, DATE* last) {
  if (!first || !last) return E_POINTER;
  *first = periodFirst_;
  *last = periodLast_;
  return S_OK;
}

HRESULT HostInstance::GetBitmap(LONG, LONG, void** bitmap) {
  if (!bitmap) return E_POINTER;
  *bitmap = nullptr;
  // Success with null, so callers have to test the pointer and not just the result.
  return S_OK;
}

bool HostInstance::SetConfiguration(const std::wstring& xml) {
  CComPtr<IXMLDOMDocument> document;
  if (FAILED(document.CoCreateInstance(CLSID_DOMDocument60))) return false;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  CComBSTR text(xml.c_str());
  // Malformed text makes loadXML return S_FALSE, which is no failure code, so the loaded flag is
  // needed as well. config_ is assigned only after both checks.
  if (FAILED(document->loadXML(text, &loaded)) || loaded == VARIANT_FALSE) return false;
  config_ = document;
  return true;
}

// Nothing clears hasPeriod_ again; a later call just replaces the dates.
void HostInstance::SetPeriod(DATE first, DATE last) {
  hasPeriod_ = true;
  periodFirst_ = first;
  periodLast_ = last;
}

}  // namespace esf::host
