/*
 * Checks the registry kept in a text file: what is set through the Reg calls is read back after a
 * reload, and a file that cannot be read or parsed blocks further use instead of being
 * overwritten. Outside a batch a change is written at once; inside a RegistryBatch it waits for
 * Commit, and without one it is undone. A failed write undoes the change in memory too, so file
 * and memory stay in step. The store is shared by the whole process, so the fixture goes back to
 * the memory registry after each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/whole_file.h"
#include "platform/com/ole.h"
#include "tests/platform/com/test_util.h"

namespace {

class RegistryFileTest : public ::testing::Test {
 protected:
  // SetUp only names the path. Tests that plant a file create the sub folder first; the others
  // leave that to the registry's own write.
  void SetUp() override { path_ = dir_ / "sub/registry"; }
  void TearDown() override { RegistryUseMemory(); }
  bool Use(std::string* error = nullptr) {
    std::string e;
    bool ok = RegistryUseFile(path_, &e);
    if (error) *error = e;
    return ok;
  }
  ScratchDir dir_;
  std::string path_;
};

// The caller closes the returned handle; it is null if the creation failed, which fails the test
// but does not stop it.
HKEY Create(HKEY root, const wchar_t* path) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyW(root, path, &k), ERROR_SUCCESS);
  return k;
}

// The two markers keep a missing key and a missing value apart from a value that is an empty
// string.
std::wstring String(HKEY root, const wchar_t* path, const wchar_t* name) {
  HKEY k = nullptr;
  if (RegOpenKeyW(root, path, &k) != ERROR_SUCCESS) return L"<no key>";
  std::wstring v;
  LONG rc = RegQueryString(k, name, &v);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? v : L"<no value>";
}

}  // namespace

TEST_F(RegistryFileTest, ValuesSurviveAReload) {
  ASSERT_TRUE(Use());
  RegistryBatch batch;
  HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Maker\\App");
  // The file keeps one record to a line with names and text in quotes, so the quote, backslash and
  // line feed come back only if they are escaped.
  const std::wstring odd = L"quote \" back\\slash\nnew line, zażółć";
  EXPECT_EQ(RegSetString(k, L"Text", odd), ERROR_SUCCESS);
  EXPECT_EQ(RegSetString(k, nullptr, L""), ERROR_SUCCESS);
  // Above 2147483647, so a signed 32-bit reading on the way would spoil it.
  EXPECT_EQ(RegSetDword(k, L"Number", 4000000000u), ERROR_SUCCESS);
  const BYTE bytes[] = {0, 1, 0xFE};
  EXPECT_EQ(RegSetValueExW(k, L"Bytes", 0, REG_BINARY, bytes, 3), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, L"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(k);
  RegCloseKey(Create(HKEY_CLASSES_ROOT, L"EmptyKey"));
  ASSERT_TRUE(batch.Commit());

  RegistryUseMemory();
  ASSERT_TRUE(Use());
  EXPECT_EQ(String(HKEY_CURRENT_USER, L"software\\MAKER\\app", L"text"), odd);  // names ignore case
  EXPECT_EQ(String(HKEY_CURRENT_USER, L"Software\\Maker\\App", nullptr), L"");
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, L"EmptyKey"));
  HKEY r = nullptr;
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Maker\\App", &r), ERROR_SUCCESS);
  DWORD d = 0;
  EXPECT_EQ(RegQueryDword(r, L"Number", &d), ERROR_SUCCESS);
  EXPECT_EQ(d, 4000000000u);
  BYTE back[4];
  // Two bytes are offered for a value of three: the call fails but sets size to 3, which the next
  // call then passes as its buffer size.
  DWORD type = 0, size = 2;
  EXPECT_EQ(RegQueryValueExW(r, L"Bytes", nullptr, &type, back, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(RegQueryValueExW(r, L"Bytes", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(back[2], 0xFE);
  // The last call left 3 here; size is the buffer's room on the way in and the value's length on
  // the way out.
  size = sizeof back;
  EXPECT_EQ(RegQueryValueExW(r, L"Empty", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(RegQueryDword(r, L"Text", &d), ERROR_DATATYPE_MISMATCH);
  RegCloseKey(r);
}

TEST_F(RegistryFileTest, DeletingKeys) {
  ASSERT_TRUE(Use());
  HKEY k = Create(HKEY_CLASSES_ROOT, L"A\\B\\C");
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"A\\B"), ERROR_ACCESS_DENIED);  // it still has C
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"A"), ERROR_SUCCESS);
  // The handle outlives its key: writing through it fails, yet it must still be closed, and only a
  // second close finds it invalid.
  EXPECT_EQ(RegSetString(k, L"x", L"y"), ERROR_KEY_DELETED);  // a handle to a deleted key
  RegCloseKey(k);
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"A"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"A"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryFileTest, DamagedFileIsReportedAndNeverWritten) {
  const std::string damaged[] = {
      "",                                                      // empty (a truncated write)
      "something else\n",                                      // not ours
      "esf-registry 1\nkey HKCR \"A\nvalue \"x\" sz \"y\"\n",  // unterminated name
      "esf-registry 1\nvalue \"x\" sz \"y\"\n",                // value before a key
      "esf-registry 1\nkey HKCR \"A\"\nvalue \"x\" dword 99999999999\n",
      // Numbers past a DWORD are refused, not wrapped onto 1 or a type 3.
      "esf-registry 1\nkey HKCR \"A\"\nvalue \"x\" dword 4294967297\n",
      "esf-registry 1\nkey HKCR \"A\"\nvalue \"x\" type4294967299 00.\n",
      "esf-registry 1\nkey HKCR \"A\"\nvalue \"x\" dword -1\n",
      "esf-registry 1\nkey HKLM \"A\"\n",
  };
  std::filesystem::create_directories(dir_ / "sub");
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    WriteFile(path_, text);
    std::string error;
    EXPECT_FALSE(Use(&error));
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    HKEY k = nullptr;
    // After a failed load even opening a key is refused, so damage is not mistaken for an empty
    // registry.
    EXPECT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, L"X", &k), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegOpenKeyW(HKEY_CLASSES_ROOT, L"A", &k), ERROR_REGISTRY_CORRUPT);
    {
      // An empty batch must fail as well, or its commit would replace the damaged text.
      RegistryBatch batch;
      EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(ReadFile(path_), text);
  }
  // The header and the key are good, so the error has to point at the third line.
  EXPECT_NE(std::string::npos, [&] {
    WriteFile(path_, "esf-registry 1\nkey HKCR \"A\"\nbogus\n");
    std::string e;
    Use(&e);
    return e.find("line 3");
  }());
}

// A file edited by hand on any system reads alike: LF, CR LF or CR alone ends its lines.
TEST_F(RegistryFileTest, LineEndsOfEverySystemReadAlike) {
  std::filesystem::create_directories(dir_ / "sub");
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    WriteFile(path_, "esf-registry 1" + end + "# a comment" + end + "key HKCU \"Software\" \"Maker\"" + end +
                         "value \"Name\" sz \"Kowalski\"" + end + "value \"Number\" dword 7" + end);
    std::string error;
    ASSERT_TRUE(Use(&error)) << error;
    EXPECT_EQ(String(HKEY_CURRENT_USER, L"Software\\Maker", L"Name"), L"Kowalski");
    RegistryUseMemory();
  }
}

TEST_F(RegistryFileTest, UnreadableFileIsReported) {
  std::filesystem::create_directories(dir_ / "sub");
  // Permissions do not bind root, so that case runs only for others; a link to itself cannot be opened
  // by anyone.
  if (geteuid() != 0) {
    WriteFile(path_, "esf-registry 1\n");
    chmod(path_.c_str(), 0);
    std::string error;
    EXPECT_FALSE(Use(&error));
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    // The name must be free before the link can be made under it.
    std::filesystem::remove(path_);
  }
  // The target is relative to the link's own folder, so it names the link itself and opening it
  // goes round in a loop.
  std::filesystem::create_symlink("registry", path_);
  std::string error;
  EXPECT_FALSE(Use(&error));
  EXPECT_NE(error.find(path_), std::string::npos) << error;
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST_F(RegistryFileTest, FailedWriteKeepsFileAndMemoryAsTheyWere) {
  ASSERT_TRUE(Use());
  RegCloseKey(Create(HKEY_CLASSES_ROOT, L"Kept"));
  const std::string before = ReadFile(path_);
  // Each step of the file's writer fails in turn: the write, the flush, the close, the link.
  for (long step = 1; step <= 4; ++step) {
    // No batch is open, so creating the key writes the file at once and meets the failure armed
    // here.
    FailNthFileStep(step, ENOSPC);
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, L"New", &k), ERROR_CANTWRITE) << step;
    // Disarmed before the checks, so that only the creation meets the failure.
    FailNthFileStep(0, 0);
    EXPECT_NE(RegistryLastError().find(path_), std::string::npos) << step;
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"New")) << step;
    EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, L"Kept")) << step;
    EXPECT_EQ(ReadFile(path_), before) << step;
  }
}

TEST_F(RegistryFileTest, BatchWritesOnceOrNotAtAll) {
  ASSERT_TRUE(Use());
  {
    RegistryBatch batch;
    RegCloseKey(Create(HKEY_CLASSES_ROOT, L"One"));
    RegCloseKey(Create(HKEY_CLASSES_ROOT, L"Two"));
    // Using a path with no file succeeds and does not create one; the first commit does.
    EXPECT_FALSE(std::filesystem::exists(path_));  // nothing written yet
    EXPECT_TRUE(batch.Commit());
  }
  const std::string committed = ReadFile(path_);
  EXPECT_NE(committed.find("\"Two\""), std::string::npos);
  {
    RegistryBatch batch;
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"One");
    RegCloseKey(Create(HKEY_CLASSES_ROOT, L"Three"));
  }  // no commit: undone
  // Leaving the block without a commit brings back the deleted key and drops the new one, with the
  // file untouched.
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, L"One"));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"Three"));
  EXPECT_EQ(ReadFile(path_), committed);
}

TEST_F(MemoryRegistryTest, EnumeratesKeysAndValues) {
  HKEY k = Create(HKEY_CLASSES_ROOT, L"E");
  RegCloseKey(Create(k, L"b"));
  // Created second but listed first: the order goes by name, not by creation.
  RegCloseKey(Create(k, L"A"));
  RegSetString(k, L"v", L"1");
  wchar_t name[8];
  ASSERT_EQ(RegEnumKeyW(k, 0, name, 8), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"A");
  ASSERT_EQ(RegEnumKeyW(k, 1, name, 8), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"b");
  EXPECT_EQ(RegEnumKeyW(k, 2, name, 8), ERROR_NO_MORE_ITEMS);
  // The room in characters going in, so it has to be set before the call.
  DWORD chars = 8;
  ASSERT_EQ(RegEnumValueW(k, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, L"v");
  // An empty path tells that the registry lives in memory only.
  EXPECT_EQ(RegistryFilePath(), "");
  RegCloseKey(k);
}
