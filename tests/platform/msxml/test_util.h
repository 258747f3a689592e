// Small helpers shared by the XML layer's tests.
#pragma once

#include <arpa/inet.h>
#include <dlfcn.h>
#include <link.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/atl/atlbase.h"
#include "platform/base/resource.h"
#include "platform/com/comdef.h"
#include "platform/msxml/msxml.h"

namespace msxml_test {

// Gives the XML tests their ways of loading a document and one shape for the result. LoadText,
// LoadBytes and LoadPath feed a document by different routes, then read its parse error through
// ErrorOf and add the load's own flag and return value. An EXPECT that fails inside a helper marks
// the running test as failed but lets it go on. A file that cannot be opened reads as an empty
// string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string DataFile(const std::string& name) {
  return ReadFile(std::string(ESF_TEST_DATA) + "/msxml/data/" + name);
}

inline CComPtr<IXMLDOMDocument2> NewDocument() {
  CComPtr<IXMLDOMDocument2> d;
  EXPECT_EQ(S_OK, CreateDOMDocument60(&d));
  return d;
}

struct LoadResult {
  bool ok = false;
  HRESULT hr = S_OK;
  long code = 0;
  std::wstring reason;
  long line = 0;
  long linepos = 0;
};

// Fills in the parse error's fields and leaves ok and hr at their defaults, which the loaders then
// set. It reads the document's current error, so it has to run after the load it describes.
inline LoadResult ErrorOf(IXMLDOMDocument2* doc) {
  LoadResult r;
  CComPtr<IXMLDOMParseError> e;
  EXPECT_EQ(S_OK, doc->get_parseError(&e));
  EXPECT_EQ(S_OK, e->get_errorCode(&r.code));
  CComBSTR reason;
  EXPECT_EQ(S_OK, e->get_reason(&reason));
  r.reason = reason.ToWString();
  EXPECT_EQ(S_OK, e->get_line(&r.line));
  EXPECT_EQ(S_OK, e->get_linepos(&r.linepos));
  return r;
}

inline LoadResult LoadText(IXMLDOMDocument2* doc, const std::wstring& text) {
  CComBSTR b(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(b, &ok);
  LoadResult r = ErrorOf(doc);
  r.ok = ok != VARIANT_FALSE;
  r.hr = hr;
  return r;
}

inline LoadResult LoadBytes(IXMLDOMDocument2* doc, const std::string& bytes) {
  VARIANT v;
  (void)MakeByteArrayVariant(bytes.data(), bytes.size(), &v);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->load(v, &ok);
  // Frees the byte array, which must live until load has returned; the error is then read from the
  // document.
  VariantClear(&v);
  LoadResult r = ErrorOf(doc);
  r.ok = ok != VARIANT_FALSE;
  r.hr = hr;
  return r;
}

inline LoadResult LoadPath(IXMLDOMDocument2* doc, const std::string& path) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // The path is taken as UTF-8 and widened; the variant owns the new string, and VariantClear
  // frees it after the load.
  v.bstrVal = SysAllocString(_com_util::FromUtf8(path).c_str());
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->load(v, &ok);
  VariantClear(&v);
  LoadResult r = ErrorOf(doc);
  r.ok = ok != VARIANT_FALSE;
  r.hr = hr;
  return r;
}

// Text of the first node the query selects; "<none>" when nothing matches.
inline std::wstring SelectText(IXMLDOMNode* from, const std::wstring& query) {
  CComPtr<IXMLDOMNode> node;
  HRESULT hr = from->selectSingleNode(CComBSTR(query), &node);
  // A failing query and one without a match give different markers, so a test can tell a bad
  // expression from an absent node.
  if (FAILED(hr)) return L"<error>";
  if (!node) return L"<none>";
  CComBSTR text;
  EXPECT_EQ(S_OK, node->get_text(&text));
  return text.ToWString();
}

inline HRESULT SetProperty(IXMLDOMDocument2* doc, const wchar_t* name, const VARIANT& value) {
  return doc->setProperty(CComBSTR(name), value);
}
inline HRESULT SetBoolProperty(IXMLDOMDocument2* doc, const wchar_t* name, bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so the bool is mapped and not assigned directly.
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return SetProperty(doc, name, v);
}
inline HRESULT SetTextProperty(IXMLDOMDocument2* doc, const wchar_t* name, const std::wstring& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(value.c_str());
  HRESULT hr = SetProperty(doc, name, v);
  VariantClear(&v);
  return hr;
}

// A listening socket on 127.0.0.1 that no one should ever connect to.
class Tripwire {
 public:
  // The zeroed address asks for port 0, so the system picks a free port and getsockname reads it
  // back. When a step fails, port_ stays 0.
  Tripwire() {
    // Non-blocking, so that accept in Touched returns at once when nobody has connected.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
  }
  // A copy would close the same descriptor a second time.
  Tripwire(const Tripwire&) = delete;
  Tripwire& operator=(const Tripwire&) = delete;
  ~Tripwire() {
    if (fd_ >= 0) close(fd_);
  }
  std::wstring Url(const std::wstring& path) const { return L"http://127.0.0.1:" + std::to_wstring(port_) + path; }
  // The system queues finished connections without an accept, so one made earlier is still found
  // here. Each call takes one connection off the queue: after a single connection the first call
  // answers true and the next false.
  bool Touched() const {
    int c = accept(fd_, nullptr, nullptr);
    if (c >= 0) close(c);
    return c >= 0;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The handle under which the module's embedded resources are registered.
inline HMODULE ModuleWithResources() {
  const char* path = ESF_LIB_DIR "/libvestrano.so";
  // RTLD_NOLOAD yields a handle only when the library is already in the process; otherwise the
  // next line loads it. The handle is not closed, so the library and its resources stay mapped.
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!h) h = dlopen(path, RTLD_NOW);
  if (!h) return nullptr;
  struct link_map* map = nullptr;
  if (dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  // The handle is derived from the address of the library's dynamic section, which the link map
  // holds in l_ld.
  return ModuleHandleOf(map->l_ld);
}

}  // namespace msxml_test
