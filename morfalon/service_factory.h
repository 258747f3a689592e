// The host's service factory, which the module asks for another module's service by the host's number (the
// factory then answers IVktView) and for the editor of a dictionary's entries, and the editor's own interface.
#pragma once

#include "platform/com/com.h"

struct IFabrykaUslug : IUnknown {
  // Which of the host's services, or dictionaries, the calls after it are about.
  [[nodiscard]] virtual HRESULT SelectService(LONG number) = 0;  // slot 3
  [[nodiscard]] virtual HRESULT GetDictionaryEditor(LONG dictionary, IUnknown* instance, CLSID* editor,
                                                    VARIANT* context) = 0;
};
ESF_IID(IFabrykaUslug, "5E3E40F5-CCA4-48F6-BE79-F8244BE69C59");
inline constexpr CLSID CLSID_CoFabrykaUslug = MakeGuid("26DE5043-4284-43D7-A846-36E0858B49E6");

// The editor of an entry of one dictionary, told which.
struct ISlownikPozycja : IUnknown {
  [[nodiscard]] virtual HRESULT SetSlownik(LONG dictionary) = 0;
};
ESF_IID(ISlownikPozycja, "0F004749-F014-439D-A6AF-EF3BED1FEDA3");
