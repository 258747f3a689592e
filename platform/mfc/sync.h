// MFC's synchronisation objects: a recursive critical section that can be entered with a time-out.
#pragma once

#include <mutex>

#include "platform/com/com.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;

class CSyncObject {
 public:
  virtual ~CSyncObject() = default;
  // TRUE when entered within timeoutMs (INFINITE waits for ever).
  virtual BOOL Lock(DWORD timeoutMs = INFINITE) = 0;
  virtual BOOL Unlock() = 0;
};

class CCriticalSection : public CSyncObject {
 public:
  BOOL Lock(DWORD timeoutMs = INFINITE) override;
  BOOL Unlock() override;

 private:
  std::recursive_timed_mutex m_;
};

class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  ~CSingleLock();
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  BOOL Lock(DWORD timeoutMs = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return locked_; }

 private:
  CSyncObject* object_;
  BOOL locked_ = FALSE;
};
