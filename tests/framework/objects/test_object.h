// A business object for tests: CComVktObject with a counted IUnknown and the data sets of a statement
// header (header row and its element rows), plus a small host database in a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/objects/vkt_object.h"
#include "host/data/data_factory.h"
#include "host/data/host_database.h"
#include "platform/com/comdef.h"

namespace esf_test {

// Test databases live in memory-backed storage where there is one: their commits wait on no disk.
inline std::filesystem::path TempDir() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

inline VKT_RECORDSET_DESC kHeaderSets[] = {
    {0, VKT_SET_MAIN, 0, L"Header", L"es_SprawozdanieFinNaglowek", L"sfn_Id", L"", L"*", L"", 0, 0},
    {1, VKT_SET_DETAIL, 0, L"Element", L"es_SprawozdanieFinElement", L"sfe_Id", L"sfe_IdNaglowka", L"*", L"", 0, 1},
};
inline VKT_RECORDSET_DESC kElementSets[] = {
    {0, VKT_SET_MAIN, 0, L"Eleme", L"es_SprawozdanieFinElement", L"sfe_Id", L"", L"*", L"", 0, 0},
};
inline constexpr CLSID kTestClsid = MakeGuid("1F202F96-0A52-4591-8760-F3BAF48FEEDC");

class TestObject : public CComVktObject {
 public:
  // A header-like object (two sets, object type 447) unless sets/count say otherwise.
  explicit TestObject(VKT_RECORDSET_DESC* sets = kHeaderSets, LONG count = 2, LONG objectType = 447) {
    EXPECT_EQ(S_OK, SetDescriptors(sets, count));
    EXPECT_EQ(S_OK, SetObjectType(objectType));
    EXPECT_EQ(S_OK, SetCheckRights(0));
  }
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override { return QueryFrameworkInterface(riid, ppv); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  CLSID GetCLSID() override { return kTestClsid; }

  // Hooks a test can steer.
  HRESULT initResult = S_OK;
  [[nodiscard]] HRESULT InitNewRecord(VARIANT) override { return initResult; }

  _RecordsetPtr Set(LONG set) { return GetSetRecordset(set); }
  LONG State() { return editState_; }

 private:
  ULONG refs_ = 1;
};

// Owns one reference of a COM pointer.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  explicit Ref(T* q) : p(q) {}
  ~Ref() {
    if (p) p->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p; }
  operator T*() const { return p; }  // NOLINT
};

// A fresh host database in its own temporary folder, with the host's data services over it.
class HostDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir_ = TempDir() / ("esf-d-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // A folder of this name was left by an ended process that had this process's id: it is stale.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "host.db").wstring();
    // One database is made per test program; each test works on a copy of it.
    static const std::filesystem::path made = [] {
      const std::filesystem::path file = TempDir() / ("esf-d-template-" + std::to_string(getpid()) + ".db");
      std::filesystem::remove(file);
      EXPECT_EQ(S_OK, esf::host::CreateHostDatabase(file.wstring()));
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove(TempDir() / ("esf-d-template-" + std::to_string(getpid()) + ".db"), ec);
      });
      return file;
    }();
    std::filesystem::copy_file(made, dir_ / "host.db");
    std::wstring message;
    ASSERT_EQ(S_OK, esf::host::HostDatabase::Open(path_, &db_, &message)) << _com_util::ToUtf8(message);
    IUnknown* inner = nullptr;
    ASSERT_EQ(S_OK, esf::host::HostDataServices::Create(db_.get(), nullptr, &inner, &services_));
    inner_.p = inner;
    ASSERT_EQ(S_OK, inner->QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory_.p)));
  }
  void TearDown() override {
    if (factory_.p) factory_.p->Release();
    factory_.p = nullptr;
    if (inner_.p) inner_.p->Release();
    inner_.p = nullptr;
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  _Connection* Plain() { return db_->Plain(); }
  // First column of the first row of a query on the plain connection (VT_EMPTY without a row).
  _variant_t Scalar(const std::wstring& sql) {
    _RecordsetPtr rs = Plain()->Execute(sql.c_str());
    if (!rs || rs->GetState() != adStateOpen || rs->GetadoEOF()) return _variant_t();
    return rs->GetCollect(_variant_t(0));
  }
  LONG Count(const std::wstring& table) { return static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM " + table)); }

  std::filesystem::path dir_;
  std::wstring path_;
  std::unique_ptr<esf::host::HostDatabase> db_;
  esf::host::HostDataServices* services_ = nullptr;
  Ref<IUnknown> inner_;
  Ref<IVktDataFactory> factory_;
};

inline _variant_t V(LONG v) { return _variant_t(v); }

}  // namespace esf_test
