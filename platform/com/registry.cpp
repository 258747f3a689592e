// The registry's keys and values: the trees in memory, handles, the Windows registry functions and
// their conveniences, the storage the host names, and batches of changes.
#include "platform/com/registry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/com/registry_tree.h"

using namespace registry_impl;

namespace registry_impl {

// Copies the whole subtree into new nodes, so later edits of the original cannot reach a snapshot.
// The deleted mark is not carried over.
NodePtr Clone(const Node& n) {
  auto c = std::make_shared<Node>();
  c->name = n.name;
  c->values = n.values;
  for (auto& [k, v] : n.subkeys) c->subkeys.emplace(k, Clone(*v));
  return c;
}

// Handles share ownership of their nodes, so a node can outlive its removal from the tree. The
// mark is what lets Base refuse such a handle, and it goes down the whole subtree because a handle
// may point at any depth.
void MarkDeleted(Node& n) {
  n.deleted = true;
  for (auto& [k, v] : n.subkeys) MarkDeleted(*v);
}

}  // namespace registry_impl

namespace {

State& S() {
  static State* s = new State;  // never destroyed: handles may be closed by late destructors
  return *s;
}

// Drops the current storage and starts on another; the caller holds the mutex. Open handles are
// forgotten, and since nextHandle keeps counting, an old handle value does not come to name a key
// of the new storage.
void SetStorage(State& s, const std::string& path) {
  for (auto& [h, node] : s.handles) node->deleted = true;
  s.handles.clear();
  s.trees.MarkAllDeleted();
  s.trees = Trees();
  s.path = path;
  s.broken = false;
  s.lastError.clear();
  // With the depth back at 0, batches still open over the old storage neither write nor restore
  // anything when they end.
  s.batchDepth = 0;
  s.batchSnapshot.reset();
  s.configured = true;
  if (!path.empty()) {
    std::string err;
    // Loaded into a separate object because a failed parse can leave it half filled; the registry
    // then keeps its empty trees and is marked broken.
    Trees t;
    if (Load(path, &t, &err)) {
      s.trees = std::move(t);
    } else {
      s.broken = true;
      s.lastError = err;
    }
  }
}

// The lock belongs to the caller, so the returned state stays protected until the caller's lock
// goes out of scope. The environment is consulted just on the first call, and not at all if the
// host has already chosen a storage.
State& Locked(std::unique_lock<std::recursive_mutex>& lock) {
  State& s = S();
  lock = std::unique_lock<std::recursive_mutex>(s.mutex);
  if (!s.configured) {
    const char* env = std::getenv("ESF_REGISTRY");
    SetStorage(s, env && *env ? env : "");
  }
  return s;
}

// ---- changes -------------------------------------------------------------------------------------
// Runs one change: outside a batch it is written at once and undone when the write fails.
template <class F>
LONG Change(State& s, F&& change) {
  if (s.batchDepth > 0 || s.path.empty()) return change();
  // The change edits nodes in place, so the undo copy must be taken first. Outside a batch each
  // change to a file-backed registry thus copies both trees and rewrites the file; group many
  // changes in a RegistryBatch.
  Trees before = s.trees.CloneAll();
  LONG rc = change();
  // Nothing is restored here, so a change that returns an error must do so before it has modified
  // any node.
  if (rc != ERROR_SUCCESS) return rc;
  std::string err;
  if (!Save(s, &err)) {
    s.lastError = err;
    // The restored trees consist of other nodes. Handles opened earlier still point at the
    // replaced ones and from now on get ERROR_KEY_DELETED; the two predefined roots keep working
    // because Resolve looks them up anew.
    s.trees.MarkAllDeleted();
    s.trees = std::move(before);
    return ERROR_CANTWRITE;
  }
  return rc;
}

// The predefined roots are not in the handle table; they are mapped to whatever trees are current.
// Returns null for an unknown handle.
NodePtr Resolve(State& s, HKEY key) {
  auto v = reinterpret_cast<uintptr_t>(key);
  if (v == 0x80000000u) return s.trees.roots[0];
  if (v == 0x80000001u) return s.trees.roots[1];
  auto it = s.handles.find(v);
  return it == s.handles.end() ? nullptr : it->second;
}

// Empty parts are dropped, so "\A\\B\" gives A and B. A null or empty path gives no parts, which
// the callers take as the key itself.
std::vector<std::wstring> SplitPath(LPCWSTR path) {
  std::vector<std::wstring> parts;
  if (!path) return parts;
  std::wstring cur;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The key's node, or an error code for a bad, unknown or deleted handle.
LONG Base(State& s, HKEY key, NodePtr* out) {
  // Checked before the handle, so a registry whose file could not be loaded refuses even the
  // predefined roots.
  if (s.broken) return ERROR_REGISTRY_CORRUPT;
  *out = Resolve(s, key);
  if (!*out) return ERROR_INVALID_HANDLE;
  if ((*out)->deleted) return ERROR_KEY_DELETED;
  return ERROR_SUCCESS;
}

// Returns null as soon as one part is missing. With no parts it returns n itself, so opening a
// null subkey yields a second handle to the same key.
NodePtr Find(NodePtr n, const std::vector<std::wstring>& parts) {
  for (auto& p : parts) {
    auto it = n->subkeys.find(p);
    if (it == n->subkeys.end()) return nullptr;
    n = it->second;
  }
  return n;
}

// The table entry keeps the node alive until RegCloseKey removes it. Numbers go up by 4 and are
// not handed out again, so a stale handle cannot come to mean another key.
HKEY NewHandle(State& s, NodePtr n) {
  uintptr_t h = s.nextHandle;
  s.nextHandle += 4;
  s.handles[h] = std::move(n);
  return reinterpret_cast<HKEY>(h);
}

}  // namespace

// ---- Windows functions ---------------------------------------------------------------------------
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  auto parts = SplitPath(subKey);
  // An existing key is just opened: no copy of the trees is made and the file is not written.
  NodePtr existing = Find(n, parts);
  if (existing) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    *result = NewHandle(s, existing);
    return ERROR_SUCCESS;
  }
  // Missing parent keys are created along the way. They form one change together with the last
  // key, so a failed write undoes them all.
  LONG rc = Change(s, [&] {
    NodePtr cur = n;
    for (auto& p : parts) {
      // operator[] inserts a null pointer for a missing name, and child refers to that slot, so
      // the assignment below links the new node into the tree.
      auto& child = cur->subkeys[p];
      if (!child) {
        child = std::make_shared<Node>();
        child->name = p;
      }
      cur = child;
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  // Resolve again: a failed write may have replaced the trees.
  NodePtr created = Find(Resolve(s, key), parts);
  if (!created) return ERROR_CANTWRITE;
  if (disposition) *disposition = REG_CREATED_NEW_KEY;
  *result = NewHandle(s, created);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  NodePtr found = Find(n, SplitPath(subKey));
  if (!found) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(s, found);
  return ERROR_SUCCESS;
}

LONG RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
  return RegOpenKeyExW(key, subKey, 0, KEY_ALL_ACCESS, result);
}

// Does not go through Base, so a handle to a deleted key can still be closed and its node
// released.
LONG RegCloseKey(HKEY key) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  auto v = reinterpret_cast<uintptr_t>(key);
  if (v == 0x80000000u || v == 0x80000001u) return ERROR_SUCCESS;
  return s.handles.erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // Null data is accepted with size 0 and stores a value without bytes.
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  Value v;
  v.type = type;
  if (size) v.data.assign(data, data + size);
  // A null name stands for the key's unnamed value, here and in the query and delete functions.
  std::wstring valueName = name ? name : L"";
  return Change(s, [&] {
    n->values[valueName] = std::move(v);
    return ERROR_SUCCESS;
  });
}

// Serves the usual two calls: with null data it reports the byte count in *size, then the caller
// passes a buffer of that size. With null size it just tells whether the value exists, and its
// type.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  auto it = n->values.find(name ? name : L"");
  if (it == n->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type) *type = v.type;
  if (!size) return ERROR_SUCCESS;
  DWORD need = DWORD(v.data.size());
  if (data) {
    // Nothing is copied into a short buffer: for a value of 4 bytes and *size 2, *size becomes 4
    // and the caller can retry. The type has been stored already.
    if (*size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    if (need) std::memcpy(data, v.data.data(), need);
  }
  *size = need;
  return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  std::wstring valueName = name ? name : L"";
  // Checked ahead of Change, so a missing name costs neither a copy of the trees nor a write.
  if (!n->values.count(valueName)) return ERROR_FILE_NOT_FOUND;
  return Change(s, [&] {
    n->values.erase(valueName);
    return ERROR_SUCCESS;
  });
}

namespace {
LONG DeleteKey(HKEY key, LPCWSTR subKey, bool tree) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  auto parts = SplitPath(subKey);
  // The path names the key itself, which cannot be unlinked from here without its parent. A tree
  // delete therefore empties it, and the handle stays usable.
  if (parts.empty()) {
    if (!tree) return ERROR_INVALID_PARAMETER;
    return Change(s, [&] {
      for (auto& [k, child] : n->subkeys) MarkDeleted(*child);
      n->subkeys.clear();
      n->values.clear();
      return ERROR_SUCCESS;
    });
  }
  std::wstring last = parts.back();
  parts.pop_back();
  NodePtr parent = Find(n, parts);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  auto it = parent->subkeys.find(last);
  if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
  // A plain delete refuses a key that has subkeys; its values do not stand in the way.
  if (!tree && !it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
  return Change(s, [&] {
    // The mark has to come before the erase, which invalidates the iterator. The iterator found
    // above is still good here because Change copies the trees without altering the live ones.
    MarkDeleted(*it->second);
    parent->subkeys.erase(it);
    return ERROR_SUCCESS;
  });
}
}  // namespace

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey, false); }
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return DeleteKey(key, subKey, true); }

LONG RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars) {
  if (!name) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  // The index is a position in the current map, so deleting a key shifts those behind it. A loop
  // that deletes while enumerating has to stay at index 0 or run backwards.
  if (index >= n->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = n->subkeys.begin();
  std::advance(it, index);
  const std::wstring& k = it->second->name;
  // nameChars counts the terminating zero: "CLSID" needs 6.
  if (k.size() + 1 > nameChars) return ERROR_MORE_DATA;
  std::wmemcpy(name, k.c_str(), k.size() + 1);
  return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (!name || !nameChars || (data && !size)) return ERROR_INVALID_PARAMETER;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  if (index >= n->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = n->values.begin();
  std::advance(it, index);
  const std::wstring& k = it->first;
  // On input *nameChars is the buffer size with the terminating zero, on success the length
  // without it. When the name does not fit, it is left unchanged.
  if (k.size() + 1 > *nameChars) return ERROR_MORE_DATA;
  std::wmemcpy(name, k.c_str(), k.size() + 1);
  *nameChars = DWORD(k.size());
  if (type) *type = it->second.type;
  if (size) {
    DWORD need = DWORD(it->second.data.size());
    // By now the name, its length and the type have been stored. A caller that retries with a
    // larger data buffer must set *nameChars to the name buffer's size again.
    if (data && *size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    if (data && need) std::memcpy(data, it->second.data.data(), need);
    *size = need;
  }
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  return Base(s, key, &n);  // changes are written as they are made
}

// ---- conveniences --------------------------------------------------------------------------------
LONG RegQueryString(HKEY key, LPCWSTR name, std::wstring* value) {
  DWORD type = 0, size = 0;
  // Asks for the size first, then reads. The lock is released in between, so a value that grew
  // meanwhile makes the second call return ERROR_MORE_DATA.
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_DATATYPE_MISMATCH;
  std::vector<BYTE> buf(size);
  rc = RegQueryValueExW(key, name, nullptr, &type, buf.data(), &size);
  if (rc != ERROR_SUCCESS) return rc;
  Value v;
  v.data = std::move(buf);
  // value may be null when the caller just wants to know whether there is text. TextOf removes the
  // terminating zeros.
  if (value) *value = TextOf(v);
  return ERROR_SUCCESS;
}

LONG RegQueryDword(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD type = 0, d = 0, size = sizeof d;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&d), &size);
  // ERROR_MORE_DATA means the value is longer than 4 bytes and so cannot be a number of this type.
  // A shorter one shows in the size written back.
  if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof d)))
    return ERROR_DATATYPE_MISMATCH;
  if (rc == ERROR_SUCCESS && value) *value = d;
  return rc;
}

LONG RegSetString(HKEY key, LPCWSTR name, const std::wstring& value) {
  // c_str() supplies the terminating zero that the + 1 counts: "abc" is stored as 4 wchar_t units.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
}

LONG RegSetDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG RegListSubkeys(HKEY key, std::vector<std::wstring>* names) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  // The list is cleared after the key has been checked, so on an error the caller's old contents
  // remain. All names are taken under one lock, unlike in a loop over RegEnumKeyW.
  names->clear();
  for (auto& [k, child] : n->subkeys) names->push_back(child->name);
  return ERROR_SUCCESS;
}

LONG RegListValues(HKEY key, std::vector<std::wstring>* names) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  NodePtr n;
  if (LONG rc = Base(s, key, &n)) return rc;
  names->clear();
  for (auto& [k, v] : n->values) names->push_back(k);
  return ERROR_SUCCESS;
}

bool RegKeyExists(HKEY root, LPCWSTR path) {
  HKEY h = nullptr;
  // Any failure counts as absent, including a registry that refuses calls because its file is
  // damaged.
  if (RegOpenKeyW(root, path, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// ---- storage -------------------------------------------------------------------------------------
bool RegistryUseFile(const std::string& path, std::string* error) {
  // Locks the mutex directly instead of through Locked, which would first load the file named by
  // ESF_REGISTRY just to discard it.
  std::unique_lock<std::recursive_mutex> lock(S().mutex);
  if (path.empty()) {
    if (error) *error = "no registry file named";
    return false;
  }
  SetStorage(S(), path);
  if (S().broken) {
    if (error) *error = S().lastError;
    return false;
  }
  return true;
}

void RegistryUseMemory() {
  std::unique_lock<std::recursive_mutex> lock(S().mutex);
  SetStorage(S(), "");
}

std::string RegistryFilePath() {
  std::unique_lock<std::recursive_mutex> lock;
  return Locked(lock).path;
}

std::string RegistryLastError() {
  std::unique_lock<std::recursive_mutex> lock;
  return Locked(lock).lastError;
}

RegistryBatch::RegistryBatch() : open_(true) {
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  // Just the outermost batch takes the snapshot; nested ones only raise the depth.
  if (s.batchDepth++ == 0) s.batchSnapshot = std::make_unique<Trees>(s.trees.CloneAll());
}

RegistryBatch::~RegistryBatch() {
  if (!open_) return;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  if (s.batchDepth <= 0) return;  // storage changed under the batch
  if (--s.batchDepth == 0 && s.batchSnapshot) {
    // Restoring swaps in the snapshot's nodes, so keys opened before or during the batch must be
    // opened again; their handles report ERROR_KEY_DELETED.
    s.trees.MarkAllDeleted();
    s.trees = std::move(*s.batchSnapshot);
    s.batchSnapshot.reset();
  }
}

bool RegistryBatch::Commit(std::string* error) {
  if (!open_) return true;
  // Cleared first, so the destructor does nothing after Commit, whether it succeeds or fails, and
  // a second Commit returns true without effect.
  open_ = false;
  std::unique_lock<std::recursive_mutex> lock;
  State& s = Locked(lock);
  if (s.batchDepth <= 0) return true;
  // An inner batch leaves writing to the outermost one, so true means here that nothing has
  // reached the file yet.
  if (--s.batchDepth > 0) return true;
  std::string err;
  // A broken registry skips Save, so a file that could not be read is not replaced by empty trees.
  // The stored load error is reported instead.
  bool ok = s.broken || Save(s, &err);
  if (s.broken) err = s.lastError;
  if (!ok || s.broken) {
    s.lastError = err;
    if (s.batchSnapshot) {
      s.trees.MarkAllDeleted();
      s.trees = std::move(*s.batchSnapshot);
    }
    s.batchSnapshot.reset();
    if (error) *error = err;
    return false;
  }
  s.batchSnapshot.reset();
  return true;
}
