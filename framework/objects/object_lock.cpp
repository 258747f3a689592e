#include "framework/objects/object_lock.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/com/comdef.h"

std::wstring FitComputerName(const char* name) {
  std::wstring wide = name ? _com_util::FromUtf8(name) : std::wstring();
  // The name fits a buffer of 16 characters: 15 and the terminator.
  if (wide.size() > 15) wide.resize(15);
  return wide;
}

std::wstring PelGetComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::wstring();
  return FitComputerName(name);
}

namespace {

std::timed_mutex& LockMutex() {
  static std::timed_mutex mutex;
  return mutex;
}
std::atomic<LONG> g_waitMs{5000};

// Leaves the section on every way out.
class SectionGuard {
 public:
  SectionGuard() : entered_(CVktLockSection::Enter()) {}
  ~SectionGuard() {
    if (entered_) CVktLockSection::Leave();
  }
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

HRESULT ExecuteNoRecords(_Connection* connection, const wchar_t* sql, const std::vector<_variant_t>& values,
                         std::wstring* description) {
  try {
    _CommandPtr command;
    AdoCheck(command.CreateInstance(CLSID_AdoCommand), nullptr, IID__Command);
    command->PutRefActiveConnection(connection);
    command->PutCommandText(sql);
    command->PutCommandType(adCmdText);
    ParametersPtr parameters = command->GetParameters();
    for (const _variant_t& value : values) {
      const bool text = value.vt == VT_BSTR;
      const LONG size = text ? LONG(value.bstrVal ? SysStringLen(value.bstrVal) : 0) + 1 : 4;
      parameters->Append(command->CreateParameter(L"", text ? adVarWChar : adInteger, adParamInput, size, value));
    }
    command->Execute(nullptr, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
    return S_OK;
  } catch (const _com_error& e) {
    if (description) {
      const _bstr_t text = e.Description();
      *description = text.length() ? static_cast<const wchar_t*>(text) : L"";
    }
    return e.Error();
  }
}

}  // namespace

bool CVktLockSection::Enter() { return LockMutex().try_lock_for(std::chrono::milliseconds(WaitMs())); }
void CVktLockSection::Leave() { LockMutex().unlock(); }
LONG CVktLockSection::WaitMs() { return g_waitMs.load(); }
void CVktLockSection::SetWaitForTests(LONG ms) { g_waitMs = ms > 0 ? ms : 5000; }

HRESULT GetFactoryUserName(IVktDataFactory* factory, std::wstring* name) {
  name->clear();
  if (!factory) return E_POINTER;
  IVktUserContext* user = nullptr;
  HRESULT hr = factory->QueryInterface(IID_IVktUserContext, reinterpret_cast<void**>(&user));
  if (FAILED(hr)) return hr;
  BSTR text = nullptr;
  hr = user->GetUserName(&text);
  user->Release();
  if (FAILED(hr)) return hr;
  if (text) *name = std::wstring(text, SysStringLen(text));
  SysFreeString(text);
  return S_OK;
}

HRESULT GetFactoryConnection(IVktDataFactory* factory, LONG flag, _Connection** connection) {
  *connection = nullptr;
  if (!factory) return E_POINTER;
  IUnknown* unknown = nullptr;
  HRESULT hr = factory->GetConnectionEx(flag, &unknown);
  if (FAILED(hr)) return hr;
  if (!unknown) return E_POINTER;
  hr = unknown->QueryInterface(IID__Connection, reinterpret_cast<void**>(connection));
  unknown->Release();
  return hr;
}

// ---- CVktObjectLock ------------------------------------------------------------------------------
CVktObjectLock::CVktObjectLock(HRESULT messageCode) : messageCode_(messageCode) {}

CVktObjectLock::~CVktObjectLock() {
  if (locked_) Unlock();
}

HRESULT CVktObjectLock::Lock(_Connection* connection, const std::wstring& workstation, const std::wstring& userName,
                             LONG type, LONG id, LONG extra) {
  if (locked_) return S_OK;
  SectionGuard section;
  if (!section.Entered()) return HR(0x80040F1F);
  connection_ = connection;
  type_ = type;
  id_ = id;
  extra_ = extra;
  workstation_ = workstation;
  userName_ = userName;
  if (!connection) return E_POINTER;
  std::wstring description;
  const HRESULT hr = ExecuteNoRecords(
      connection, L"INSERT INTO pel_blokada (obid, obextra, obtype, workstation, username) VALUES (?, ?, ?, ?, ?)",
      {_variant_t(id), _variant_t(extra), _variant_t(type), _variant_t(workstation), _variant_t(userName)},
      &description);
  if (SUCCEEDED(hr)) {
    locked_ = true;
    return S_OK;
  }
  if (hr == HR(0x80040E14)) {
    message_ = _com_util::ToUtf8(description);
    return messageCode_;
  }
  return hr;
}

HRESULT CVktObjectLock::Unlock() {
  if (!locked_) return S_OK;
  SectionGuard section;
  if (!section.Entered()) return HR(0x80040F1F);
  const HRESULT hr =
      ExecuteNoRecords(connection_, L"DELETE FROM pel_blokada WHERE obid = ? AND obextra = ? AND obtype = ?",
                       {_variant_t(id_), _variant_t(extra_), _variant_t(type_)}, nullptr);
  if (FAILED(hr)) return hr;
  locked_ = false;
  return S_OK;
}

HRESULT CVktObjectLock::LockFromFactory(IVktDataFactory* factory, LONG type, LONG id, LONG extra) {
  _ConnectionPtr connection;
  HRESULT hr = GetFactoryConnection(factory, VKT_CONNECTION_LOCK, &connection);
  if (FAILED(hr)) return hr;
  const std::wstring workstation = PelGetComputerName();
  std::wstring user;
  hr = GetFactoryUserName(factory, &user);
  if (FAILED(hr)) return hr;
  return Lock(connection, workstation, user, type, id, extra);
}

// ---- CVktMultiLock -------------------------------------------------------------------------------
CVktMultiLock::~CVktMultiLock() {
  UnlockAll();
  locks_.clear();
}

HRESULT CVktMultiLock::Init(IVktDataFactory* factory, LONG type) {
  if (!factory) return E_POINTER;
  HRESULT hr = GetFactoryConnection(factory, VKT_CONNECTION_LOCK, &connection_);
  if (FAILED(hr)) return hr;
  IUnknown* plain = nullptr;
  hr = factory->GetConnection(&plain);
  if (FAILED(hr)) return hr;
  plainConnection_.Attach(plain);
  type_ = type;
  workstation_ = PelGetComputerName();
  return GetFactoryUserName(factory, &userName_);
}

HRESULT CVktMultiLock::Lock(LONG id, LONG extra) {
  if (!connection_) return E_FAIL;
  const uint64_t key = Key(id, extra);
  auto it = locks_.find(key);
  if (it == locks_.end()) {
    std::unique_ptr<CVktObjectLock> lock(new (std::nothrow) CVktObjectLock(HR(0x80040F19)));
    if (!lock) return E_OUTOFMEMORY;
    it = locks_.emplace(key, std::move(lock)).first;
  }
  const HRESULT hr = it->second->Lock(connection_, workstation_, userName_, type_, id, extra);
  if (FAILED(hr)) lastMessage_ = it->second->GetMessage();
  return hr;
}

HRESULT CVktMultiLock::UnlockAll() {
  if (!connection_) return S_OK;
  bool failed = false;
  for (auto& entry : locks_)
    if (FAILED(entry.second->Unlock())) failed = true;
  return failed ? E_FAIL : S_OK;
}

CVktObjectLock* CVktMultiLock::FindLock(LONG id, LONG extra) const {
  auto it = locks_.find(Key(id, extra));
  return it == locks_.end() ? nullptr : it->second.get();
}

// ---- CVktLockRegistry ----------------------------------------------------------------------------
CVktLockRegistry::~CVktLockRegistry() {
  for (auto& entry : sets_) entry.second->UnlockAll();
  sets_.clear();
  factory_ = nullptr;
}

void CVktLockRegistry::SetDataFactory(IVktDataFactory* factory) { factory_ = factory; }

HRESULT CVktLockRegistry::Lock(LONG type, LONG id, LONG extra) {
  auto it = sets_.find(type);
  if (it == sets_.end()) {
    std::unique_ptr<CVktMultiLock> set(new (std::nothrow) CVktMultiLock());
    if (!set) return E_OUTOFMEMORY;
    const HRESULT hr = set->Init(factory_, type);
    if (FAILED(hr)) return hr;
    it = sets_.emplace(type, std::move(set)).first;
  }
  const HRESULT hr = it->second->Lock(id, extra);
  if (FAILED(hr)) {
    if (CVktObjectLock* lock = it->second->FindLock(id, extra)) lastMessage_ = lock->GetMessage();
  }
  return hr;
}
