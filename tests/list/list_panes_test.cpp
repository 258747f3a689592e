// The statement list's filter bar (its WHERE text, its saved form and its periods) and the element type
// choice before a part is computed.
#include <algorithm>

#include "framework/module/rt_base.h"
#include "list/element_type_dlg.h"
#include "platform/com/stream.h"
#include "platform/mfc/ui_actions.h"
#include "tests/com_fake.h"
#include "tests/framework/services/delegating_instance.h"
#include "tests/list/list_fixture.h"

namespace {

using list_test::ListFixture;

struct Saved {
  LONG basis, period;
  DATE from;
  LONG fromStatus;
  DATE to;
  LONG toStatus;
  LONG approval, exported;
};

// The bar's saved form as the view configuration keeps it: 40 bytes, little-endian.
std::string Blob(const Saved& s) {
  std::string bytes;
  const auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
  put(&s.basis, 4);
  put(&s.period, 4);
  put(&s.from, 8);
  put(&s.fromStatus, 4);
  put(&s.to, 8);
  put(&s.toStatus, 4);
  put(&s.approval, 4);
  put(&s.exported, 4);
  return bytes;
}

CComPtr<IStream> StreamOf(const std::string& bytes) {
  CComPtr<IStream> stream;
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
  EXPECT_EQ(S_OK, stream->Write(bytes.data(), ULONG(bytes.size()), nullptr));
  LARGE_INTEGER zero{};
  EXPECT_EQ(S_OK, stream->Seek(zero, STREAM_SEEK_SET, nullptr));
  return stream;
}

std::string Written(CSprawozdaniaFinansoweFilterDlg& bar) {
  CComPtr<IStream> stream;
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
  bar.SaveFilter(stream);
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  EXPECT_EQ(S_OK, stream->Seek(zero, STREAM_SEEK_CUR, &end));
  std::string bytes(size_t(end.QuadPart), '\0');
  EXPECT_EQ(S_OK, stream->Seek(zero, STREAM_SEEK_SET, nullptr));
  EXPECT_EQ(S_OK, stream->Read(bytes.data(), ULONG(bytes.size()), nullptr));
  return bytes;
}

// A host that gives neither a period nor a fiscal year, with or without the calendar-year switch;
// everything else is the real host's.
class ContextlessHost : public esf_test::DelegatingInstance, public IHostCalendarYears {
 public:
  ContextlessHost(IVktInstance* inner, bool calendar) : DelegatingInstance(inner), calendar_(calendar) {}
  [[nodiscard]] HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IHostCalendarYears && calendar_) {
      *ppv = static_cast<IHostCalendarYears*>(this);
      return S_OK;
    }
    if (riid == IID_IHostPeriod || riid == IID_IHostFiscalYear || riid == IID_IHostCalendarYears) return E_NOINTERFACE;
    return DelegatingInstance::QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

 private:
  bool calendar_;
};

TEST_F(ListFixture, TheFilterBarsChoicesMakeTheWhereText) {
  // A fiscal year from April: no calendar year has its dates (today is 2021-03-15).
  Exec(L"UPDATE pd_RokObrotowy SET robr_DataOd = '2020-04-01 00:00:00', robr_DataDo = '2021-03-31 00:00:00'");
  ASSERT_NE(nullptr, Open());
  CSprawozdaniaFinansoweFilterDlg& bar = View()->GetFilterBar();
  // The host gives its fiscal year: the current period is that year.
  const char* fiscalYear = "sfn_OkresOd <= '2021-03-31 00:00:00' AND sfn_OkresDo >= '2020-04-01 00:00:00'";
  EXPECT_EQ(ESF_PERIOD_CURRENT, bar.GetPeriodChoice());
  EXPECT_EQ(std::string(fiscalYear), bar.GetWhere().str());
  const struct {
    Saved saved;
    std::string where;
    LONG kept;  // the choice written back
  } cases[] = {
      {{1, 2019 * 65536 + 3, 0, 0, 0, 0, 1, 0},
       "sfn_DataZatwierdzenia <= '2019-03-31 00:00:00' AND sfn_DataZatwierdzenia >= '2019-03-01 00:00:00' AND "
       "sfn_Wyeksportowany = 0 AND sfn_Zatwierdzony = 1",
       2019 * 65536 + 3},
      // A stored free range keeps its dates.
      {{0, ESF_PERIOD_RANGE, EsfDate(2019, 5, 1), 0, EsfDate(2019, 6, 30), 0, -2, 1},
       "sfn_OkresOd <= '2019-06-30 00:00:00' AND sfn_OkresDo >= '2019-05-01 00:00:00' AND sfn_Wyeksportowany = 1",
       ESF_PERIOD_RANGE},
      // The choices of a host without a fiscal year are, from the first query on, the current fiscal year the
      // bar shows, with its dates, whatever dates were stored.
      {{0, ESF_PERIOD_PREVIOUS_YEAR, EsfDate(2000, 1, 1), 0, EsfDate(2000, 1, 2), 0, 0, -2},
       std::string(fiscalYear) + " AND sfn_Zatwierdzony = 0",
       ESF_PERIOD_CURRENT},
      {{0, ESF_PERIOD_CURRENT_YEAR, 0, 0, 0, 0, -2, -2}, fiscalYear, ESF_PERIOD_CURRENT},
      {{0, ESF_PERIOD_UNDEFINED, 0, 0, 0, 0, -2, -2}, fiscalYear, ESF_PERIOD_CURRENT},
  };
  for (const auto& c : cases) {
    const std::string blob = Blob(c.saved);
    ASSERT_EQ(40u, blob.size());
    EXPECT_EQ(TRUE, bar.LoadFilter(StreamOf(blob)));
    EXPECT_EQ(c.where, bar.GetWhere().str()) << c.saved.period;
    // Written back, the state is 40 bytes in the same order, with the choice the bar took.
    const std::string again = Written(bar);
    ASSERT_EQ(40u, again.size());
    Saved kept = c.saved;
    kept.period = c.kept;
    EXPECT_EQ(Blob(kept).substr(0, 8), again.substr(0, 8));
    EXPECT_EQ(blob.substr(32), again.substr(32));
  }
}

TEST_F(ListFixture, AShortOrOutOfRangeSavedFormKeepsTheDefaults) {
  ASSERT_NE(nullptr, Open());
  CSprawozdaniaFinansoweFilterDlg& bar = View()->GetFilterBar();
  const std::string defaults = bar.GetWhere().str();
  const std::string good = Blob({1, 2019 * 65536 + 3, 0, 0, 0, 0, 1, 0});
  const std::string cases[] = {
      good.substr(0, 10),
      Blob({0, ESF_PERIOD_CURRENT, 0, 0, 0, 0, 7, -2}),                   // no such approval filter
      Blob({2, ESF_PERIOD_CURRENT, 0, 0, 0, 0, -2, -2}),                  // no such date basis
      Blob({0, 2019 * 65536 + 13, 0, 0, 0, 0, -2, -2}),                   // no thirteenth month
      Blob({0, ESF_PERIOD_RANGE, 0, 0, EsfDate(2019, 1, 1), 2, -2, -2}),  // a range without its end
      Blob({1, 10000 * 65536 + 3, 0, 0, 0, 0, 1, 0}),                     // a month of a year no date holds
      good.substr(0, 30),                                                 // the end date cut short
  };
  for (const std::string& blob : cases) {
    EXPECT_EQ(TRUE, bar.LoadFilter(StreamOf(blob)));
    EXPECT_EQ(defaults, bar.GetWhere().str()) << blob.size();
  }
  EXPECT_EQ(TRUE, bar.LoadFilter(nullptr));
}

// A stream that takes fewer bytes than it is given, or none, leaves the filter's state unsaved.
TEST_F(ListFixture, AFilterStateTheStreamDoesNotTakeWholeIsNotSaved) {
  ASSERT_NE(nullptr, Open());
  CSprawozdaniaFinansoweFilterDlg& bar = View()->GetFilterBar();
  class Refusing : public esf_test::ComFake<IStream> {
   public:
    explicit Refusing(ULONG room) : room_(room) {}
    [[nodiscard]] HRESULT Write(const void*, ULONG size, ULONG* written) override {
      const ULONG taken = std::min(size, room_);
      room_ -= taken;
      if (written) *written = taken;
      return taken == size ? S_OK : STG_E_MEDIUMFULL;
    }
    [[nodiscard]] HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
      return E_NOTIMPL;
    }
    [[nodiscard]] HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT Revert() override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT Clone(IStream**) override { return E_NOTIMPL; }

   private:
    ULONG room_;
  };
  for (ULONG room : {0u, 4u, 10u, 39u}) {
    Refusing stream(room);
    EXPECT_EQ(FALSE, bar.SaveFilter(&stream)) << room;
  }
  Refusing roomy(40);
  EXPECT_EQ(TRUE, bar.SaveFilter(&roomy));
}

TEST_F(ListFixture, TheFilterBarsPeriodsAndTheirTexts) {
  ASSERT_NE(nullptr, Open());
  CSprawozdaniaFinansoweFilterDlg& bar = View()->GetFilterBar();
  // What list 3005 shows, as the person reads it.
  const auto shown = [&] { return UiText(bar.GetDlgItem(3005)->m_hWnd); };
  // With the fiscal-year context a stored "previous year" becomes the current fiscal year on loading.
  EXPECT_TRUE(bar.LoadFilter(StreamOf(Blob({0, ESF_PERIOD_PREVIOUS_YEAR, 0, 0, 0, 0, -2, -2}))));
  EXPECT_TRUE(bar.LoadData());
  EXPECT_EQ(ESF_PERIOD_CURRENT, bar.GetPeriodChoice());
  EXPECT_EQ("bieżący okres obrotowy", shown());
  const std::vector<std::string> items = UiItems(bar.GetDlgItem(3005)->m_hWnd);
  ASSERT_EQ(16u, items.size());
  EXPECT_EQ("bieżący rok obrotowy", items[0]);
  EXPECT_EQ("z zakresu", items[2]);

  EXPECT_TRUE(bar.ApplyPeriodChoice(2019 * 65536 + 3, true));
  EXPECT_EQ("marzec 2019", shown());
  EXPECT_EQ(std::string("2019-03-01"), bar.GetDateFrom().Format("%Y-%m-%d").str());
  EXPECT_EQ(std::string("2019-03-31"), bar.GetDateTo().Format("%Y-%m-%d").str());

  // A cancelled free range keeps the choice, its dates and its text.
  driver_.OnDialog(26299).Cancel();
  EXPECT_FALSE(bar.ApplyPeriodChoice(ESF_PERIOD_RANGE, true));
  EXPECT_EQ(2019 * 65536 + 3, bar.GetPeriodChoice());
  EXPECT_EQ("marzec 2019", shown());
  driver_.OnDialog(26299).SetText(3001, "2018-02-03").SetText(3002, "2018-04-05").Ok();
  EXPECT_TRUE(bar.ApplyPeriodChoice(ESF_PERIOD_RANGE, true));
  EXPECT_EQ("od 2018-02-03 do 2018-04-05", shown());
}

TEST_F(ListFixture, WithoutAHostContextTheBarOffersCalendarYears) {
  ASSERT_NE(nullptr, Open());
  const struct {
    bool calendar;
    LONG periodAfterLoading;  // of a stored "current period"
    const char* text;
  } cases[] = {{false, ESF_PERIOD_CURRENT, "bieżący okres"}, {true, ESF_PERIOD_CURRENT_YEAR, "z roku 2021"}};
  for (const auto& c : cases) {
    ContextlessHost host(static_cast<IVktInstance*>(host_.get()), c.calendar);
    AFX_MANAGE_STATE(VktModuleState());
    CSprawozdaniaFinansoweFilterDlg bar(&host);
    // The current calendar year by default (today is 2021-03-15).
    EXPECT_EQ(ESF_PERIOD_CURRENT_YEAR, bar.GetPeriodChoice());
    EXPECT_EQ(std::string("sfn_OkresOd <= '2021-12-31 00:00:00' AND sfn_OkresDo >= '2021-01-01 00:00:00'"),
              bar.GetWhere().str());
    ASSERT_TRUE(bar.Create(7015, View()));
    EXPECT_TRUE(bar.LoadFilter(StreamOf(Blob({0, ESF_PERIOD_CURRENT, 0, 0, 0, 0, -2, -2}))));
    EXPECT_TRUE(bar.LoadData());
    EXPECT_EQ(c.periodAfterLoading, bar.GetPeriodChoice()) << c.calendar;
    EXPECT_EQ(std::string(c.text), UiText(bar.GetDlgItem(3005)->m_hWnd)) << c.calendar;
    // Every choice shows its own text, though no item of the list says it.
    const struct {
      LONG choice;
      const char* text;
    } choices[] = {{ESF_PERIOD_PREVIOUS_YEAR, "z roku 2020"},
                   {ESF_PERIOD_CURRENT_YEAR, "z roku 2021"},
                   {ESF_PERIOD_UNDEFINED, "(nieokreślony)"},
                   {ESF_PERIOD_CURRENT, "bieżący okres"},
                   {2019 * 65536 + 11, "listopad 2019"}};
    for (const auto& choice : choices) {
      EXPECT_TRUE(bar.ApplyPeriodChoice(choice.choice, true)) << choice.text;
      EXPECT_EQ(choice.text, UiText(bar.GetDlgItem(3005)->m_hWnd));
    }
    const std::vector<std::string> items = UiItems(bar.GetDlgItem(3005)->m_hWnd);
    ASSERT_EQ(19u, items.size());
    EXPECT_EQ((std::vector<std::string>{"nieokreślony", "", "poprzedni rok", "bieżący rok", "", "z zakresu", ""}),
              std::vector<std::string>(items.begin(), items.begin() + 7));
    // "nieokreślony" leaves the period out: with both statuses "(dowolne)" nothing is left.
    EXPECT_TRUE(bar.LoadFilter(StreamOf(Blob({0, ESF_PERIOD_UNDEFINED, 0, 0, 0, 0, -2, -2}))));
    EXPECT_EQ(std::string(""), bar.GetWhere().str());
    EXPECT_TRUE(bar.LoadFilter(StreamOf(Blob({0, ESF_PERIOD_UNDEFINED, 0, 0, 0, 0, 1, -2}))));
    EXPECT_EQ(std::string("sfn_Zatwierdzony = 1"), bar.GetWhere().str());
    bar.DestroyWindow();
  }
}

TEST_F(ListFixture, ChangingTheFiscalYearFiltersTheListAgainWithoutAQuestion) {
  InsertHeader(L"Za 2020");
  ASSERT_NE(nullptr, Open());
  EXPECT_EQ(1, Rows(View()->GetUpperContainer()));
  Exec(L"UPDATE pd_RokObrotowy SET robr_DataOd = '2021-01-01 00:00:00', robr_DataDo = '2021-12-31 00:00:00'");
  EXPECT_EQ(S_OK, host_->RefreshAllServices(CLSID_CoRokObrotowy, rhtRefresh, _variant_t()));
  EXPECT_EQ(0, Rows(View()->GetUpperContainer()));
  EXPECT_TRUE(driver_.messageBoxes.empty());
  EXPECT_TRUE(driver_.dialogs.empty());
}

TEST_F(ListFixture, AnElementsNoticeReadsItsStatementsRowAgain) {
  const LONG first = InsertHeader(L"Pierwsze", 0x02);
  const LONG second = InsertHeader(L"Drugie", 0x02);
  const LONG element = InsertElement(second, 1);
  ASSERT_EQ(element, first);  // an element id that is also another header's id
  ASSERT_NE(nullptr, Open());
  CBaseGrid* headers = View()->GetUpperContainer().GetGrid();
  CBaseGrid* parts = View()->GetLowerContainer().GetGrid();
  const auto name = [&](LONG id) {
    return CGXAdoGrid::ValueToText(
               headers->GetValueFromRow(headers->FindRowByID(_variant_t(id)), _variant_t(L"sfn_Nazwa")))
        .str();
  };
  const auto rename = [&](LONG id, const std::wstring& to) {
    Exec(L"UPDATE es_SprawozdanieFinNaglowek SET sfn_Nazwa = '" + to + L"' WHERE sfn_Id = " + std::to_wstring(id));
  };
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 2));
  ASSERT_EQ(second, LONG(headers->GetID()));
  Exec(L"UPDATE es_SprawozdanieFinElement SET sfe_Zatwierdzony = 1");
  EXPECT_EQ(S_OK, host_->RefreshAllServices(CLSID_CoSprawozdanieFinElement, rhtPostEdit, _variant_t(element)));
  // The current statement stays current, and its parts show the change.
  EXPECT_EQ(second, LONG(headers->GetID()));
  EXPECT_TRUE(bool(parts->GetValueFromRow(parts->GetHeaderRows() + 1, _variant_t(L"Zatwierdzony"))));

  // Another statement is current: the element's own statement is read again and becomes current, with
  // its parts.
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 1));
  rename(second, L"Drugie 2");
  EXPECT_EQ(S_OK, host_->RefreshAllServices(CLSID_CoSprawozdanieFinElement, rhtPostEdit, _variant_t(element)));
  EXPECT_EQ(second, LONG(headers->GetID()));
  EXPECT_EQ("Drugie 2", name(second));
  EXPECT_TRUE(bool(parts->GetValueFromRow(parts->GetHeaderRows() + 1, _variant_t(L"Wyliczony"))));

  // A deleted element's row is gone, but the list knows the statement it showed it in.
  ASSERT_TRUE(SelectRow(View()->GetUpperContainer(), 2));
  rename(second, L"Drugie 3");
  Exec(L"DELETE FROM es_SprawozdanieFinElement");
  EXPECT_EQ(S_OK, host_->RefreshAllServices(CLSID_CoSprawozdanieFinElement, rhtPostDelete, _variant_t(element)));
  EXPECT_EQ(second, LONG(headers->GetID()));
  EXPECT_EQ("Drugie 3", name(second));
  EXPECT_FALSE(bool(parts->GetValueFromRow(parts->GetHeaderRows() + 1, _variant_t(L"Wyliczony"))));
}

// ---- the element type choice ----------------------------------------------------------------------------

TEST_F(ListFixture, TheFiscalYearsVariantPreselectsTheTypeAndTheSource) {
  const XmlDefSprawozdanie* def = FindDefinition(1, 2);
  ASSERT_NE(nullptr, def);
  const std::vector<int32_t>& allowed = def->m_parts[2].m_allowedTypes;
  ASSERT_GE(allowed.size(), 2u);
  const XmlDefTypElementu* second = GetElementType(allowed[1]);
  const XmlDefTypElementu* first = GetElementType(allowed[0]);
  Exec(L"INSERT INTO sf_Sprawozdanie (sf_Id, sf_Nazwa, sf_EsfTypZrodla) VALUES (10, 'RZiS kalkulacyjny', " +
       std::to_wstring(second->m_nTypeCode) + L"), (11, 'RZiS porównawczy', " + std::to_wstring(first->m_nTypeCode) +
       L")");
  Exec(L"UPDATE pd_RokObrotowy SET robr_WariantRZS = 10");

  std::string part, type, source;
  std::vector<std::string> sourcesAfter;
  driver_.OnDialog(ESF_IDD_ELEMENT_TYPE)
      .Do([&](HWND dlg) {
        part = UiText(UiFindControl(dlg, 7007));
        type = UiSelectedText(UiFindControl(dlg, 3007));
        source = UiSelectedText(UiFindControl(dlg, 3008));
      })
      .Select(3007, 0)
      .Do([&](HWND dlg) { sourcesAfter = UiItems(UiFindControl(dlg, 3008)); })
      .Ok()  // no source chosen yet: refused at the source list
      .Select(3008, 0)
      .Ok();
  AFX_MANAGE_STATE(VktModuleState());
  CElementTypeChoiceDlg dlg(1, 2, 2);
  ASSERT_EQ(IDOK, dlg.DoModal()) << ::testing::PrintToString(driver_.errors);
  EXPECT_EQ("RZiS", part);
  EXPECT_EQ(second->m_strName, type);
  EXPECT_EQ("RZiS kalkulacyjny", source);
  // Another type: the sources of that type, none chosen.
  EXPECT_EQ((std::vector<std::string>{"(brak sprawozdania źródłowego)", "RZiS porównawczy"}), sourcesAfter);
  EXPECT_EQ(allowed[0], dlg.GetChosenType());
  EXPECT_EQ(0, dlg.GetChosenSource());
  const UiTip* tip = driver_.TipAt(3008);
  ASSERT_NE(nullptr, tip);
  EXPECT_EQ("Należy wybrać źródło sprawozdania", tip->text);
}

TEST_F(ListFixture, APartTheDefinitionDoesNotListOffersNothingToChoose) {
  std::vector<std::string> types;
  driver_.OnDialog(ESF_IDD_ELEMENT_TYPE).Do([&](HWND dlg) { types = UiItems(UiFindControl(dlg, 3007)); }).Ok().Cancel();
  AFX_MANAGE_STATE(VktModuleState());
  CElementTypeChoiceDlg dlg(1, 2, 9);
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_TRUE(types.empty());
  const UiTip* tip = driver_.TipAt(3007);
  ASSERT_NE(nullptr, tip);
  EXPECT_EQ("Należy wybrać typ elementu sprawozdania", tip->text);
}

}  // namespace
