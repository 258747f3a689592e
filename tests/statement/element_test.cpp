// The statement element object and its parameter object.
#include <vector>

#include "platform/com/variant_util.h"
#include "statement/stored_xml.h"
#include "tests/statement/header_fixture.h"

namespace {

using stmt_test::StatementTest;

// A recordset that counts its references, standing for a host statement's figures.
_RecordsetPtr Figures() {
  _RecordsetPtr rs;
  EXPECT_EQ(S_OK, rs.CreateInstance(CLSID_AdoRecordset));
  // The recordset has no connection and no query behind it; it is built in memory. ADO lets fields
  // be appended only while it is closed, so this comes before Open.
  rs->GetFields()->Append(L"Kwota", adCurrency, -1, adFldUpdatable);
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  return rs;
}

// Release returns the count that is left, so the pair reads the count and leaves it unchanged.
// Tests compare it with a base taken earlier, never with a fixed number, because the holders at
// the start are counted too.
ULONG Refs(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class ElementTest : public StatementTest {
 protected:
  // Without the last two arguments the parameter has a NULL source id and no figures. The address
  // of the raw member p is passed because CreateInstance fills the pointer directly; the CComPtr
  // then owns that reference.
  CComPtr<ISprawozdanieFinElementParam> Param(LONG header, LONG typeIndex, _variant_t source = Null(),
                                              IDispatch* figures = nullptr) {
    CComPtr<ISprawozdanieFinElementParam> p;
    EXPECT_EQ(S_OK, CCoSprawozdanieFinElementParam::CreateInstance(&p.p));
    EXPECT_EQ(S_OK, p->put_IdNaglowka(header));
    EXPECT_EQ(S_OK, p->put_IdWersja(typeIndex));
    EXPECT_EQ(S_OK, p->put_IdZrodla(source));
    EXPECT_EQ(S_OK, p->put_Zrodlo(figures));
    return p;
  }
  // The item holds the only reference, and operator-> reaches the class behind it without adding
  // one. The static_cast is right only because MakeElement fills the item with a
  // CCoSprawozdanieFinElement; an item of another class must not be put here.
  struct ElementRef {
    CComPtr<IVktItem> item;
    CCoSprawozdanieFinElement* operator->() const { return static_cast<CCoSprawozdanieFinElement*>(item.p); }
  };
  ElementRef MakeElement() {
    ElementRef e;
    EXPECT_EQ(S_OK, CCoSprawozdanieFinElement::CreateInstance(&e.item.p));
    return e;
  }
  HRESULT NewElement(ElementRef& e, IUnknown* param) {
    // The variant only borrows the parameter: no AddRef is made, so it must not be cleared. When
    // the caller passes a temporary from Param, that object lives until the end of the calling
    // statement, and later reference counts show just what the element itself kept.
    VARIANT context;
    VariantInit(&context);
    context.vt = VT_UNKNOWN;
    context.punkVal = param;
    return e.item->New(Owner(), context);
  }
  // The address row points to the country, voivodeship and commune by the fixed ids 1, 6 and 3
  // that are inserted first. A second call in one test would insert the same ids again. No KRS
  // number is written for the company.
  void InsertCompany(const wchar_t* nip) {
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO sl_Panstwo (pa_Id, pa_Nazwa, pa_KodPanstwaUE) VALUES (1, 'Polska', 'PL')");
    esf::host::ExecuteSql(Plain(), L"INSERT INTO sl_Wojewodztwo (woj_Id, woj_Nazwa) VALUES (6, 'małopolskie')");
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO sl_Gmina (gm_Id, gm_Nazwa, gm_Powiat, gm_IdWojewodztwa) VALUES (3, 'Kraków', "
                          L"'Kraków', 6)");
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO adr__Ewid (adr_TypAdresu, adr_IdObiektu, adr_NIP, adr_NazwaPelna, adr_Ulica, "
                          L"adr_NrDomu, adr_Kod, adr_Miejscowosc, adr_Poczta, adr_IdPanstwo, adr_IdWojewodztwo, "
                          L"adr_IdGminy) VALUES (8, 1, ?, 'Przykładowa Spółka', 'Rynek Główny', '1', '31-042', "
                          L"'Kraków', 'Kraków', 1, 6, 3)",
                          {_variant_t(nip)});
  }
};

TEST_F(ElementTest, TheParameterObjectKeepsCopiesAndOneReference) {
  CComPtr<ISprawozdanieFinElementParam> p;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinElementParam::CreateInstance(&p.p));
  // The starting values differ from the defaults checked below, 0 for the header and -1 for the
  // type, so a getter that wrote nothing would be noticed.
  LONG header = -1, type = 0;
  VARIANT source;
  VariantInit(&source);
  EXPECT_EQ(S_OK, p->get_IdNaglowka(&header));
  EXPECT_EQ(S_OK, p->get_IdWersja(&type));
  EXPECT_EQ(S_OK, p->get_IdZrodla(&source));
  EXPECT_EQ(0, header);
  EXPECT_EQ(-1, type);
  EXPECT_EQ(VT_NULL, source.vt);
  // An address that is not null and is never used: only a getter that writes its result can turn
  // it into nullptr.
  IDispatch* got = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(S_OK, p->get_Zrodlo(&got));
  EXPECT_EQ(nullptr, got);

  _variant_t text(L"źródło");
  EXPECT_EQ(S_OK, p->put_IdZrodla(text));
  EXPECT_EQ(S_OK, p->get_IdZrodla(&source));
  EXPECT_EQ(VT_BSTR, source.vt);
  EXPECT_NE(text.bstrVal, source.bstrVal);  // a copy, not the caller's text
  VariantClear(&source);

  _RecordsetPtr figures = Figures();
  const ULONG base = Refs(figures);
  EXPECT_EQ(S_OK, p->put_Zrodlo(figures));
  EXPECT_EQ(S_OK, p->put_Zrodlo(figures));
  // Storing the same recordset twice must cost one reference, so the second put has to release
  // what the first one held.
  EXPECT_EQ(base + 1, Refs(figures));
  IDispatch* a = nullptr;
  IDispatch* b = nullptr;
  EXPECT_EQ(S_OK, p->get_Zrodlo(&a));
  EXPECT_EQ(S_OK, p->get_Zrodlo(&b));
  // One reference belongs to the parameter object and one to each of the two pointers handed out:
  // base + 3. Each caller of the getter releases its own.
  EXPECT_EQ(base + 3, Refs(figures));
  a->Release();
  b->Release();
  EXPECT_EQ(S_OK, p->put_Zrodlo(nullptr));
  EXPECT_EQ(base, Refs(figures));
  // The recordset is stored again after being cleared, so that the object still holds a reference
  // when it is destroyed in the next step.
  EXPECT_EQ(S_OK, p->put_Zrodlo(figures));
  p.Release();  // the object goes and lets go of the recordset
  EXPECT_EQ(base, Refs(figures));
}

TEST_F(ElementTest, ANewElementIsMadeFromItsParameter) {
  const LONG header = InsertHeader(L"Elementy");
  const LONG statement = 17;
  _RecordsetPtr figures = Figures();
  const ULONG base = Refs(figures);

  // A financial part keeps the host statement's figures as its source.
  {
    auto e = MakeElement();
    // Type index 32 fixes the part: the element gets sfe_Rodzaj 1 and sfe_IdWersja 32 from it,
    // while 17 goes to sfe_IdSprawozdania as the source id.
    ASSERT_EQ(S_OK, NewElement(e, Param(header, 32, _variant_t(statement), figures)));
    EXPECT_EQ(e->ElementType(), GetElementType(32));
    EXPECT_EQ(static_cast<_Recordset*>(figures), e->Source());
    LONG part = -1, version = -1, source = -1;
    (void)e->GetFieldLong(L"sfe_Rodzaj", &part);
    (void)e->GetFieldLong(L"sfe_IdWersja", &version);
    (void)e->GetFieldLong(L"sfe_IdSprawozdania", &source);
    EXPECT_EQ(1, part);
    EXPECT_EQ(32, version);
    EXPECT_EQ(statement, source);
    ASSERT_EQ(S_OK, e.item->Save());
    LONG id = 0;
    ASSERT_EQ(S_OK, e->GetFieldLong(L"sfe_Id", &id));
    EXPECT_EQ(1, CountWhere(L"es_SprawozdanieFinElement", L"sfe_IdNaglowka", header));

    // Loaded again, the element knows its type.
    auto loaded = MakeElement();
    // The type is found again from the stored row, but the figures are not: the source belongs to
    // the object that was made with it, and a loaded element starts with none.
    ASSERT_EQ(S_OK, loaded.item->Load(Owner(), esf_test::V(id)));
    EXPECT_EQ(GetElementType(32), loaded->ElementType());
    EXPECT_EQ(nullptr, loaded->Source());
  }
  // Both elements have gone with the block above, so the reference the first one held on the
  // figures must have gone too.
  EXPECT_EQ(base, Refs(figures));

  // The additional information starts empty whatever it was given.
  auto info = MakeElement();
  // The same figures are passed as for type 32, yet the element takes no reference on them; the
  // count stays at the base.
  ASSERT_EQ(S_OK, NewElement(info, Param(header, 38, Null(), figures)));
  EXPECT_EQ(nullptr, info->Source());
  EXPECT_EQ(base, Refs(figures));
}

TEST_F(ElementTest, WrongContextsAreRefused) {
  const LONG header = InsertHeader(L"Konteksty");
  auto e = MakeElement();
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = header;
  // The number is the id of a real header, but New wants a parameter object and does not read a
  // bare id.
  EXPECT_EQ(E_INVALIDARG, e.item->New(Owner(), number));
  // An object that is no parameter.
  EXPECT_EQ(E_INVALIDARG, NewElement(e, Figures()));
  // A parameter left as it was made: the header id is written, the type is unknown.
  CComPtr<ISprawozdanieFinElementParam> blank;
  ASSERT_EQ(S_OK, CCoSprawozdanieFinElementParam::CreateInstance(&blank.p));
  // The blank parameter has header id 0 and type -1. New writes the header id before it looks the
  // type up, so the failed call leaves 0 in sfe_IdNaglowka and no element type. An element whose
  // New failed is therefore partly filled.
  EXPECT_EQ(E_INVALIDARG, NewElement(e, blank));
  LONG written = -1;
  EXPECT_EQ(S_OK, e->GetFieldLong(L"sfe_IdNaglowka", &written));
  EXPECT_EQ(0, written);
  EXPECT_EQ(nullptr, e->ElementType());
  // The dialog needs a type.
  EXPECT_THROW(e->ShowDialog(nullptr), _com_error);
}

TEST_F(ElementTest, TheIntroductionTakesTheCompanyData) {
  // The number is stored with spaces and dashes on purpose. The introduction must give the ten
  // digits alone, 5261040828.
  InsertCompany(L" 526-104-08 28 ");
  // The filing place decides which identifier is given. By NIP, the KRS is NULL; by KRS, it is an
  // empty text, as the company has none. The versions differ in the NIP when filing by KRS:
  // version 1 gives NULL, version 2 still gives the number.
  struct Case {
    const char* name;
    LONG version;
    LONG place;  // 1 NIP, 0 KRS
    std::wstring nip;
    std::wstring krs;
  } cases[] = {
      {"1-0E by NIP", 1, 1, L"5261040828", L"<null>"},
      {"1-0E by KRS", 1, 0, L"<null>", L""},
      {"1-2 by NIP", 2, 1, L"5261040828", L"<null>"},
      {"1-2 by KRS", 2, 0, L"5261040828", L""},
  };
  auto text = [](const _variant_t& v) {
    return v.vt == VT_NULL ? std::wstring(L"<null>") : std::wstring(v.bstrVal, SysStringLen(v.bstrVal));
  };
  int n = 0;
  for (const Case& c : cases) {
    const LONG header = InsertHeader(L"Firma " + std::to_wstring(n++), 1, c.version);
    esf::host::ExecuteSql(Plain(), L"UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = ? WHERE sfn_Id = ?",
                          {_variant_t(c.place), _variant_t(header)});
    auto e = MakeElement();
    // Given figures or not, the introduction reads the company.
    ASSERT_EQ(S_OK, NewElement(e, Param(header, c.version == 1 ? 0 : 31, Null(), Figures()))) << c.name;
    // A borrowed pointer: the recordset belongs to the element, so it is used only while e lives,
    // within this round of the loop.
    _Recordset* company = e->Source();
    ASSERT_NE(nullptr, company) << c.name;
    ASSERT_FALSE(company->GetadoEOF()) << c.name;
    EXPECT_EQ(c.nip, text(company->GetCollect(_variant_t(L"adr_NIP")))) << c.name;
    EXPECT_EQ(c.krs, text(company->GetCollect(_variant_t(L"Krs")))) << c.name;
    EXPECT_EQ(L"Przykładowa Spółka", text(company->GetCollect(_variant_t(L"adr_NazwaPelna"))));
    EXPECT_EQ(L"małopolskie", text(company->GetCollect(_variant_t(L"woj_Nazwa"))));
    EXPECT_EQ(L"Kraków", text(company->GetCollect(_variant_t(L"gm_Powiat"))));
    EXPECT_EQ(VT_DATE, company->GetCollect(_variant_t(L"sfn_OkresDo")).vt);
    EXPECT_EQ(16, company->GetFields()->GetCount());
  }
}

TEST_F(ElementTest, EditAndDeleteGuards) {
  // The lock date itself is still locked: a period ending on 2020-12-31 is refused below, while
  // one ending on 2021-12-31 is open.
  SetLockDate(_variant_t(EsfDate(2020, 12, 31), VT_DATE));
  // The two guards refuse in different ways. CanEdit answers S_FALSE and leaves the reason in the
  // info text; CanDelete answers an error code that tells approval and a locked period apart. The
  // approved case has an open period, so approval alone is enough to refuse.
  struct Case {
    const char* name;
    DATE periodEnd;
    bool approved;
    HRESULT canEdit;
    std::string info;
    HRESULT canDelete;
  } cases[] = {
      {"open", EsfDate(2021, 12, 31), false, S_OK, "", S_OK},
      {"approved", EsfDate(2021, 12, 31), true, S_FALSE, "Dokument jest zatwierdzony, nie można go edytować.",
       ESF_E_ELEMENT_APPROVED},
      {"locked", EsfDate(2020, 12, 31), false, S_FALSE, "Dokument jest z okresu zablokowanego, nie można go edytować.",
       ESF_E_PERIOD_LOCKED},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The header's own approval is not looked at.
    const LONG header = InsertHeader(L"Straż " + std::to_wstring(n++), 1, 2, c.periodEnd, !c.approved);
    const LONG id = InsertElement(header, 32, 1, c.approved);
    auto e = MakeElement();
    ASSERT_EQ(S_OK, e.item->Load(Owner(), esf_test::V(id)));
    EXPECT_EQ(c.canEdit, e.item->CanEdit()) << c.name;
    EXPECT_EQ(c.info, e->GetInfoText()) << c.name;
    if (!c.info.empty()) {
      EXPECT_EQ("Ostrzeżenie", e->GetInfoTitle()) << c.name;
    }
    EXPECT_EQ(c.canDelete, e.item->CanDelete()) << c.name;
  }

  // An element whose header is gone.
  const LONG orphan = InsertElement(9999, 32, 1);
  auto e = MakeElement();
  ASSERT_EQ(S_OK, e.item->Load(Owner(), esf_test::V(orphan)));
  EXPECT_EQ(E_FAIL, e.item->CanEdit());
  EXPECT_EQ(E_FAIL, e.item->CanDelete());

  // Approval is the list's decision; the element only writes it.
  auto h = MakeElement();
  ASSERT_EQ(S_OK, h.item->Load(Owner(), esf_test::V(orphan)));
  // The element is the orphan again, for which both guards fail. The setter accepts the flag all
  // the same, so a caller that must respect the guards has to ask them itself.
  EXPECT_EQ(S_OK, static_cast<ISprawozdanieFinElement*>(h.operator->())->put_StatusZatwierdzenia(VARIANT_TRUE));
  VARIANT_BOOL approved = VARIANT_FALSE;
  EXPECT_EQ(S_OK, static_cast<ISprawozdanieFinElement*>(h.operator->())->get_StatusZatwierdzenia(&approved));
  EXPECT_EQ(VARIANT_TRUE, approved);

  // An element of a type the list does not hold cannot be loaded.
  auto bad = MakeElement();
  EXPECT_TRUE(FAILED(bad.item->Load(Owner(), esf_test::V(InsertElement(9999, 99, 1)))));
}

// An element read for its approval alone holds no part, and stores its flag without touching the part;
// one whose rows the change log records is read whole, for the log to hold its part as before.
TEST_F(ElementTest, AnElementReadForItsApprovalLeavesItsXmlUnreadUnlessItIsLogged) {
  std::vector<BYTE> bytes;
  // 70000 pairs make 140000 bytes. In hex the text starts with 4142, which is what the query on
  // the change log at the end looks for.
  for (int i = 0; i < 70000; ++i) bytes.insert(bytes.end(), {'A', 'B'});
  _variant_t part;
  ASSERT_EQ(S_OK, MakeByteArrayVariant(bytes.data(), bytes.size(), &part));
  for (const bool logged : {false, true}) {
    SCOPED_TRACE(logged);
    // A statement each: a statement holds one part of a kind.
    const LONG id = InsertElement(InsertHeader(logged ? L"Zatwierdzany z dziennikiem" : L"Zatwierdzany"), 32, 1);
    ASSERT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, id, part));
    if (logged)
      Plain()->Execute(L"INSERT INTO pel_SzpiegParametr (pelspt_Typ, pelspt_TypEx, pelspt_Stan) VALUES (448, 0, 2)");
    auto e = MakeElement();
    if (logged) {
      EXPECT_EQ(S_OK, e->SetLogType(448));
    }
    // The log type and this call must come before Load, since Load decides which columns are read.
    // Made later, they could not change the recordset checked below.
    e->LeaveXmlUnread(host_.get());
    ASSERT_EQ(S_OK, e.item->Load(Owner(), esf_test::V(id)));
    FieldPtr field;
    // Looking the field up succeeds only if the column was read at all, so success is expected in
    // the logged round and failure in the other.
    EXPECT_EQ(logged, SUCCEEDED(e->GetRecordset(0)->GetFields()->get_Item(_variant_t(L"sfe_XML"), &field)));
    ASSERT_EQ(S_OK, e.item->BeginEdit());
    ASSERT_EQ(S_OK, e->put_StatusZatwierdzenia(VARIANT_TRUE));
    ASSERT_EQ(S_OK, e.item->Save());
    ASSERT_EQ(S_OK, e.item->EndEdit());
    EXPECT_EQ(1, esf::host::VariantToLong(esf::host::QueryValue(
                     Plain(), L"SELECT sfe_Zatwierdzony <> 0 FROM es_SprawozdanieFinElement WHERE sfe_Id = ?",
                     {_variant_t(id)})));
    bool same = false;
    // The part is compared in the database, not in the object, as the unlogged element never held
    // it. A save that wrote the missing column as empty would show here.
    EXPECT_EQ(S_OK, AdoPiecesEqual(Plain(), kStoredPartPieces, id, part, &same));
    EXPECT_TRUE(same);
  }
  // The count runs over both rounds and must be 1: the logged save recorded the part's bytes in
  // hex, and the unlogged one recorded none.
  EXPECT_EQ(1, esf::host::VariantToLong(esf::host::QueryValue(
                   Plain(),
                   L"SELECT COUNT(*) FROM pel_Szpieg WHERE instr(CAST(pels_ObiektXml AS TEXT), '<sfe_XML>4142')", {})));
}

TEST_F(ElementTest, ALockDateThatCannotBeReadIsAFailureNotALockedPeriod) {
  // Neither approved nor in an old period, so nothing but the reading of the lock date can stop
  // the edit.
  const LONG id = InsertElement(InsertHeader(L"Bez blokady", 1, 2, EsfDate(2021, 12, 31), false), 32, 1);
  auto e = MakeElement();
  ASSERT_EQ(S_OK, e.item->Load(Owner(), esf_test::V(id)));
  host_->offerFiscalYear = false;
  EXPECT_EQ(E_FAIL, e.item->CanEdit());
  host_->offerFiscalYear = true;
  Plain()->Execute(L"DROP TABLE bl_Blokada");
  // S_FALSE, the answer for a locked period, counts as success to FAILED, so this check tells a
  // failed read from a lock. The empty info text confirms that no lock message was prepared.
  const HRESULT unread = e.item->CanEdit();
  EXPECT_TRUE(FAILED(unread)) << std::hex << unread;
  EXPECT_EQ("", e->GetInfoText());
}

}  // namespace
