// The adapter that answers the host's question about the commands of a service's view that the host's
// definitions do not name (the service base itself: framework/services/service_object.h).
#pragma once

#include <string>

#include "framework/services/service_ui.h"
#include "morfalon/erp_interfaces.h"
#include "platform/atl/atlcom.h"

// Answers IErpQueryNotImplemented for the service TService (which derives from it): the sink gets
// the module's title, then every command of the view that is not in the service's command table.
template <class TService>
class CErpQueryNotImplementedFromComVktService : public IErpQueryNotImplemented {
 public:
  [[nodiscard]] HRESULT QueryCommands(IErpViewInfo* view, IErpCommandSink* sink) override {
    TService* service = static_cast<TService*>(this);
    AFX_MANAGE_STATE(service->m_pModuleState);
    if (!view || !sink) return E_INVALIDARG;

    CComBSTR title;
    HRESULT hr = static_cast<IErpService*>(service)->GetTitle(&title);
    if (FAILED(hr)) title = L"błąd w odczycie tytułu modułu";
    hr = sink->SetTitle(title);
    if (FAILED(hr)) return hr;

    CSet<CCmdInfo> commands(17, 10);
    hr = view->GetCommands(&commands);
    if (FAILED(hr)) return hr;

    LONG count = 0;
    const SCommandTableEntry* table = service->GetCommandTable(&count);
    auto inTable = [&](LONG id) {
      for (LONG i = 0; table && i < count; ++i)
        if (table[i].m_nId == id) return true;
      return false;
    };
    hr = S_OK;
    commands.ForEach([&](const CCmdInfo& c) {
      if (FAILED(hr) || inTable(c.m_nId)) return;
      CComBSTR text(c.m_strText.c_str());
      hr = sink->AddCommand(c.m_nId, text);
    });
    return FAILED(hr) ? hr : S_OK;
  }
};
