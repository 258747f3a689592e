// Inside the registry: the trees of keys and values, the state behind the handles, and the file that
// keeps the trees. Only the registry's sources include this.
#pragma once

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/text_util.h"
#include "platform/com/registry.h"

namespace registry_impl {

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      wint_t x = FoldCase(wint_t(a[i])), y = FoldCase(wint_t(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Node {
  std::wstring name;
  std::map<std::wstring, std::shared_ptr<Node>, NoCaseLess> subkeys;
  std::map<std::wstring, Value, NoCaseLess> values;
  bool deleted = false;
};
using NodePtr = std::shared_ptr<Node>;

NodePtr Clone(const Node& n);
void MarkDeleted(Node& n);

constexpr int kRoots = 2;
const wchar_t* const kRootNames[kRoots] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER"};
const char* const kRootShort[kRoots] = {"HKCR", "HKCU"};

struct Trees {
  NodePtr roots[kRoots];
  Trees() {
    for (auto& r : roots) r = std::make_shared<Node>();
  }
  Trees CloneAll() const {
    Trees t;
    for (int i = 0; i < kRoots; ++i) t.roots[i] = Clone(*roots[i]);
    return t;
  }
  void MarkAllDeleted() {
    for (auto& r : roots) MarkDeleted(*r);
  }
};

struct State {
  std::recursive_mutex mutex;
  bool configured = false;
  Trees trees;
  std::string path;  // empty: memory only
  bool broken = false;
  std::string lastError;
  int batchDepth = 0;
  std::unique_ptr<Trees> batchSnapshot;
  std::map<uintptr_t, NodePtr> handles;
  uintptr_t nextHandle = 0x1000;
};

// ---- the file (registry_file.cpp) ----------------------------------------------------------------
std::wstring TextOf(const Value& v);
std::string Serialize(const Trees& t);
[[nodiscard]] bool Parse(const std::string& text, Trees* out, std::string* err);
// Writes the trees to the file: a temporary file beside it, flushed, then renamed over it.
[[nodiscard]] bool Save(State& s, std::string* err);
[[nodiscard]] bool Load(const std::string& path, Trees* out, std::string* err);

}  // namespace registry_impl
