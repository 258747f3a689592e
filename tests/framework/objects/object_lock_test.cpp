// Object locks: one row of pel_blokada per held lock; a second holder (another object, connection or
// process) is refused at once with the object-locked code; the lock section's wait is bounded.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "framework/objects/object_lock.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;
using esf_test::V;

constexpr HRESULT kLocked = HR(0x80040F19);

class ObjectLock : public HostDbFixture {
 protected:
  LONG Rows(LONG id, LONG extra, LONG type) {
    return static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM pel_blokada WHERE obid = " + std::to_wstring(id) +
                                    L" AND obextra = " + std::to_wstring(extra) + L" AND obtype = " +
                                    std::to_wstring(type)));
  }
};

TEST_F(ObjectLock, ASecondHolderIsRefusedAtOnceAndTheFirstKeepsItsRow) {
  CVktObjectLock first;
  ASSERT_EQ(S_OK, first.Lock(db_->Lock(), L"STACJA", L"Jan", 447, 12, 0));
  ASSERT_EQ(S_OK, first.Lock(db_->Lock(), L"STACJA", L"Jan", 447, 12, 0));  // held: no second row
  EXPECT_EQ(1, Count(L"pel_blokada"));

  // Another lock of the same key, on the same connection and on another one.
  for (_Connection* connection : {db_->Lock(), db_->Plain()}) {
    CVktObjectLock second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kLocked, second.Lock(connection, L"INNA", L"Anna", 447, 12, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(second.IsLocked());
    EXPECT_NE("Nie można zablokować obiektu.", second.GetMessage());  // the database's own text
    EXPECT_FALSE(second.GetMessage().empty());
    EXPECT_EQ(S_OK, second.Unlock());  // not held: deletes nothing
  }
  EXPECT_EQ(1, Rows(12, 0, 447));
  EXPECT_EQ(S_OK, first.Unlock());
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

TEST_F(ObjectLock, ALockHeldByAnotherProcessIsRefused) {
  CVktObjectLock mine;
  ASSERT_EQ(S_OK, mine.Lock(db_->Lock(), L"STACJA", L"Jan", 448, 7, 0));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _Connection* connection = nullptr;
    int code = 10;
    if (SUCCEEDED(esf::host::OpenHostConnection(path_, &connection))) {
      CVktObjectLock theirs;
      const HRESULT hr = theirs.Lock(connection, L"OBCA", L"Ewa", 448, 7, 0);
      code = hr == kLocked ? 0 : 11;
      connection->Release();
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(1, Rows(7, 0, 448));
}

TEST_F(ObjectLock, WorkstationAndUserAreWrittenAsTheyAre) {
  CVktObjectLock lock;
  ASSERT_EQ(S_OK, lock.Lock(db_->Lock(), L"ST'1", L"O'Brien; DROP TABLE pel_blokada --", 447, 3, 0));
  EXPECT_EQ(std::wstring(L"O'Brien; DROP TABLE pel_blokada --"),
            std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT username FROM pel_blokada"))));
  EXPECT_EQ(std::wstring(L"ST'1"), std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT workstation FROM pel_blokada"))));
}

TEST_F(ObjectLock, TheComputerNameFitsFifteenCharacters) {
  const std::wstring name = PelGetComputerName();
  EXPECT_LE(name.size(), 15u);
  CVktObjectLock lock;
  ASSERT_EQ(S_OK, lock.LockFromFactory(factory_, 447, 9, 0));
  EXPECT_EQ(name, std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT workstation FROM pel_blokada"))));
  EXPECT_EQ(std::wstring(L"Administrator"),
            std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT username FROM pel_blokada"))));
}

TEST_F(ObjectLock, ABusyLockSectionTimesOutWithTheTimeOutCode) {
  CVktLockSection::SetWaitForTests(20);
  ASSERT_TRUE(CVktLockSection::Enter());
  HRESULT hr = S_OK;
  std::thread other([&] {
    CVktObjectLock lock;
    hr = lock.Lock(db_->Lock(), L"S", L"U", 447, 1, 0);
  });
  other.join();
  CVktLockSection::Leave();
  CVktLockSection::SetWaitForTests(0);
  EXPECT_EQ(HR(0x80040F1F), hr);
  EXPECT_EQ(0, Count(L"pel_blokada"));
  EXPECT_EQ(5000, CVktLockSection::WaitMs());
}

TEST_F(ObjectLock, MultiLockKeepsEveryIdAndExtraApartAndTheRegistryReleasesAll) {
  {
    CVktLockRegistry registry;
    registry.SetDataFactory(factory_);
    for (LONG id : {5, -5})
      for (LONG extra : {0, 1}) EXPECT_EQ(S_OK, registry.Lock(449, id, extra));
    EXPECT_EQ(S_OK, registry.Lock(450, 5, 0));
    EXPECT_EQ(5, Count(L"pel_blokada"));
    EXPECT_EQ(1, Rows(-5, 1, 449));

    CVktObjectLock other;
    ASSERT_EQ(S_OK, other.Lock(db_->Lock(), L"S", L"U", 451, 1, 0));
    EXPECT_EQ(kLocked, registry.Lock(451, 1, 0));
    EXPECT_FALSE(registry.GetLastMessage().empty());
    EXPECT_EQ(S_OK, other.Unlock());
  }
  EXPECT_EQ(0, Count(L"pel_blokada"));

  CVktMultiLock unset;
  EXPECT_EQ(E_FAIL, unset.Lock(1, 0));
  EXPECT_EQ(S_OK, unset.UnlockAll());
}

TEST_F(ObjectLock, BeginEditOfAnObjectLockedElsewhereIsRefusedAndStaysExisting) {
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  EXPECT_EQ(S_FALSE, header->BeginEdit());  // a new object takes no lock
  EXPECT_EQ(0, Count(L"pel_blokada"));
  ASSERT_EQ(S_OK, header->Save());
  _variant_t id;
  header->GetId(&id);

  CVktObjectLock elsewhere;
  ASSERT_EQ(S_OK, elsewhere.Lock(db_->Lock(), L"INNA", L"Anna", 447, id.lVal, 0));
  Ref<TestObject> same(new TestObject());
  ASSERT_EQ(S_OK, same->Load(factory_, id));
  EXPECT_EQ(kLocked, same->BeginEdit());
  EXPECT_EQ(VKT_EDIT_EXISTING, same->State());
  IErrorInfo* info = nullptr;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
  BSTR text = nullptr;
  info->GetDescription(&text);
  EXPECT_NE(std::wstring::npos, std::wstring(text).find(L"edytowany przez innego użytkownika"));
  SysFreeString(text);
  info->Release();

  ASSERT_EQ(S_OK, elsewhere.Unlock());
  EXPECT_EQ(S_OK, same->BeginEdit());
  EXPECT_EQ(S_OK, same->BeginEdit());  // held already: no second row
  EXPECT_EQ(1, Count(L"pel_blokada"));
  LONG locked = 0;
  same->IsLocked(&locked);
  EXPECT_EQ(1, locked);
}

TEST_F(ObjectLock, ReleasingTheObjectReleasesItsLock) {
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->New(factory_, _variant_t()));
  ASSERT_EQ(S_OK, header->Save());
  _variant_t id;
  header->GetId(&id);
  {
    Ref<TestObject> editing(new TestObject());
    ASSERT_EQ(S_OK, editing->Load(factory_, id));
    ASSERT_EQ(S_OK, editing->BeginEdit());
    EXPECT_EQ(1, Count(L"pel_blokada"));
  }
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

}  // namespace

namespace {

TEST(ComputerName, IsCutToFifteenCharactersCountedAsCharacters) {
  EXPECT_EQ(std::wstring(L"KSIĘGOWOŚĆ-ŁÓDŹ"), FitComputerName("KSIĘGOWOŚĆ-ŁÓDŹ-PIĘTRO-2"));
  EXPECT_EQ(std::wstring(L"host"), FitComputerName("host"));
  EXPECT_EQ(std::wstring(), FitComputerName(nullptr));
}

}  // namespace
