// The introduction's own pages in the element dialog on the example statement: the identification
// data with the commune lookup of the host (a fake class object here), the identifier kind against
// the filing place, and the enabling rules and defaults of the dates, going-concern, merger and user
// positions pages; each edited, saved and checked in the exported statement.
#include "editing/intro_pages.h"

#include "host/ledger/ledger_csv.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_view.h"
#include "platform/grid/gxui.h"
#include "tests/editing/element_dialog_fixture.h"
#include "tests/static_class_factory.h"

namespace edit_test {
namespace {

// The host's commune lookup as the type-ahead drives it: Show answers as the test says and the chosen
// record is the commune the test names.
class FakeCommuneLookup : public CComHandout<IVktLookup, CComAlso<IVktList, IVktLookup>, IVktView,
                                             CComAlso<IVktWnd, IVktView>, CComAlso<IOleWindow, IVktView>> {
 public:
  FakeCommuneLookup() : CComHandout(0) {}
  [[nodiscard]] HRESULT GetRecordset(IDispatch** rs) override {
    if (!chosen_) return *rs = nullptr, E_FAIL;
    return chosen_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(rs));
  }
  [[nodiscard]] HRESULT GetFlags(LONG*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Init(IUnknown* owner, VARIANT) override { return owner ? S_OK : E_INVALIDARG; }
  [[nodiscard]] HRESULT GetTitle(BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetTitle(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT SetOwner(IUnknown* hooks, LONG value) override {
    owners.push_back({hooks, value, shown});
    return S_OK;
  }
  [[nodiscard]] HRESULT Reserved7(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT SetFilterText(BSTR) override { return S_OK; }
  [[nodiscard]] HRESULT GetSelectedText(BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetMultiSelect(VARIANT_BOOL) override { return S_OK; }
  [[nodiscard]] HRESULT SetSelection(VARIANT) override { return S_OK; }
  [[nodiscard]] HRESULT SetHandler(IUnknown*) override { return ++handlers, S_OK; }
  [[nodiscard]] HRESULT GetCaption2(BSTR*) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT SetCaption2(BSTR) override { return ++seconds, S_OK; }
  [[nodiscard]] HRESULT SetFlag2(VARIANT_BOOL) override { return ++seconds, S_OK; }
  [[nodiscard]] HRESULT SetLookupOption(LONG) override { return S_OK; }
  [[nodiscard]] HRESULT GetWindow(HWND* h) override { return *h = nullptr, E_FAIL; }
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Show(IUnknown*) override {
    ++shown;
    chosen_ = answer == S_OK && commune ? esf::host::QueryRecords(connection,
                                                                  L"SELECT gm_Id AS ID, gm_Nazwa AS Nazwa "
                                                                  L"FROM sl_Gmina WHERE gm_Id = ?",
                                                                  {_variant_t(commune)})
                                        : nullptr;
    return answer;
  }

  // What the next Show answers and which commune it hands back.
  static inline HRESULT answer = S_OK;
  static inline LONG commune = 0;
  static inline int shown = 0;
  static inline int handlers = 0;  // SetHandler calls
  static inline int seconds = 0;   // SetCaption2 and SetFlag2 calls
  static inline _Connection* connection = nullptr;
  struct OwnerCall {
    IUnknown* hooks;
    LONG value;
    int shownBefore;  // Show calls before this one
  };
  static inline std::vector<OwnerCall> owners;

 private:
  ~FakeCommuneLookup() override = default;
  _RecordsetPtr chosen_;
};

class FakeCommuneFactory : public esf_test::StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* lookup = new FakeCommuneLookup;
    lookup->AddRef();
    const HRESULT hr = lookup->QueryInterface(riid, ppv);
    lookup->Release();
    return hr;
  }
};

// The host's lookup cache: hands out one commune lookup and counts what it lent and got back.
class FakeLookupCache : public esf_test::ComFake<IVktLookupCache> {
 public:
  [[nodiscard]] HRESULT GetLookup(REFCLSID id, IVktLookup** lookup) override {
    ++lent;
    if (id != CLSID_GminaLookup) return *lookup = nullptr, E_FAIL;
    FakeCommuneFactory factory;
    return factory.CreateInstance(nullptr, IID_IVktLookup, reinterpret_cast<void**>(lookup));
  }
  [[nodiscard]] HRESULT PutLookup(REFCLSID, IVktLookup*) override { return ++returned, S_OK; }
  int lent = 0, returned = 0;
};

// A commune lookup class that cannot be made, as on a host without one.
class MissingClassFactory : public esf_test::StaticClassFactory {
 public:
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
};

class IntroPagesTest : public ElementDialogTest {
 protected:
  void SetUp() override {
    ElementDialogTest::SetUp();
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO sl_Gmina (gm_Id, gm_Nazwa, gm_Powiat) VALUES (12, 'Wieliczka', "
                          L"'wielicki'), (13, 'Skawina', 'krakowski')");
    FakeCommuneLookup::answer = S_OK;
    FakeCommuneLookup::commune = 0;
    FakeCommuneLookup::shown = 0;
    FakeCommuneLookup::handlers = 0;
    FakeCommuneLookup::seconds = 0;
    FakeCommuneLookup::connection = Plain();
    ASSERT_EQ(S_OK,
              CoRegisterClassObject(CLSID_GminaLookup, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    ElementDialogTest::TearDown();
  }
  void SetFilingPlace(const _variant_t& place) {
    esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = ? WHERE sfn_Id = ?",
                          {place, _variant_t(header_)});
  }
  static std::string Text(HWND page, int id) { return UiText(UiFindControl(page, id)); }
  static bool Enabled(HWND page, int id) { return ::IsWindowEnabled(UiFindControl(page, id)) != FALSE; }
  static bool IsChecked(HWND page, int id) {
    return ::SendMessage(UiFindControl(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  FakeCommuneFactory factory_;
  DWORD cookie_ = 0;
};

TEST_F(IntroPagesTest, IdentificationLoadsEditsAndChoosesTheCommuneWithItsDistrict) {
  const LONG element = ElementOfPart(0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              auto* page = static_cast<CWprowadzeniePPDaneIdentyfikujace*>(ShowPage(dlg, h, ESF_PAGE_IDENT_V12));
              ASSERT_NE(page, nullptr);
              HWND p = page->m_hWnd;
              EXPECT_EQ(Text(p, 13092), "Przykładowa Spółka Handlowa & Partnerzy Sp. z o.o.");
              EXPECT_EQ(Text(p, 16662), "małopolskie");
              EXPECT_EQ(Text(p, 16660), "małopolskie");
              // The foreign address's country list holds the host's countries.
              EXPECT_EQ(::SendMessage(UiFindControl(p, 16661), CB_GETCOUNT, 0, 0), 2);
              EXPECT_EQ(Text(p, 16596), "Kraków");
              ASSERT_TRUE(UiSetText(UiFindControl(p, 13092), "Nowa Spółka Akcyjna"));
              // The seat's commune from the host's lookup (F4 in the edit), its district beside it.
              FakeCommuneLookup::commune = 12;
              ASSERT_TRUE(UiPressKey(VK_F4, false, false, false, UiFindControl(p, 16596)));
              EXPECT_EQ(FakeCommuneLookup::shown, 1);
              EXPECT_EQ(Text(p, 16596), "Wieliczka");
              EXPECT_EQ(Text(p, 16599), "wielicki");
              EXPECT_EQ(page->SeatCommune().GetPowiat(), "wielicki");
              // The same commune again changes nothing, even a district typed meanwhile.
              ASSERT_TRUE(UiSetText(UiFindControl(p, 16599), "własny"));
              page->SeatCommune().SetIDInternal(_variant_t(LONG(12)));
              EXPECT_EQ(Text(p, 16599), "własny");
              // Cancelled: the address commune keeps its text, the district stays empty.
              FakeCommuneLookup::answer = S_FALSE;
              EXPECT_EQ(S_FALSE, page->AddressCommune().ShowDictWnd(_variant_t(), "Gminy"));
              EXPECT_EQ(Text(p, 16591), "Kraków");
              EXPECT_EQ(page->AddressCommune().GetPowiat(), "");
              FakeCommuneLookup::answer = S_OK;
              FakeCommuneLookup::commune = 13;
              EXPECT_EQ(S_OK, page->AddressCommune().ShowDictWnd(_variant_t(), "Gminy"));
              EXPECT_EQ(Text(p, 16591), "Skawina");
              EXPECT_EQ(Text(p, 16592), "krakowski");
            }));
  const std::wstring xml = StoredXmlOf(element);
  for (const wchar_t* value :
       {L">Nowa Spółka Akcyjna<", L">Wieliczka<", L">własny<", L">Skawina<", L">krakowski<", L">małopolskie<"})
    EXPECT_NE(xml.find(value), std::wstring::npos) << value;
  ExpectStatementValidates();
}

TEST_F(IntroPagesTest, AVoivodeshipTheDictionaryLacksIsShownAndKept) {
  esf::host::ExecuteSql(Plain(), L"DELETE FROM sl_Wojewodztwo WHERE woj_Nazwa = 'małopolskie'");
  const LONG element = ElementOfPart(0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              HWND p = ShowPage(dlg, h, ESF_PAGE_IDENT_V12)->m_hWnd;
              EXPECT_EQ(Text(p, 16662), "małopolskie");
              EXPECT_EQ(Text(p, 16660), "małopolskie");
              // The address takes a voivodeship of the dictionary; the seat keeps the stored one.
              ASSERT_TRUE(UiSelectText(UiFindControl(p, 16660), "mazowieckie"));
            }));
  const std::wstring xml = StoredXmlOf(element);
  EXPECT_NE(xml.find(L">małopolskie<"), std::wstring::npos);
  EXPECT_NE(xml.find(L">mazowieckie<"), std::wstring::npos);
  ExpectStatementValidates();
}

// The commune lookup comes from the host's cache when it has one (not in a remote session) and goes back
// to it; the window gets its handler, in ERP mode its second caption and flag; the chosen record's fields
// stay with the type-ahead.
TEST_F(IntroPagesTest, TheCommuneLookupComesFromTheHostsCacheAndGoesBack) {
  FakeLookupCache cache;
  host_->lookupCache = &cache;
  EXPECT_EQ(S_OK, Edit(ElementOfPart(0), [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              auto* page = static_cast<CWprowadzeniePPDaneIdentyfikujace*>(ShowPage(dlg, h, ESF_PAGE_IDENT_V12));
              ASSERT_NE(page, nullptr);
              CPelSenseSubGP& seat = page->SeatCommune();
              FakeCommuneLookup::commune = 12;
              EXPECT_EQ(S_OK, seat.ShowDictWnd(_variant_t(), "Gminy"));
              EXPECT_EQ(cache.lent, 1);
              EXPECT_EQ(cache.returned, 1);
              EXPECT_EQ(FakeCommuneLookup::handlers, 1);
              EXPECT_EQ(FakeCommuneLookup::seconds, 0);
              EXPECT_EQ(Text(page->m_hWnd, 16596), "Wieliczka");
              ASSERT_EQ(seat.GetExtraData().size(), 2u);
              EXPECT_EQ(seat.GetExtraData()[1].first, "Nazwa");
              // In a remote session the cache is not asked; in ERP mode the window takes its second caption.
              CRtInstance::SetRemoteAppSession(true);
              CRtInstance::SetERP(true);
              FakeCommuneLookup::commune = 13;
              EXPECT_EQ(S_OK, seat.ShowDictWnd(_variant_t(), "Gminy"));
              CRtInstance::SetRemoteAppSession(false);
              CRtInstance::SetERP(false);
              EXPECT_EQ(cache.lent, 1);
              EXPECT_EQ(FakeCommuneLookup::seconds, 2);
              EXPECT_EQ(Text(page->m_hWnd, 16596), "Skawina");
              // The window gets its owner before it is shown, and loses it after.
              CComPtr<IUnknown> owner = static_cast<IVktLookupCache*>(&cache);
              seat.SetLookupOwner(owner, 7);
              FakeCommuneLookup::owners.clear();
              const int shownBefore = FakeCommuneLookup::shown;
              EXPECT_EQ(S_OK, seat.ShowDictWnd(_variant_t(), "Gminy"));
              ASSERT_EQ(FakeCommuneLookup::owners.size(), 2u);
              EXPECT_EQ(FakeCommuneLookup::owners[0].hooks, owner.p);
              EXPECT_EQ(FakeCommuneLookup::owners[0].value, 7);
              EXPECT_EQ(FakeCommuneLookup::owners[0].shownBefore, shownBefore);
              EXPECT_EQ(FakeCommuneLookup::owners[1].hooks, nullptr);
              EXPECT_EQ(FakeCommuneLookup::owners[1].value, -1);
              EXPECT_EQ(FakeCommuneLookup::owners[1].shownBefore, shownBefore + 1);
              seat.SetLookupOwner(nullptr, -1);
            }));
  host_->lookupCache = nullptr;
}

TEST_F(IntroPagesTest, ALookupThatFailsIsReportedAndChangesNothing) {
  EXPECT_EQ(S_FALSE, Edit(
                         ElementOfPart(0),
                         [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                           auto* page =
                               static_cast<CWprowadzeniePPDaneIdentyfikujace*>(ShowPage(dlg, h, ESF_PAGE_IDENT_V12));
                           FakeCommuneLookup::answer = E_ACCESSDENIED;
                           EXPECT_EQ(E_ACCESSDENIED, page->SeatCommune().ShowDictWnd(_variant_t(), "Gminy"));
                           EXPECT_EQ(Text(page->m_hWnd, 16596), "Kraków");
                           CoRevokeClassObject(cookie_);
                           MissingClassFactory missing;
                           ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_GminaLookup, &missing, CLSCTX_INPROC_SERVER,
                                                                 REGCLS_MULTIPLEUSE, &cookie_));
                           EXPECT_TRUE(FAILED(page->SeatCommune().ShowDictWnd(_variant_t(), "Gminy")));
                           CoRevokeClassObject(cookie_);
                           cookie_ = 0;
                         },
                         false));
  ASSERT_EQ(driver_.messageBoxes.size(), 2u);
  for (const auto& box : driver_.messageBoxes) EXPECT_EQ(box.caption, "Błąd");
}

TEST_F(IntroPagesTest, TheForeignAddressOpensOnlyWhileTheElementIsEdited) {
  for (bool viewing : {false, true}) {
    SCOPED_TRACE(viewing);
    Open(
        ElementOfPart(0),
        [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
          HWND p = ShowPage(dlg, h, ESF_PAGE_IDENT_V12)->m_hWnd;
          HWND box = UiFindControl(p, 16620);
          for (bool on : {true, false}) {
            ::SendMessage(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
            ::SendMessage(p, WM_COMMAND, MAKEWPARAM(16620, BN_CLICKED), LPARAM(box));
            for (int id : {16595, 16593, 16594, 16598, 16661, 16586}) EXPECT_EQ(Enabled(p, id), on && !viewing) << id;
          }
        },
        false, viewing);
  }
}

// Schema 1-2 describes P_7A to P_7D as the valuation methods, the result, the way the statement is drawn
// up and the rest: each edit is labelled so.
TEST_F(IntroPagesTest, ThePolicyEditsOfSchema12AreLabelledAsTheSchemaDescribesThem) {
  Open(
      ElementOfPart(0),
      [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
        HWND p = ShowPage(dlg, h, 26261)->m_hWnd;
        const std::pair<int, const char*> labels[] = {
            {7051, "&metod wyceny aktywów i pasywów (także amortyzacji):"},
            {7052, "ustalenia &wyniku finansowego:"},
            {7053, "ustalenia sposobu sporządzenia &sprawozdania finansowego:"},
            {7055, "pozostałe:"},
        };
        for (const auto& [id, text] : labels) EXPECT_EQ(Text(p, id), text) << id;
      },
      false, true);
}

// A value the list cannot hold (a title longer than its cell takes) is refused at its cell: OK keeps the
// window open and says the value, the cell and why, in a new row and in a row stored before; a description
// of any length is taken (it is stored in pieces); a title's length is said at its cell.
TEST_F(IntroPagesTest, AUserPositionTheListCannotHoldKeepsTheWindowOpen) {
  const LONG element = ElementOfPart(0);
  const std::string tooLong(3600, 'T');
  auto typeRow = [&](CSprawozdanieFinElementDlg& dlg, HWND h, bool fresh, const char* title, const char* text) {
    auto* page = static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252));
    HWND cnt = page->GetContainer().m_hWnd;
    const ROWCOL row = fresh ? page->GetGrid()->GetAppendRow() : 1;
    if (text) {
      ASSERT_TRUE(UiGridSetCurrentCell(cnt, row, 2));
      ASSERT_TRUE(UiGridType(cnt, text));
    }
    if (title) {
      ASSERT_TRUE(UiGridSetCurrentCell(cnt, row, 1));
      ASSERT_TRUE(UiGridType(cnt, title));
    }
  };
  for (bool fresh : {true, false}) {
    SCOPED_TRACE(fresh);
    driver_.tips.clear();
    bool stayed = false;
    EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                FillPolicies(dlg, h);
                typeRow(dlg, h, fresh, tooLong.c_str(), fresh ? "Opis" : nullptr);
                ::SendMessage(h, WM_COMMAND, IDOK, 0);
                stayed = UiIsModalOpen(h);
                const UiTip* tip = driver_.TipAt(ESF_CTRL_GRID);
                ASSERT_NE(tip, nullptr);
                EXPECT_NE(tip->text.find("Wartość \"" + tooLong.substr(0, 60) + "…\" w kolumnie \"Tytuł\""),
                          std::string::npos)
                    << tip->text;
                EXPECT_NE(tip->text.find("nie została przyjęta: może mieć co najwyżej 3500 znaków, a ma 3600. "
                                         "Popraw ją albo usuń."),
                          std::string::npos)
                    << tip->text;
                auto* page = static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252));
                page->GetGrid()->TransferCurrentCell(FALSE);
                typeRow(dlg, h, false, "Zdarzenia", nullptr);
              }));
    EXPECT_TRUE(stayed);
    EXPECT_NE(StoredXmlOf(element).find(L">Zdarzenia<"), std::wstring::npos);
  }
  // A description longer than one element of the schemas holds is taken whole.
  const std::string longText(3600, 'a');
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              typeRow(dlg, h, false, nullptr, longText.c_str());
            }));
  const std::wstring stored = StoredXmlOf(element);
  EXPECT_NE(stored.find(L">" + std::wstring(3500, L'a') + L"</"), std::wstring::npos);
  EXPECT_NE(stored.find(L">" + std::wstring(100, L'a') + L"</"), std::wstring::npos);
  driver_.tips.clear();
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              auto* page = static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252));
              HWND cnt = page->GetContainer().m_hWnd;
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, 1, 1));
              ASSERT_TRUE(UiGridType(cnt, "Z"));
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, 1, 2));
            }));
  const UiTip* tip = driver_.TipAt(ESF_CTRL_GRID);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text, "Wartość musi mieć co najmniej 2 znaków.");
}

// A foreign address with a country the books loaded: the list offers it, and the statement validates.
TEST_F(IntroPagesTest, AForeignAddressTakesACountryTheLedgerLoaded) {
  esf::host::ExecuteSql(Plain(), L"DELETE FROM sl_KrajPochodzenia");
  esf::host::ledger::LedgerLoadCounts counts;
  std::vector<std::string> problems;
  ASSERT_TRUE(esf::host::ledger::LoadLedgerCsv(Plain(), std::string("country;PL;Polska\ncountry;CZ;Czechy\n"), &counts,
                                               &problems))
      << (problems.empty() ? "" : problems.front());
  const LONG element = ElementOfPart(0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              HWND p = ShowPage(dlg, h, ESF_PAGE_IDENT_V12)->m_hWnd;
              ASSERT_TRUE(UiClick(UiFindControl(p, 16620)));
              ASSERT_TRUE(UiSelectText(UiFindControl(p, 16661), "CZ"));
              ASSERT_TRUE(UiSetText(UiFindControl(p, 16595), "Praha"));
              ASSERT_TRUE(UiSetText(UiFindControl(p, 16586), "Národní"));
              ASSERT_TRUE(UiSetText(UiFindControl(p, 16593), "7"));
              ASSERT_TRUE(UiSetText(UiFindControl(p, 16594), "110 00"));
            }));
  const std::wstring xml = StoredXmlOf(element);
  EXPECT_NE(xml.find(L"<dtsf:KodKraju>CZ</dtsf:KodKraju>"), std::wstring::npos) << _com_util::ToUtf8(xml);
  ExpectStatementValidates();
}

// Schema 1-0E: the identifier kind is chosen by radios and checked against the filing place.
TEST_F(IntroPagesTest, TheIdentifierKindIsCheckedAgainstTheFilingPlace) {
  const XmlDefSprawozdanie* def = FindDefinition(TJ_INNA, ESF_WERSJA_1_0E);
  ASSERT_NE(def, nullptr);
  const int32_t type = def->FindPart(0)->m_allowedTypes.front();
  const LONG element = ReplaceStoredPart(type, StoredElement(type));
  const char kMessage[] =
      "Rodzaj identyfikatora podmiotu(KRS/NIP) nie zgadza się z miejscem składania sprawozdania (KRS/KAS).";
  struct Case {
    const char* name;
    _variant_t place;
    bool mismatch;
  } cases[] = {
      {"filed at the KRS with a NIP", _variant_t(LONG(0)), true},
      {"filed at the KAS with a NIP", _variant_t(LONG(1)), false},
      {"no filing place", _variant_t(), true},
  };
  cases[2].place.vt = VT_NULL;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFilingPlace(c.place);
    driver_.tips.clear();
    EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                HWND p = ShowPage(dlg, h, 16548)->m_hWnd;
                ASSERT_TRUE(IsChecked(p, 7018));
                EXPECT_EQ(Enabled(p, 7018), c.mismatch);
                EXPECT_EQ(Enabled(p, 7019), c.mismatch);
                ASSERT_TRUE(UiSetText(UiFindControl(p, 13092), "Zmieniona"));
              }));
    const UiTip* tip = driver_.TipAt(7018);
    EXPECT_EQ(tip ? tip->text : "", c.mismatch ? kMessage : "");
    EXPECT_NE(StoredXmlOf(element).find(L">Zmieniona<"), std::wstring::npos);
  }
  // The KRS radio agrees with the KRS: no message, though the radios stay open until the page reloads.
  SetFilingPlace(_variant_t(LONG(0)));
  driver_.tips.clear();
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              HWND p = ShowPage(dlg, h, 16548)->m_hWnd;
              ASSERT_TRUE(UiClick(UiFindControl(p, 7019)));
              dlg.SaveData();
              EXPECT_TRUE(Enabled(p, 7018));
            }));
  EXPECT_EQ(driver_.TipAt(7018), nullptr);
}

TEST_F(IntroPagesTest, DatesGoingConcernAndMergerEnableTheirFields) {
  const LONG element = ElementOfPart(0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              // Dates: neither radio is stored in the example, so "Data do" is chosen.
              HWND d = ShowPage(dlg, h, 26238)->m_hWnd;
              EXPECT_TRUE(IsChecked(d, 7029));
              EXPECT_FALSE(IsChecked(d, 7030));
              ASSERT_TRUE(UiSetCheck(UiFindControl(d, 7010), true));
              for (int id : {7033, 16639, 7029, 7030, 16640}) EXPECT_TRUE(Enabled(d, id)) << id;
              EXPECT_FALSE(Enabled(d, 7031));
              ASSERT_TRUE(UiClick(UiFindControl(d, 7030)));
              EXPECT_FALSE(Enabled(d, 16640));
              EXPECT_TRUE(Enabled(d, 7031));
              ASSERT_TRUE(UiSetText(UiFindControl(d, 7031), "Do zakończenia inwestycji"));
              ASSERT_TRUE(UiSetText(UiFindControl(d, 16639), "2020-01-01"));
              ASSERT_TRUE(UiClick(UiFindControl(d, 7029)));
              EXPECT_TRUE(Enabled(d, 16640));
              EXPECT_FALSE(Enabled(d, 7031));
              ASSERT_TRUE(UiClick(UiFindControl(d, 7030)));
              ASSERT_TRUE(UiSetCheck(UiFindControl(d, 7010), false));
              for (int id : {7033, 16639, 7029, 7030, 16640, 7031}) EXPECT_FALSE(Enabled(d, id)) << id;
              ASSERT_TRUE(UiSetCheck(UiFindControl(d, 7010), true));

              // Going concern: an existing element keeps its stored tick; the description follows 7048.
              HWND g = ShowPage(dlg, h, 26239)->m_hWnd;
              EXPECT_TRUE(IsChecked(g, 7011));
              ASSERT_TRUE(UiSetCheck(UiFindControl(g, 7048), true));
              EXPECT_TRUE(Enabled(g, 7013));
              ASSERT_TRUE(UiSetText(UiFindControl(g, 7013), "Spadek przychodów"));
              ASSERT_TRUE(UiSetCheck(UiFindControl(g, 7048), false));
              EXPECT_FALSE(Enabled(g, 7013));

              // Merger: the settlement method follows 7014.
              HWND m = ShowPage(dlg, h, 26241)->m_hWnd;
              ASSERT_TRUE(UiSetCheck(UiFindControl(m, 7014), true));
              EXPECT_TRUE(Enabled(m, 7015));
              ASSERT_TRUE(UiSetText(UiFindControl(m, 7015), "Metoda nabycia"));
            }));
  const std::wstring xml = StoredXmlOf(element);
  for (const wchar_t* value : {L">Do zakończenia inwestycji<", L">Metoda nabycia<"})
    EXPECT_NE(xml.find(value), std::wstring::npos) << value;
  ExpectStatementValidates();
}

// "Data do opisowo" chosen for a limited duration: what is typed into its text (nothing, blanks, a description) is
// what is stored and what the part reopens with; left empty it is stored empty and reported at its field, as every
// value its switched-on record yields nothing for.
TEST_F(IntroPagesTest, TheDescriptiveEndOfALimitedDurationReopensAsTyped) {
  const LONG element = ElementOfPart(0);
  for (const std::string typed : {"", "   ", "Do zakończenia inwestycji"}) {
    SCOPED_TRACE("'" + typed + "'");
    driver_.tips.clear();
    EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
                FillPolicies(dlg, h);
                HWND d = ShowPage(dlg, h, 26238)->m_hWnd;
                ASSERT_TRUE(UiSetCheck(UiFindControl(d, 7010), true));
                ASSERT_TRUE(UiSetText(UiFindControl(d, 16639), "2020-01-01"));
                ASSERT_TRUE(UiClick(UiFindControl(d, 7030)));
                ASSERT_TRUE(UiSetText(UiFindControl(d, 7031), typed));
              }));
    const UiTip* tip = driver_.TipAt(7031);
    EXPECT_EQ(typed.empty() ? "Pole nie może być puste." : "", tip ? tip->text : "");
    // The limited duration holds its start and the description, no date to.
    const std::wstring xml = StoredXmlOf(element);
    const size_t from = xml.find(L"<tns:P_2>"), to = xml.find(L"</tns:P_2>");
    ASSERT_TRUE(from != std::wstring::npos && to != std::wstring::npos);
    std::wstring duration = xml.substr(from, to - from);
    // A blank the text begins with is written as its reference, so that no reader takes it for layout.
    for (size_t at; (at = duration.find(L"&#32;")) != std::wstring::npos;) duration.replace(at, 5, L" ");
    EXPECT_EQ(std::wstring::npos, duration.find(L"dtsf:DataDo>")) << _com_util::ToUtf8(duration);
    const std::wstring text = _com_util::FromUtf8(typed);
    EXPECT_TRUE(duration.find(L"<dtsf:DataDoOpis>" + text + L"</dtsf:DataDoOpis>") != std::wstring::npos ||
                (typed.empty() && duration.find(L"<dtsf:DataDoOpis/>") != std::wstring::npos))
        << _com_util::ToUtf8(duration);
    bool dateTo = true, descriptive = false;
    std::string shown = "?";
    View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
      HWND d = ShowPage(dlg, h, 26238)->m_hWnd;
      dateTo = IsChecked(d, 7029);
      descriptive = IsChecked(d, 7030);
      shown = UiText(UiFindControl(d, 7031));
    });
    EXPECT_FALSE(dateTo);
    EXPECT_TRUE(descriptive);
    EXPECT_EQ(typed, shown);
  }
}

TEST_F(IntroPagesTest, UserPositionsAreTypedIntoTheListAndStored) {
  const LONG element = ElementOfPart(0);
  EXPECT_EQ(S_OK, Edit(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
              FillPolicies(dlg, h);
              auto* page = static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252));
              ASSERT_NE(page, nullptr);
              HWND cnt = page->GetContainer().m_hWnd;
              CEsfBaseEditGrid& g = *page->GetGrid();
              ASSERT_TRUE(g.GetCanAppend());
              // Its vertical scroll bar shows only when the rows do not fit.
              EXPECT_EQ(g.GetScrollBarMode(1), gxnAutomatic);
              const ROWCOL append = g.GetAppendRow();
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, append, 1));
              ASSERT_TRUE(UiGridType(cnt, "Zdarzenia po dniu bilansowym"));
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, append, 2));
              ASSERT_TRUE(UiGridType(cnt, "Brak istotnych zdarzeń"));
              ASSERT_TRUE(UiGridSetCurrentCell(cnt, append + 1, 1));
            }));
  const std::wstring xml = StoredXmlOf(element);
  EXPECT_NE(xml.find(L">Zdarzenia po dniu bilansowym<"), std::wstring::npos) << xml;
  EXPECT_NE(xml.find(L">Brak istotnych zdarzeń<"), std::wstring::npos);
  ExpectStatementValidates();

  // Shown only: the list takes no new rows.
  bool canAppend = true;
  View(element, [&](CSprawozdanieFinElementDlg& dlg, HWND h) {
    canAppend = static_cast<CWprowadzeniePozUzytkownikaPage*>(ShowPage(dlg, h, 26252))->GetGrid()->GetCanAppend();
  });
  EXPECT_FALSE(canAppend);
}

}  // namespace
}  // namespace edit_test
