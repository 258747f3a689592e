// The sample controller and the sample OLE control of the extension tests, built as an in-process
// server of their own (libsample_extensions.so) that the tests register in the registry. Both record
// every call by name in one log the tests read through the exported functions below.
#pragma once

#include "platform/com/com.h"

namespace sample_extensions {
// "EsfTest.SampleController.1": answers "Inicjuj" only.
inline constexpr CLSID kController = MakeGuid("5A3C0001-6D1E-4C55-9E0B-7D2F10A0C001");
// "EsfTest.NoDispatch.1": an object without IDispatch.
inline constexpr CLSID kNoDispatch = MakeGuid("5A3C0001-6D1E-4C55-9E0B-7D2F10A0C002");
// "EsfTest.SampleControl.1": the six calls of an OLE-control tab.
inline constexpr CLSID kControl = MakeGuid("5A3C0001-6D1E-4C55-9E0B-7D2F10A0C003");

// What "NaAktywacje" answers.
enum Activation { kAnswerNothing = 0, kAnswerTrue = 1, kAnswerFalse = 2, kAnswerZero = 3 };

// Exported by the library (looked up by name).
typedef const char* (*LogFn)();        // "SampleExtensionLog": calls so far, one per line
typedef void (*ResetFn)();             // "SampleExtensionReset"
typedef void (*SetActivationFn)(int);  // "SampleExtensionSetActivation"
typedef long (*LiveObjectsFn)();       // "SampleExtensionLiveObjects"
}  // namespace sample_extensions
