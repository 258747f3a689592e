// The optional tracing library: when it is in the process and exports "HookModule", the module hands
// it its handle once at start-up.
#pragma once

#include "platform/com/com.h"

enum class TracerHook {
  Absent,    // no tracing library (nothing configured, or the configured file is not there)
  Refused,   // the configured path is not absolute: nothing is loaded by a searched name
  NoExport,  // the library is there but has no "HookModule"
  Called,    // HookModule(module) was called
};

// The variable that names the tracing library by its absolute path.
constexpr const char* kTracerPathVariable = "ESF_USERTRACER";

// Uses a tracing library already loaded in the process (file name libusertracer.so*), else the one
// configuredPath names (absolute paths only; null or empty: none). Never searches the library path.
TracerHook HookTracingLibrary(HMODULE module, const char* configuredPath);
