// Object locks: rows of the host's lock table pel_blokada, whose unique key (obid, obextra, obtype)
// refuses a second holder at once. Every lock statement of the process runs inside one critical
// section, entered with a bounded wait.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlbase.h"

// The computer's name as lock rows and logs record it: at most 15 characters, empty when the system
// cannot tell it (never a failure).
std::wstring PelGetComputerName();
// The same cut applied to a name as the system gives it (UTF-8): the first 15 characters.
std::wstring FitComputerName(const char* name);

// Who holds a lock row. The process mark is "machine/boot/pid namespace/start tick" of the holding
// process: with it a row of this computer whose process has ended (killed, crashed) is told from a
// live one even when its process id was given to another process since.
struct CVktLockHolder {
  std::wstring workstation;
  std::wstring userName;
  LONG processId = 0;
  std::wstring processMark;
  long long leaseEnd = 0;  // seconds since 1970 (UTC); 0: the row has no lease
};

// The lease of a lock row: its holder renews it while it holds the row, every kLockRenewSeconds; a row
// whose lease ran out unrenewed (its release could not be written, its computer went down) may be taken by
// anyone. Clocks of the office's computers may differ by less than the lease less one renewal.
constexpr long long kLockLeaseSeconds = 120;
constexpr long long kLockRenewSeconds = 30;
// TRUE when the holder's lease has run out by this computer's clock.
bool IsLockLeaseOver(const CVktLockHolder& holder);
// Tests renew (and retry releases) every ms instead of every kLockRenewSeconds; 0 restores it.
void SetLockRenewalForTests(long ms);
// Whether rows are being renewed or released in the background: the module stays loaded meanwhile.
bool LockLeasesKept();
// The mark of the running process.
std::wstring CurrentProcessMark();
// TRUE only when the holder ran on this system and has ended, whatever name the workstation gave the row
// (one machine may run under several names). A row of another machine, another process namespace or
// without a mark is never judged: its process cannot be seen from here.
bool IsLockHolderGone(const CVktLockHolder& holder);
// The holder in words for the refused user.
std::string DescribeLockHolder(const CVktLockHolder& holder);

// The process-wide section around lock statements; Enter waits at most the lock wait (5000 ms).
class CVktLockSection {
 public:
  static bool Enter();
  static void Leave();
  static LONG WaitMs();
  // Tests shorten the wait so that a time-out takes milliseconds; 0 restores 5000 ms.
  static void SetWaitForTests(LONG ms);
};

class CVktObjectLock {
 public:
  explicit CVktObjectLock(HRESULT messageCode = HR(0x80040F19));
  ~CVktObjectLock();  // releases a held lock
  CVktObjectLock(const CVktObjectLock&) = delete;
  CVktObjectLock& operator=(const CVktObjectLock&) = delete;

  [[nodiscard]] HRESULT Lock(_Connection* connection, const std::wstring& workstation, const std::wstring& userName,
                             LONG type, LONG id, LONG extra);
  // Deletes the row, tried again when that fails (on a full disk with the room the process kept for it,
  // disk_reserve.h); a row that cannot be deleted is said on the error output, and stays held, unrenewed:
  // the process tries again in the background while it lives, and others take it once its lease ran out.
  [[nodiscard]] HRESULT Unlock();
  // The lock connection and the user's name from the factory, the computer's name from the system.
  [[nodiscard]] HRESULT LockFromFactory(IVktDataFactory* factory, LONG type, LONG id, LONG extra);

  // The holder that refused the last Lock.
  const CVktLockHolder& GetHolder() const { return holder_; }

  std::string GetMessage() const { return message_; }
  bool IsLocked() const { return locked_; }
  LONG GetType() const { return type_; }
  LONG GetId() const { return id_; }
  LONG GetExtra() const { return extra_; }

 private:
  _ConnectionPtr connection_;
  LONG type_ = 0;
  LONG id_ = 0;
  LONG extra_ = 0;
  std::wstring workstation_;
  std::wstring userName_;
  bool locked_ = false;
  std::string message_ = "Nie można zablokować obiektu.";
  HRESULT messageCode_;
  CVktLockHolder holder_;
  std::wstring source_;       // the database of the held row (the lock connection's connection string)
  bool leased_ = false;       // its lease is renewed by the process (held, and its release not failed)
  bool releaseSaid_ = false;  // a release that failed was said on the error output: once is enough
};

// The locks of one object type, keyed by (object id, extra).
class CVktMultiLock {
 public:
  CVktMultiLock() = default;
  ~CVktMultiLock();
  CVktMultiLock(const CVktMultiLock&) = delete;
  CVktMultiLock& operator=(const CVktMultiLock&) = delete;

  [[nodiscard]] HRESULT Init(IVktDataFactory* factory, LONG type);
  [[nodiscard]] HRESULT Lock(LONG id, LONG extra);
  [[nodiscard]] HRESULT UnlockAll();
  CVktObjectLock* FindLock(LONG id, LONG extra) const;
  std::string GetLastMessage() const { return lastMessage_; }

  static uint64_t Key(LONG id, LONG extra) { return (uint64_t(uint32_t(extra)) << 32) | uint32_t(id); }

 private:
  std::map<uint64_t, std::unique_ptr<CVktObjectLock>> locks_;
  _ConnectionPtr connection_;
  CComPtr<IUnknown> plainConnection_;
  LONG type_ = 0;
  std::wstring workstation_;
  std::wstring userName_;
  std::string lastMessage_;
};

// The locks of several object types.
class CVktLockRegistry {
 public:
  CVktLockRegistry() = default;
  ~CVktLockRegistry();
  CVktLockRegistry(const CVktLockRegistry&) = delete;
  CVktLockRegistry& operator=(const CVktLockRegistry&) = delete;

  void SetDataFactory(IVktDataFactory* factory);
  [[nodiscard]] HRESULT Lock(LONG type, LONG id, LONG extra);
  std::string GetLastMessage() const { return lastMessage_; }

 private:
  CComPtr<IVktDataFactory> factory_;
  std::string lastMessage_;
  std::map<LONG, std::unique_ptr<CVktMultiLock>> sets_;
};

// A row of the lock table and who holds it.
struct CVktLockRow {
  LONG type = 0, id = 0, extra = 0;
  CVktLockHolder holder;
};
// The first row among those the condition picks (a WHERE over pel_blokada's columns, its values bound in
// order) that another holds now, read on the factory's lock connection: rows of this process, and those a lock
// would take over (their holder ended here, or their lease ran out), are passed over. found stays false when
// there is none. An object that changes what other objects' locks guard looks here once it holds its own lock:
// either the other's lock or its own is then seen by whoever comes second.
[[nodiscard]] HRESULT FindOthersLock(IVktDataFactory* factory, const std::wstring& condition,
                                     const std::vector<_variant_t>& values, CVktLockRow* row, bool* found);

// The user's name from the factory's IVktUserContext.
[[nodiscard]] HRESULT GetFactoryUserName(IVktDataFactory* factory, std::wstring* name);
// The factory's connection asked with a flag (1: the lock connection), as an ADO connection.
[[nodiscard]] HRESULT GetFactoryConnection(IVktDataFactory* factory, LONG flag, _Connection** connection);
