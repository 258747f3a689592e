/*
 * Serves three sample COM classes from an in-process library and logs what is called on them.
 * DllGetClassObject picks a factory by CLSID, the factory makes a SampleObject with the name list
 * of that class, and GetIDsOfNames and Invoke answer from that list. The objects share the log,
 * the activation answer and the live count, which the exported functions read or set. Resetting
 * the log leaves the other two as they are.
 */
#include "tests/extension_libs/sample_extensions.h"

#include <cwchar>
#include <string>

#include "platform/com/dispatch.h"
#include "tests/static_class_factory.h"

using namespace sample_extensions;

namespace {

std::string g_log;
int g_activation = kAnswerNothing;
long g_live = 0;

void Record(const std::wstring& call) {
  for (wchar_t c : call) g_log += char(c);
  g_log += '\n';
}

// An object that answers a fixed list of method names by dispatch id (its index + 1).
class SampleObject : public IDispatch {
 public:
  SampleObject(const wchar_t* const* names, int count, bool dispatch)
      : names_(names), count_(count), dispatch_(dispatch) {
    ++g_live;
  }
  virtual ~SampleObject() { --g_live; }

  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || (dispatch_ && riid == IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  [[nodiscard]] HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // One name per lookup: a request that also asks for argument names has a count above 1 and is
    // refused.
    if (count != 1) return E_INVALIDARG;
    for (int i = 0; i < count_; ++i)
      if (std::wcscmp(names[0], names_[i]) == 0) {
        ids[0] = i + 1;
        return S_OK;
      }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  [[nodiscard]] HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                               UINT*) override {
    // The flags must be exactly DISPATCH_METHOD, so a call that also carries DISPATCH_PROPERTYGET
    // is refused, and a refused call is not logged. The range check also guards names_[id - 1];
    // with count_ 0 no id passes.
    if (id < 1 || id > count_ || flags != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
    std::wstring call = names_[id - 1];
    // Only a single argument shows in the log; a call with none or with several is logged by its
    // bare name.
    if (params && params->cArgs == 1) {
      const VARIANT& arg = params->rgvarg[0];
      if (arg.vt != VT_DISPATCH)
        call += L"(?)";
      else
        call += arg.pdispVal ? L"(object)" : L"(null)";
    }
    Record(call);
    // Compared after the argument suffix is added, so a call logged as "NaAktywacje(object)" gets
    // no answer here. With kAnswerNothing the result stays VT_EMPTY.
    if (result && call == L"NaAktywacje") {
      VariantInit(result);
      if (g_activation == kAnswerTrue || g_activation == kAnswerFalse) {
        result->vt = VT_BOOL;
        result->boolVal = g_activation == kAnswerTrue ? VARIANT_TRUE : VARIANT_FALSE;
      } else if (g_activation == kAnswerZero) {
        result->vt = VT_I4;
        result->lVal = 0;
      }
    }
    return S_OK;
  }

 private:
  const wchar_t* const* names_;
  int count_;
  bool dispatch_;
  ULONG refs_ = 0;
};

const wchar_t* const kControllerNames[] = {L"Inicjuj"};
const wchar_t* const kControlNames[] = {L"Inicjuj",       L"PoUtworzeniu", L"NaAktywacje",
                                        L"NaDeaktywacje", L"NaOK",         L"NaAnuluj"};

class Factory : public esf_test::StaticClassFactory {
 public:
  explicit Factory(CLSID clsid) : clsid_(clsid) {}
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    // The counts 6 and 1 must follow the lengths of the lists above, which have no end mark.
    SampleObject* object = clsid_ == kControl      ? new SampleObject(kControlNames, 6, true)
                           : clsid_ == kController ? new SampleObject(kControllerNames, 1, true)
                                                   : new SampleObject(nullptr, 0, false);
    // Holds the object during the query. On success the count goes 1, 2, 1 and the caller owns the
    // last reference; on failure it goes 1, 0 and Release deletes the object.
    object->AddRef();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }

 private:
  CLSID clsid_;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  static Factory controller(kController), noDispatch(kNoDispatch), control(kControl);
  Factory* factory = clsid == kController   ? &controller
                     : clsid == kNoDispatch ? &noDispatch
                     : clsid == kControl    ? &control
                                            : nullptr;
  if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
  return factory->QueryInterface(riid, ppv);
}
// S_FALSE tells COM to keep the library loaded, so the static factories and the log stay in place.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_FALSE; }
// The pointer leads into g_log and holds only until the next recorded call or reset.
__attribute__((visibility("default"))) const char* SampleExtensionLog() { return g_log.c_str(); }
__attribute__((visibility("default"))) void SampleExtensionReset() { g_log.clear(); }
__attribute__((visibility("default"))) void SampleExtensionSetActivation(int answer) { g_activation = answer; }
__attribute__((visibility("default"))) long SampleExtensionLiveObjects() { return g_live; }
}
