/*
 * Implements a critical section over a recursive timed mutex, and a scoped lock that remembers
 * whether it holds its object, so that its destructor leaves only what it entered.
 */
#include "platform/mfc/sync.h"

#include <chrono>

BOOL CCriticalSection::Lock(DWORD timeoutMs) {
  // As a plain number INFINITE would end the wait after about 49 days.
  if (timeoutMs == INFINITE) {
    m_.lock();
    return TRUE;
  }
  return m_.try_lock_for(std::chrono::milliseconds(timeoutMs)) ? TRUE : FALSE;
}

BOOL CCriticalSection::Unlock() {
  m_.unlock();
  return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : object_(object) {
  if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeoutMs) {
  if (!object_ || locked_) return locked_;
  locked_ = object_->Lock(timeoutMs);
  return locked_;
}

BOOL CSingleLock::Unlock() {
  if (!object_ || !locked_) return FALSE;
  object_->Unlock();
  locked_ = FALSE;
  return TRUE;
}
