// A database file per test in a fresh temporary folder, and small helpers for the ADO tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ado/ado.h"

inline std::string Utf8(const std::wstring& s) { return _com_util::ToUtf8(s); }

inline _variant_t AdoNull() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

class AdoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A memory file system where there is one: the tests write often and need no durability.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::path(::testing::TempDir());
    dir_ = base / ("ado_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "test.db").wstring();
    conn_ = Connect(true);
  }
  void TearDown() override {
    conn_ = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  _ConnectionPtr Connect(bool create = false, int busyMs = 5000) {
    _ConnectionPtr c;
    EXPECT_EQ(c.CreateInstance(L"ADODB.Connection"), S_OK);
    c->Open(L"Data Source=" + path_ + L";Busy Timeout=" + std::to_wstring(busyMs) + (create ? L";Create=yes" : L""));
    return c;
  }
  void Exec(const std::wstring& sql) { conn_->Execute(sql, nullptr, adCmdText | adExecuteNoRecords); }

  _RecordsetPtr Query(const std::wstring& sql, LockTypeEnum lock = adLockReadOnly, _Connection* c = nullptr) {
    _RecordsetPtr rs;
    EXPECT_EQ(rs.CreateInstance(CLSID_AdoRecordset), S_OK);
    rs->PutCursorLocation(adUseClient);
    rs->Open(sql, _variant_t(static_cast<IUnknown*>(c ? c : conn_.GetInterfacePtr())), adOpenStatic, lock, adCmdText);
    return rs;
  }

  static LONG Int(const _variant_t& v) { return v.vt == VT_I4 ? v.lVal : -999999; }
  static std::wstring Text(const _variant_t& v) {
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<not text>";
  }
  static LONG Int(_Recordset* rs, const wchar_t* field) { return Int(rs->GetCollect(field)); }
  static std::wstring Text(_Recordset* rs, const wchar_t* field) { return Text(rs->GetCollect(field)); }
  // The values of one field over the visible rows, from the first; the position is left at EOF.
  static std::vector<LONG> Column(_Recordset* rs, const wchar_t* field) {
    std::vector<LONG> out;
    if (rs->GetRecordCount() == 0) return out;
    rs->MoveFirst();
    for (; !rs->GetadoEOF(); rs->MoveNext()) out.push_back(Int(rs, field));
    return out;
  }
  // The HRESULT a throwing call raised (S_OK when it did not).
  template <class F>
  static HRESULT Raised(F&& f) {
    try {
      f();
    } catch (const _com_error& e) {
      return e.Error();
    }
    return S_OK;
  }

  std::filesystem::path dir_;
  std::wstring path_;
  _ConnectionPtr conn_;
};
