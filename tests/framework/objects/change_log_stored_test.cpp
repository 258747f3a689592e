// The change log's entries of an edit and of a delete record the object's rows as the database held
// them: the host's data factory keeps them in the object's aux recordsets when it reads and writes.
#include <string>
#include <vector>

#include "interfaces/stored_parts.h"
#include "platform/com/variant_util.h"
#include "tests/framework/objects/lifecycle_fixture.h"

namespace {

using esf_test::Ref;
using lifecycle_test::LifecycleFixture;
using lifecycle_test::LifecycleObject;

class StoredSnapshot : public LifecycleFixture {
 protected:
  void SetUp() override {
    LifecycleFixture::SetUp();
    Plain()->Execute(L"INSERT INTO pel_SzpiegParametr (pelspt_Typ, pelspt_TypEx, pelspt_Stan) VALUES (447, 0, 2)");
  }
  // A stored header with elements of the given kinds; its id.
  LONG StoreWithElements(const std::wstring& name, const std::vector<int>& kinds) {
    const LONG id = StoreHeader(name);
    for (int kind : kinds)
      Plain()->Execute((L"INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_Rodzaj) VALUES (" +
                        std::to_wstring(id) + L", " + std::to_wstring(kind) + L")")
                           .c_str());
    return id;
  }
  // A header-shaped object of the logged type (one reference, for a Ref).
  static LifecycleObject* Logged() {
    LifecycleObject* o = new LifecycleObject();
    EXPECT_EQ(S_OK, o->SetLogType(447));
    return o;
  }
  // The snapshots of the entries of an operation, oldest first.
  std::vector<std::wstring> Entries(LONG operation) {
    std::vector<std::wstring> texts;
    _RecordsetPtr rs =
        Plain()->Execute((L"SELECT CAST(pels_ObiektXml AS TEXT) FROM pel_Szpieg WHERE pels_TypOperacji = " +
                          std::to_wstring(operation) + L" ORDER BY pels_Id")
                             .c_str());
    for (; !rs->GetadoEOF(); rs->MoveNext())
      texts.emplace_back(static_cast<const wchar_t*>(_bstr_t(rs->GetCollect(_variant_t(0L)))));
    return texts;
  }
  static bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }
  static std::wstring AuxName(LifecycleObject* o) {
    IDispatch* dispatch = nullptr;
    if (FAILED(o->GetAuxRecordset(0, &dispatch)) || !dispatch) return L"<none>";
    _RecordsetPtr rs(dispatch);
    dispatch->Release();
    return static_cast<const wchar_t*>(_bstr_t(rs->GetCollect(_variant_t(L"sfn_Nazwa"))));
  }
};

TEST_F(StoredSnapshot, AnEditIsLoggedWithTheRowsItReplaced) {
  const LONG id = StoreWithElements(L"Stare", {1, 2});
  Ref<LifecycleObject> o(Logged());
  ASSERT_EQ(S_OK, o->Load(Owner(), _variant_t(id)));
  ASSERT_EQ(S_OK, o->BeginEdit());
  o->Put(L"sfn_Nazwa", _variant_t(L"Nowe"));
  EXPECT_EQ(L"Stare", AuxName(o));  // the stored copy is not the rows being edited
  _RecordsetPtr elements = o->Set(1);
  elements->MoveFirst();
  elements->PutCollect(_variant_t(L"sfe_Rodzaj"), _variant_t(7L));
  elements->MoveNext();
  ASSERT_EQ(S_OK, o->DeleteRow(1, elements->GetCollect(_variant_t(L"sfe_Id"))));
  ASSERT_EQ(S_OK, o->Save());

  std::vector<std::wstring> edits = Entries(1);
  ASSERT_EQ(1u, edits.size());
  EXPECT_TRUE(Has(edits[0], L"<sfn_Nazwa>Stare</sfn_Nazwa>")) << edits[0];
  EXPECT_FALSE(Has(edits[0], L"Nowe"));
  EXPECT_TRUE(Has(edits[0], L"<sfe_Rodzaj>1</sfe_Rodzaj>"));
  EXPECT_TRUE(Has(edits[0], L"<sfe_Rodzaj>2</sfe_Rodzaj>"));  // the row the edit deleted
  EXPECT_FALSE(Has(edits[0], L"<sfe_Rodzaj>7</sfe_Rodzaj>"));

  // Saved again without reading: the second entry holds what the first save stored.
  o->Put(L"sfn_Nazwa", _variant_t(L"Trzecie"));
  ASSERT_EQ(S_OK, o->Save());
  ASSERT_EQ(S_OK, o->EndEdit());
  edits = Entries(1);
  ASSERT_EQ(2u, edits.size());
  EXPECT_TRUE(Has(edits[1], L"<sfn_Nazwa>Nowe</sfn_Nazwa>")) << edits[1];
  EXPECT_TRUE(Has(edits[1], L"<sfe_Rodzaj>7</sfe_Rodzaj>"));
  EXPECT_FALSE(Has(edits[1], L"<sfe_Rodzaj>2</sfe_Rodzaj>"));
  EXPECT_FALSE(Has(edits[1], L"Trzecie"));
  EXPECT_EQ(std::wstring(L"Trzecie"), std::wstring(static_cast<const wchar_t*>(_bstr_t(o->Field(L"sfn_Nazwa")))));
}

// The rows an edit replaces hold a large value: the entry records the value the table held when the
// edit was stored, whether another writer stored it again after the object read it or not.
TEST_F(StoredSnapshot, AnEditOfRowsWithALargeValueIsLoggedWithWhatTheTableHeld) {
  const auto fill = [this](const char* pair) {
    std::vector<BYTE> bytes;
    for (int i = 0; i < 70000; ++i) bytes.insert(bytes.end(), {BYTE(pair[0]), BYTE(pair[1])});
    _variant_t value;
    (void)MakeByteArrayVariant(bytes.data(), bytes.size(), &value);
    _RecordsetPtr rows = Plain()->Execute(L"SELECT sfe_Id FROM es_SprawozdanieFinElement", nullptr, adCmdText);
    for (; !rows->GetadoEOF(); rows->MoveNext())
      EXPECT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, LONG(rows->GetCollect(_variant_t(0L))), value));
  };
  for (const bool storedAgain : {false, true}) {
    SCOPED_TRACE(storedAgain);
    Plain()->Execute(L"DELETE FROM pel_Szpieg");
    const LONG id = StoreWithElements(L"Duże", {1});
    fill("AB");
    Ref<LifecycleObject> o(Logged());
    ASSERT_EQ(S_OK, o->Load(Owner(), _variant_t(id)));
    ASSERT_EQ(S_OK, o->BeginEdit());
    _RecordsetPtr elements = o->Set(1);
    if (storedAgain) fill("CD");
    o->Put(L"sfn_Nazwa", _variant_t(L"Zmienione"));
    ASSERT_EQ(S_OK, o->Save());
    ASSERT_EQ(S_OK, o->EndEdit());
    const std::vector<std::wstring> edits = Entries(1);
    ASSERT_EQ(1u, edits.size());
    EXPECT_TRUE(Has(edits[0], storedAgain ? L"<sfe_XML>4344" : L"<sfe_XML>4142")) << edits[0].substr(0, 600);
    EXPECT_FALSE(Has(edits[0], storedAgain ? L"4142" : L"4344"));
  }
}

TEST_F(StoredSnapshot, ADeleteIsLoggedWithTheStoredRows) {
  // Deleted by id without being read first (as from a list).
  const LONG id = StoreWithElements(L"Usuwany", {3});
  Ref<LifecycleObject> byId(Logged());
  ASSERT_EQ(S_OK, byId->Delete(Owner(), _variant_t(id)));
  std::vector<std::wstring> deletes = Entries(2);
  ASSERT_EQ(1u, deletes.size());
  EXPECT_TRUE(Has(deletes[0], L"<sfn_Nazwa>Usuwany</sfn_Nazwa>")) << deletes[0];
  EXPECT_TRUE(Has(deletes[0], L"<sfe_Rodzaj>3</sfe_Rodzaj>"));

  // Deleted right after it was first stored.
  Ref<LifecycleObject> fresh(Logged());
  ASSERT_EQ(S_OK, fresh->New(Owner(), _variant_t()));
  fresh->Put(L"sfn_Nazwa", _variant_t(L"Nowy"));
  ASSERT_EQ(S_OK, fresh->Save());
  ASSERT_EQ(S_OK, fresh->Delete(Owner(), fresh->Id()));
  deletes = Entries(2);
  ASSERT_EQ(2u, deletes.size());
  EXPECT_TRUE(Has(deletes[1], L"<sfn_Nazwa>Nowy</sfn_Nazwa>")) << deletes[1];
  EXPECT_TRUE(Has(deletes[1], L"<sfn_MiejsceSkladania>1</sfn_MiejsceSkladania>"));  // the table's default
  EXPECT_EQ(0, Headers());
}

}  // namespace
