// A database that another writer holds past the busy time-out: every road that waits for it ends in the
// same words for the person ("busy, try again"), never in a bare error number, and nothing is half
// stored.
#include <sqlite3.h>

#include "framework/objects/object_lock.h"
#include "framework/objects/pel_message.h"
#include "host/data/sql_util.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;

std::wstring ErrorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return L"";
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  std::wstring out = text ? text : L"";
  SysFreeString(text);
  info->Release();
  return out;
}

// Another writer: a connection of its own that holds the write lock until Release.
class Writer {
 public:
  explicit Writer(const std::wstring& path) {
    sqlite3_open_v2(_com_util::ToUtf8(path).c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  }
  ~Writer() { sqlite3_close(db_); }
  bool Hold() { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
  void Release() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

class BusyDatabase : public HostDbFixture {
 protected:
  void SetUp() override {
    esf::host::SetHostBusyTimeoutForTests(20);
    HostDbFixture::SetUp();
  }
  void TearDown() override {
    HostDbFixture::TearDown();
    esf::host::SetHostBusyTimeoutForTests(0);
  }
};

// The database opens without waiting for another writer's lock and is read; what this one writes waits out
// its time-out and says the database is busy. Once the lock is gone, the connection's session row is
// written at its next opening.
TEST_F(BusyDatabase, OpeningNeedsNoWriteLockAndAWriteAsksToTryAgain) {
  Writer other(path_);
  ASSERT_TRUE(other.Hold());
  std::unique_ptr<esf::host::HostDatabase> second;
  std::wstring message;
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(path_, &second, &message)) << _com_util::ToUtf8(message);
  const auto sessionRows = [&] {
    LONG spid = 0;
    EXPECT_EQ(S_OK, second->Plain()->get_Spid(&spid));
    return Count(L"pd_Sesja WHERE ss_spid = " + std::to_wstring(spid));
  };
  EXPECT_EQ(0, sessionRows());
  EXPECT_EQ(1, esf::host::VariantToLong(esf::host::QueryValue(second->Plain(), L"SELECT COUNT(*) FROM pd_Uzytkownik")));
  try {
    esf::host::ExecuteSql(second->Plain(), L"UPDATE sy_Parametr SET syp_PdmType = syp_PdmType", {});
    ADD_FAILURE() << "written while another writer held the lock";
  } catch (const _com_error& e) {
    EXPECT_EQ(DB_E_ABORTLIMITREACHED, e.Error());
  }
  other.Release();
  second.reset();
  ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(path_, &second, &message)) << _com_util::ToUtf8(message);
  EXPECT_EQ(1, sessionRows());
}

// A connection opened on first use while another writer holds the lock reads without waiting for it; the
// object's edit, which writes its lock row, says the database is busy (it was E_FAIL, "Błąd 0x80004005.").
TEST_F(BusyDatabase, EditAndSaveOfABusyDatabaseSayItIsBusy) {
  Ref<TestObject> object(new TestObject());
  ASSERT_EQ(S_OK, object->New(factory_, _variant_t()));
  ASSERT_EQ(S_OK, object->Save());
  _variant_t id;
  EXPECT_EQ(S_OK, object->GetId(&id));

  Writer other(path_);
  ASSERT_TRUE(other.Hold());
  IUnknown* lockConnection = nullptr;
  EXPECT_EQ(S_OK, factory_->GetConnectionEx(VKT_CONNECTION_LOCK, &lockConnection));
  ASSERT_NE(nullptr, lockConnection);
  lockConnection->Release();

  Ref<TestObject> edited(new TestObject());
  ASSERT_EQ(S_OK, edited->Load(factory_, id));
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(VKT_E_DBBUSY, edited->BeginEdit());
  EXPECT_NE(std::wstring::npos, ErrorText().find(L"Baza danych jest zajęta przez inną operację. Spróbuj ponownie."))
      << _com_util::ToUtf8(ErrorText());
  EXPECT_EQ(VKT_EDIT_EXISTING, edited->State());

  other.Release();
  ASSERT_EQ(S_OK, edited->BeginEdit());
  EXPECT_EQ(1, Count(L"pel_blokada"));
  edited->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(L"po zmianie"));
  ASSERT_TRUE(other.Hold());
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(VKT_E_DBBUSY, edited->Save());
  const std::wstring said = ErrorText();
  EXPECT_NE(std::wstring::npos, said.find(L"Błąd zapisu do bazy danych.")) << _com_util::ToUtf8(said);
  EXPECT_NE(std::wstring::npos, said.find(L"Spróbuj ponownie.")) << _com_util::ToUtf8(said);
  other.Release();
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'po zmianie'"));
  EXPECT_EQ(S_OK, edited->Save());
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinNaglowek WHERE sfn_Nazwa = 'po zmianie'"));
  EXPECT_EQ(S_OK, edited->EndEdit());
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

}  // namespace
