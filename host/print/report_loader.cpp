// The PDF renderer lives in a library of its own (cairo, pango and the fonts behind them, some fifty
// libraries): loaded on the first printout, so that the commands that print nothing do not pay for it.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "host/print/report.h"
#include "platform/base/library_beside.h"

namespace esf::host::print {

namespace {

typedef bool (*HasLayoutFn)(long);
typedef int (*RenderFn)(const Report*, int, bool, const std::function<bool(const char*, size_t)>*, std::string*);

struct Renderer {
  HasLayoutFn hasLayout = nullptr;
  RenderFn render = nullptr;
  std::string error;
};

// The renderer beside this library; loaded once and kept for the process.
const Renderer& Loaded() {
  static Renderer renderer;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string why;
    void* handle = LoadLibraryBeside(reinterpret_cast<const void*>(&Loaded), "libhostpdf.so", &why);
    if (!handle) {
      renderer.error = "the PDF renderer cannot be loaded: " + why;
      return;
    }
    renderer.hasLayout = reinterpret_cast<HasLayoutFn>(dlsym(handle, "EsfPdfHasLayout"));
    renderer.render = reinterpret_cast<RenderFn>(dlsym(handle, "EsfPdfRenderReport"));
    if (!renderer.hasLayout || !renderer.render) renderer.error = "the PDF renderer libhostpdf.so is incomplete";
  });
  return renderer;
}

}  // namespace

bool HasLayout(long type) {
  const Renderer& r = Loaded();
  return r.hasLayout && r.hasLayout(type);
}

Rendered RenderReport(const Report& report, int copies, bool exactCount,
                      const std::function<bool(const char*, size_t)>& sink, std::string* error) {
  const Renderer& r = Loaded();
  if (!r.render) {
    *error = r.error;
    return Rendered::kFailed;
  }
  return static_cast<Rendered>(r.render(&report, copies, exactCount, &sink, error));
}

}  // namespace esf::host::print
