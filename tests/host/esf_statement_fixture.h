// The statement commands of esf over the example statement, with what the database holds of statements.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "tests/host/esf_command_fixture.h"

// A file that cannot be opened reads as an empty string, just as an empty one does.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held; the temporary stream closes at the end of the statement, so a
// command run next reads all the bytes.
inline void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class EsfStatementTest : public EsfCommandTest {
 protected:
  void SetUp() override {
    EsfCommandTest::SetUp();
    example_ = std::string(ESF_SOURCE_DIR) + "/examples/jednostka-inna-1-2.xml";
  }
  // Everything the database holds of statements.
  std::string Stored() {
    std::unique_ptr<esf::host::HostDatabase> db;
    EXPECT_EQ(S_OK, esf::host::HostDatabase::Open(_com_util::FromUtf8(db_), &db));
    // EXPECT_EQ does not stop the test, so a failed open has to leave here before db is used.
    if (!db) return "";
    // GROUP_CONCAT over no rows is NULL, and || with a NULL makes the whole text NULL; IFNULL
    // keeps an empty database readable as "0 headers, 0 elements, ".
    _variant_t v = esf::host::QueryValue(
        db->Plain(),
        L"SELECT (SELECT COUNT(*) FROM es_SprawozdanieFinNaglowek) || ' headers, ' || (SELECT COUNT(*) FROM "
        L"es_SprawozdanieFinElement) || ' elements, ' || IFNULL((SELECT GROUP_CONCAT(sfn_Nazwa || ':' || "
        L"sfn_Zatwierdzony, ';') FROM es_SprawozdanieFinNaglowek), '')");
    return _com_util::ToUtf8(v.bstrVal);
  }

  std::string example_;
};
