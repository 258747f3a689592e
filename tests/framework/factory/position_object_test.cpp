// The automation object of a position of a subtype grid: what it reads of its subtype and row, the values
// it writes and announces, and a controller that calls it by name.
#include <gtest/gtest.h>

#include "framework/factory/factory_grid_dlg.h"
#include "framework/factory/zqa_position.h"
#include "host/automation/automation_typelib.h"
#include "tests/dispatch_call.h"
#include "tests/framework/factory/fo_fixture.h"
#include "tests/framework/factory/subtype_grid_fixture.h"

namespace fo_test {
namespace {

// The automation object of a position, over the first position of the fixture.
class PositionObject : public SubtypeGrids {
 protected:
  PositionObject() : owner(&log) {
    subtype.Code = L"POZ";
    subtype.Title = L"Pozycje zamówienia";
    subtype.KeyColumn = L"id";
    position().data.owner = &owner;
    object = CZQAObiektDefiniowalnyPozycjaPreview::Create(static_cast<IVktItem*>(&position()), field.get());
    log.clear();
  }
  FakePosition& position() { return *positions.items[0]; }
  CZQAObiektDefiniowalnyPozycja& impl() { return *static_cast<CZQAObiektDefiniowalnyPozycja*>(object.p); }
  _variant_t Value(const wchar_t* name) {
    _variant_t out;
    EXPECT_EQ(object->GetValue(_variant_t(name), &out), S_OK);
    return out;
  }

  PositionData owner;
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> object;
};

TEST_F(PositionObject, ReadsTheSubtypeAndTheRowId) {
  LONG id = 0;
  EXPECT_EQ(object->get_SubtypeId(&id), S_OK);
  EXPECT_EQ(id, 9);
  CComBSTR code, title;
  EXPECT_EQ(object->get_SubtypeCode(&code), S_OK);
  EXPECT_EQ(object->get_SubtypeTitle(&title), S_OK);
  EXPECT_EQ(std::wstring(code), L"POZ");
  EXPECT_EQ(std::wstring(title), L"Pozycje zamówienia");
  EXPECT_EQ(object->get_RowId(&id), S_OK);
  EXPECT_EQ(id, 1);
  // A key that is not a 32-bit integer gives 0.
  _variant_t null;
  null.vt = VT_NULL;
  position().GetRecordset(0)->PutCollect(_variant_t(L"id"), null);
  EXPECT_EQ(object->get_RowId(&id), S_OK);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(object->Reserved23(), S_FALSE);
  CComPtr<ZQE::IObject> base;
  EXPECT_EQ(object->QueryInterface(__uuidof(ZQE::IObject), reinterpret_cast<void**>(&base)), S_OK);
}

TEST_F(PositionObject, FieldsAreFoundByTheirExactName) {
  EXPECT_EQ(std::wstring(_bstr_t(Value(L"Opis"))), L"pierwsza");
  _variant_t out;
  EXPECT_EQ(object->GetValue(_variant_t(L"opis"), &out), HRESULT(0x80041771));
  EXPECT_EQ(object->SetValue(_variant_t(L"OPIS"), _variant_t(L"x")), HRESULT(0x80041771));
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"pierwsza");
}

TEST_F(PositionObject, AWrittenValueIsBroadcastAndRequeriesTheGrid) {
  struct Case {
    const char* name;
    bool changeMode;
    Log expected;
  } cases[] = {
      {"plain", false, {"changed Kwota <- Opis", "begin change", "object changed Opis", "requery Pozycje"}},
      {"in change mode",
       true,
       {"change mode 0", "changed Kwota <- Opis", "begin change", "object changed Opis", "requery Pozycje",
        "change mode 1"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    impl().m_bChangeMode = c.changeMode;
    EXPECT_EQ(object->SetValue(_variant_t(L"Opis"), _variant_t(L"zmieniona")), S_OK);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(Opis(position().GetRecordset(0)), L"zmieniona");
  }
}

TEST_F(PositionObject, AValueOfAPositionWithoutOwnerStaysUnannounced) {
  position().data.owner = nullptr;
  EXPECT_EQ(object->SetValue(_variant_t(L"Opis"), _variant_t(L"sama")), E_FAIL);
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"sama");
  EXPECT_TRUE(log.empty());
}

// A script's value is read as the position's window reads a typed one, by the column's type: what it takes is
// stored as it is, what it refuses leaves the position as it was and says why, as the window would.
TEST_F(PositionObject, AScriptsValueIsReadAsTheWindowReadsATypedOne) {
  AddField(subtype, *subtype.TabPages[0], &log, FO_DATE, L"Data", L"data");
  FakePosition dated(&log, 1, L"pierwsza", false, true);
  dated.data.owner = &owner;
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> script =
      CZQAObiektDefiniowalnyPozycjaPreview::Create(static_cast<IVktItem*>(&dated), field.get());
  const auto amount = [](long long tenThousandths) {
    CY cy{};
    cy.int64 = tenThousandths;
    return _variant_t(cy);
  };
  _variant_t null;
  null.vt = VT_NULL;
  const _variant_t refused;
  const struct {
    const wchar_t* field;
    const wchar_t* column;
    _variant_t given;
    _variant_t stored;  // VT_EMPTY: refused, with the reason
    const char* why;
  } cases[] = {
      {L"Kwota", L"kwota", _variant_t(L"1 200,50"), amount(12005000), ""},
      {L"Kwota", L"kwota", _variant_t(1200.5), amount(12005000), ""},
      {L"Kwota", L"kwota", _variant_t(0.1 + 0.2), amount(3000), ""},
      {L"Kwota", L"kwota", null, null, ""},
      {L"Kwota", L"kwota", _variant_t(0.00001), refused, "Kwota: Kwota może mieć najwyżej 4 miejsca po przecinku."},
      {L"Kwota", L"kwota", _variant_t(L"abc"), refused, "Kwota: Wpisz kwotę"},
      {L"Kwota", L"kwota", _variant_t(1e20), refused, "Kwota: Kwota może mieć najwyżej 15 cyfr"},
      {L"Data", L"data", _variant_t(1.5), refused, "Data: Niepoprawna data."},
      {L"Data", L"data", _variant_t(L"2025-02-30"), refused, "Data: Nie ma takiego dnia: 2025-02-30."},
      {L"Opis", L"opis", _variant_t(std::wstring(41, L'x').c_str()), refused,
       "Opis: Tekst może mieć najwyżej 40 znaków, a ma 41."},
      {L"Opis", L"opis", _variant_t(L" z odstępem "), _variant_t(L" z odstępem "), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(_com_util::ToUtf8(c.field) + " " + c.why);
    const _variant_t before = dated.GetRecordset(0)->GetCollect(_variant_t(c.column));
    const HRESULT hr = script->SetValue(_variant_t(c.field), c.given);
    const _variant_t after = dated.GetRecordset(0)->GetCollect(_variant_t(c.column));
    if (c.stored.vt == VT_EMPTY) {
      EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
      EXPECT_TRUE(after == before);
      CGetErrorInfo info(hr, script, __uuidof(ZQA::ObiektDefiniowalnyPozycja));
      EXPECT_EQ(info.Description().str().rfind(c.why, 0), 0u) << info.Description().str();
    } else {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(after == c.stored);
    }
  }
}

// A controller that knows only IDispatch reads and writes the position by name.
TEST_F(PositionObject, AControllerCallsItByName) {
  using esf_test::CallByName;
  const WORD get = DISPATCH_PROPERTYGET, call = DISPATCH_METHOD;
  RegistryUseMemory();
  ASSERT_EQ(esf::host::RegisterAutomationTypeLib(), S_OK);
  CComQIPtr<IDispatch> dispatch(object.p);
  ASSERT_TRUE(dispatch);

  EXPECT_EQ(CallByName(dispatch, L"SubtypeId", get).value.lVal, 9);
  EXPECT_EQ(std::wstring(CallByName(dispatch, L"subtypecode", get).value.bstrVal), L"POZ");
  EXPECT_EQ(CallByName(dispatch, L"RowId", get).value.lVal, 1);
  auto opis = CallByName(dispatch, L"GetValue", call, {_variant_t(L"Opis")});
  ASSERT_EQ(opis.value.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(opis.value.bstrVal), L"pierwsza");
  impl().m_bChangeMode = false;
  EXPECT_EQ(CallByName(dispatch, L"SetValue", call, {_variant_t(L"Opis"), _variant_t(L"zmieniona")}).hr, S_OK);
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"zmieniona");
  EXPECT_EQ(log, (Log{"changed Kwota <- Opis", "begin change", "object changed Opis", "requery Pozycje"}));

  // A field name in another case is the object's own refusal; a missing value is the caller's fault.
  auto unknown = CallByName(dispatch, L"SetValue", call, {_variant_t(L"OPIS"), _variant_t(L"x")});
  EXPECT_EQ(unknown.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(unknown.scode, HRESULT(0x80041771));
  EXPECT_EQ(CallByName(dispatch, L"SetValue", call, {_variant_t(L"Opis")}).hr, DISP_E_BADPARAMCOUNT);
  auto wrongType = CallByName(dispatch, L"RowProperty", get, {_variant_t(L"pierwsza")});
  EXPECT_EQ(wrongType.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(wrongType.argErr, 0u);
  EXPECT_EQ(Opis(position().GetRecordset(0)), L"zmieniona");
  // The indexed property reaches the position in both directions (it has no row context here).
  EXPECT_EQ(CallByName(dispatch, L"RowProperty", get, {_variant_t(1L)}).scode, E_POINTER);
  EXPECT_EQ(CallByName(dispatch, L"RowProperty", DISPATCH_PROPERTYPUT, {_variant_t(1L), _variant_t(L"x")}).scode,
            E_POINTER);
  RegistryUseMemory();
}

TEST_F(PositionObject, WithoutARowTheRowCallsAnswerFalse) {
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> bare = CZQAObiektDefiniowalnyPozycjaPreview::Create(nullptr, field.get());
  _variant_t value;
  EXPECT_EQ(bare->get_RowProperty(1, &value), S_FALSE);
  EXPECT_EQ(bare->put_RowProperty(1, value), S_FALSE);
  EXPECT_EQ(bare->Edit(), S_FALSE);
  // A position without the row context cannot forward them.
  EXPECT_EQ(object->get_RowProperty(1, &value), E_POINTER);
  LONG parent = 0;
  EXPECT_EQ(object->get_ParentId(&parent), E_POINTER);
}

}  // namespace
}  // namespace fo_test
