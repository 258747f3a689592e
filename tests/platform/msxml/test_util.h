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

#include "platform/com/resource.h"
#include "platform/msxml/msxml.h"

namespace msxml_test {

// Owns one reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p_) p_->Release();
  }
  T** operator&() {
    if (p_) p_->Release();
    p_ = nullptr;
    return &p_;
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::wstring& s) : b_(SysAllocStringLen(s.data(), UINT(s.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b_); }
  BSTR* operator&() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  operator BSTR() const { return b_; }  // NOLINT
  std::wstring str() const { return b_ ? std::wstring(b_, SysStringLen(b_)) : std::wstring(); }

 private:
  BSTR b_ = nullptr;
};

inline std::wstring Widen(const std::string& utf8) {
  std::wstring out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    out += wchar_t(cp);
    i += n + 1;
  }
  return out;
}

// For messages only: non-ASCII characters become '?'.
inline std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string DataFile(const std::string& name) {
  return ReadFile(std::string(ESF_TEST_DATA) + "/msxml/data/" + name);
}

inline Ref<IXMLDOMDocument2> NewDocument() {
  IXMLDOMDocument2* d = nullptr;
  CreateDOMDocument60(&d);
  return Ref<IXMLDOMDocument2>(d);
}

struct LoadResult {
  bool ok = false;
  HRESULT hr = S_OK;
  long code = 0;
  std::wstring reason;
  long line = 0;
  long linepos = 0;
};

inline LoadResult ErrorOf(IXMLDOMDocument2* doc) {
  LoadResult r;
  Ref<IXMLDOMParseError> e;
  doc->get_parseError(&e);
  e->get_errorCode(&r.code);
  Bstr reason;
  e->get_reason(&reason);
  r.reason = reason.str();
  e->get_line(&r.line);
  e->get_linepos(&r.linepos);
  return r;
}

inline LoadResult LoadText(IXMLDOMDocument2* doc, const std::wstring& text) {
  Bstr b(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->loadXML(b, &ok);
  LoadResult r = ErrorOf(doc);
  r.ok = ok != VARIANT_FALSE;
  r.hr = hr;
  return r;
}

inline LoadResult LoadBytes(IXMLDOMDocument2* doc, const std::string& bytes) {
  VARIANT v;
  MakeByteArrayVariant(bytes.data(), bytes.size(), &v);
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = doc->load(v, &ok);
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
  v.bstrVal = SysAllocString(Widen(path).c_str());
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
  Ref<IXMLDOMNode> node;
  HRESULT hr = from->selectSingleNode(Bstr(query), &node);
  if (FAILED(hr)) return L"<error>";
  if (!node) return L"<none>";
  Bstr text;
  node->get_text(&text);
  return text.str();
}

inline HRESULT SetProperty(IXMLDOMDocument2* doc, const wchar_t* name, const VARIANT& value) {
  return doc->setProperty(Bstr(name), value);
}
inline HRESULT SetBoolProperty(IXMLDOMDocument2* doc, const wchar_t* name, bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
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
  Tripwire() {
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
  Tripwire(const Tripwire&) = delete;
  Tripwire& operator=(const Tripwire&) = delete;
  ~Tripwire() {
    if (fd_ >= 0) close(fd_);
  }
  std::wstring Url(const std::wstring& path) const { return L"http://127.0.0.1:" + std::to_wstring(port_) + path; }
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
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!h) h = dlopen(path, RTLD_NOW);
  if (!h) return nullptr;
  struct link_map* map = nullptr;
  if (dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  return ModuleHandleOf(map->l_ld);
}

}  // namespace msxml_test
