#include "framework/module/tracer.h"

#include <gtest/gtest.h>

// A tracing library is used only when it is in the process already or named by an absolute path;
// a bare name is never looked up on the library path.
TEST(TracingLibrary, OnlyByAbsolutePathAndSkippedWhenAbsent) {
  EXPECT_EQ(HookTracingLibrary(nullptr, nullptr), TracerHook::Absent);
  EXPECT_EQ(HookTracingLibrary(nullptr, ""), TracerHook::Absent);
  EXPECT_EQ(HookTracingLibrary(nullptr, "libusertracer.so"), TracerHook::Refused);
  EXPECT_EQ(HookTracingLibrary(nullptr, "./usertracer.dll"), TracerHook::Refused);
  EXPECT_EQ(HookTracingLibrary(nullptr, "/nonexistent/libusertracer.so"), TracerHook::Absent);
  EXPECT_EQ(HookTracingLibrary(nullptr, "/tmp"), TracerHook::Absent);  // not a file
  // A library that is there but exports no HookModule.
  EXPECT_EQ(HookTracingLibrary(nullptr, ESF_LIB_DIR "/libmorfalon.so"), TracerHook::NoExport);
}
