// The example object definitions (examples/objects.csv) loaded by esf ledger over the example books, and
// an object of them made in its window with esf object new and read back with esf object show.
#include <string>

#include "tests/host/esf_command_fixture.h"

namespace {

class ExampleObjects : public EsfCommandTest {};

TEST_F(ExampleObjects, TheExampleDefinitionMakesAnObjectThroughItsWindow) {
  const std::string examples = std::string(ESF_SOURCE_DIR) + "/examples/";
  ASSERT_EQ(0, Run({"ledger", examples + "ledger-2025.csv"})) << err_.str();
  ASSERT_EQ(0, Run({"ledger", examples + "objects.csv"})) << err_.str();
  EXPECT_TRUE(Said(", 3 object definitions, 24 fields\n")) << out_.str();
  // A page at a time: the values of "Dane", the records picked on "Rekordy", a rate added in the
  // position window and an attachment typed into the editable grid on "Pozycje".
  const std::string steps =
      "31021:select=12320=0,set=1000/1387=Umowa najmu,set=1001/1387=1200.50,set=1002/1387=300,set=1003/1387=2026-12-14,"
      "pick=1004/1387=Administrator,check=1005/1387,cell=1007/1387=1:1,type=1007/1387=bez kaucji,key=enter,"
      "select=12320=1,set=1003/1387=201,select=1003/32337=0,pick=1006/1387=małopolskie,"
      "select=12320=2,click=1000/1410,cell=1001/1387=1:1,type=1001/1387=protokół,key=enter,ok";
  ASSERT_EQ(0, Run({"object", "new", "UMOWA", "--dialog", "31020:set=1000/1387=2027-01-10,set=1001/1387=600,ok",
                    "--dialog", steps}))
      << err_.str() << out_.str();
  EXPECT_TRUE(Said("object new: stored as object 1")) << out_.str();
  ASSERT_EQ(0, Run({"object", "show", "1"})) << err_.str();
  EXPECT_EQ(out_.str(),
            "object 1 \"Umowa\" (UMOWA)\n"
            "Tytul\t0\tUmowa najmu\n"
            "Kwota\t1\t1200.5\n"
            "Zaliczka\t2\t300\n"
            "Data\t3\t2026-12-14\n"
            "Opiekun\t4\t1\n"
            "Aktywna\t7\tyes\n"
            "Numer\t9\tUM/1\n"
            "Uwagi\t15\t1: fow_Tekst=bez kaucji\n"
            "Kontrahent\t10\t\n"
            "Towar\t11\t\n"
            "Konto\t12\t9\n"
            "Pracownik\t13\t\n"
            "Dokument\t18\t\n"
            "Wojewodztwo\t19\t1\n"
            "Osoba\t20\t1\n"
            "Raty\t16\t1: fopz_Kwota=600; fopz_Data=2027-01-10\n"
            "Zalaczniki\t17\t1: fopz_Tekst=protokół\n");
}

}  // namespace
