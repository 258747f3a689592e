// The host's numbering service of definable objects (CoNumeracja), built into the host: the number a new
// object gets is its format's next one, shown as predicted and taken only when the object is saved
// (morfalon/numbering_formats.h), so that an object opened and cancelled takes no number.
#include "morfalon/numbering_formats.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/atl/atlcom.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"

namespace {

class NumberingService final : public CComHandout<INumeracja> {
 public:
  // The number a new object is given when it is saved: the format's next one as things stand.
  [[nodiscard]] HRESULT GetAutomaticNumber(IVktDataFactory* factory, IFactoryObjectData*, LONG format,
                                           BSTR* number) override {
    return Predicted(factory, format, number);
  }
  [[nodiscard]] HRESULT GetPredictedNumber(IVktDataFactory* factory, IFactoryObjectData*, LONG format,
                                           BSTR* number) override {
    return Predicted(factory, format, number);
  }

 private:
  ~NumberingService() override = default;

  // S_FALSE and an empty number for an object without a format, or a format that is not there.
  [[nodiscard]] static HRESULT Predicted(IVktDataFactory* factory, LONG format, BSTR* number) {
    if (!number) return E_POINTER;
    *number = nullptr;
    if (!factory) return E_POINTER;
    if (format < 0) return S_FALSE;
    CComPtr<IUnknown> unknown;
    HRESULT hr = factory->GetReadConnection(&unknown);
    if (FAILED(hr)) return hr;
    _ConnectionPtr connection(unknown.p);
    if (!connection) return E_NOINTERFACE;
    try {
      std::wstring text;
      hr = PredictFactoryNumber(connection, format, &text);
      *number = SysAllocStringLen(text.data(), UINT(text.size()));
      return *number ? hr : E_OUTOFMEMORY;
    } catch (const _com_error& e) {
      return e.Error();
    }
  }
};

bool KnowsNumberingClass(REFCLSID clsid) { return clsid == CLSID_CoNumeracja; }

HRESULT CreateNumberingService(REFCLSID, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* service = new NumberingService();
  const HRESULT hr = service->QueryInterface(riid, ppv);
  service->Release();
  return hr;
}

struct NumberingClassRegistrar {
  NumberingClassRegistrar() { CoRegisterBuiltinClasses(KnowsNumberingClass, CreateNumberingService, nullptr); }
} numberingClassRegistrar;

}  // namespace
