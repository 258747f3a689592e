// The host's data factory under a business object: new records with temporary ids stored with real
// ids and linked detail rows, loads, edits, deletes, and a failed save that leaves nothing behind.
#include <sqlite3.h>

#include <chrono>
#include <cwchar>

#include "interfaces/stored_parts.h"
#include "platform/com/variant_util.h"
#include "tests/com_fake.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::Ref;
using esf_test::TestObject;
using esf_test::V;

class DataFactory : public HostDbFixture {
 protected:
  // A new header with the given name and element rows, in memory.
  TestObject* NewHeader(const wchar_t* name, int elements) {
    auto* object = new TestObject();
    EXPECT_EQ(S_OK, object->New(factory_, _variant_t()));
    object->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(name));
    for (int i = 0; i < elements; ++i) {
      EXPECT_EQ(S_OK, object->AddDetailRow(1));
      object->Set(1)->PutCollect(_variant_t(L"sfe_Rodzaj"), V(i));
    }
    return object;
  }
  // A header stored with its element rows, read again and being edited (one reference, for a Ref).
  TestObject* StoredForEdit(const wchar_t* name, int elements) {
    LONG id = 0;
    {
      Ref<TestObject> header(NewHeader(name, elements));
      EXPECT_EQ(S_OK, header->Save());
      id = Id(header);
    }
    auto* object = new TestObject();
    EXPECT_EQ(S_OK, object->Load(factory_, V(id)));
    EXPECT_EQ(S_OK, object->BeginEdit());
    return object;
  }
  HRESULT SaveInTransaction(TestObject* object) { return object->Save(); }
  LONG Id(TestObject* object) {
    _variant_t id;
    EXPECT_EQ(S_OK, object->GetId(&id));
    return id.vt == VT_I4 ? id.lVal : -9999;
  }
  // The size and last byte of the one element's part, read from its pieces.
  std::wstring StoredPart() {
    _variant_t value;
    EXPECT_EQ(S_OK, AdoReadPieces(Plain(), kStoredPartPieces,
                                  LONG(Scalar(L"SELECT sfe_Id FROM es_SprawozdanieFinElement")), &value));
    const BYTE* data = nullptr;
    size_t size = 0;
    if (FAILED(ReadByteArrayVariant(&value, &data, &size)) || size == 0) return L"none";
    wchar_t last[8];
    std::swprintf(last, 8, L"%02X", unsigned(data[size - 1]));
    return std::to_wstring(size) + L" " + last;
  }
};

TEST_F(DataFactory, NewRecordGetsStoredIdsAndItsDetailRowsPointToIt) {
  Ref<TestObject> header(NewHeader(L"Roczne", 2));
  // Temporary ids: -1 for the header row, then -2 and -3; the detail rows carry the header's.
  _RecordsetPtr elements = header->Set(1);
  elements->MoveFirst();
  EXPECT_EQ(-2, static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_Id"))));
  EXPECT_EQ(-1, static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_IdNaglowka"))));

  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(VKT_EDIT_EXISTING, header->State());
  const LONG id = Id(header);
  EXPECT_GT(id, 0);
  EXPECT_EQ(std::wstring(L"Roczne"),
            std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek"))));
  EXPECT_EQ(id, static_cast<LONG>(Scalar(L"SELECT sfn_Id FROM es_SprawozdanieFinNaglowek")));
  EXPECT_EQ(2, static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = " +
                                        std::to_wstring(id))));
  // Memory now carries the stored keys, and unset columns the table's defaults.
  EXPECT_EQ(id, static_cast<LONG>(header->Set(0)->GetCollect(_variant_t(L"sfn_Id"))));
  EXPECT_EQ(0, static_cast<LONG>(header->Set(0)->GetCollect(_variant_t(L"sfn_WybraneRodzaje"))));
  for (elements->MoveFirst(); !elements->GetadoEOF(); elements->MoveNext()) {
    EXPECT_GT(static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_Id"))), 0);
    EXPECT_EQ(id, static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_IdNaglowka"))));
  }
  // Nothing was left locked.
  EXPECT_EQ(0, Count(L"pel_blokada"));
}

TEST_F(DataFactory, LoadEditAndSaveWritesChangesAddsAndDeletesDetailRows) {
  Ref<TestObject> header(StoredForEdit(L"Pierwsza", 3));
  const LONG id = Id(header);
  EXPECT_EQ(1, Count(L"pel_blokada"));
  header->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(L"Druga"));
  _RecordsetPtr elements = header->Set(1);
  ASSERT_EQ(3, elements->GetRecordCount());
  elements->MoveFirst();
  const LONG firstElement = static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_Id")));
  ASSERT_EQ(S_OK, header->DeleteRow(1, V(firstElement)));
  ASSERT_EQ(S_OK, header->AddDetailRow(1));
  header->Set(1)->PutCollect(_variant_t(L"sfe_Rodzaj"), V(5));
  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(VKT_EDIT_EDITING, header->State());
  ASSERT_EQ(S_OK, header->EndEdit());
  EXPECT_EQ(0, Count(L"pel_blokada"));

  EXPECT_EQ(std::wstring(L"Druga"),
            std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek"))));
  EXPECT_EQ(3, Count(L"es_SprawozdanieFinElement"));
  EXPECT_EQ(0, static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Id = " +
                                        std::to_wstring(firstElement))));
  EXPECT_EQ(1, static_cast<LONG>(Scalar(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 5 AND "
                                        L"sfe_IdNaglowka = " +
                                        std::to_wstring(id))));
}

// A part is written as its pieces where it differs from the stored one, and only there: a row written for
// another change leaves the pieces as they are.
TEST_F(DataFactory, ASaveWritesThePiecesOfAPartThatChangedAlone) {
  Plain()->Execute(L"CREATE TABLE written (n INT)");
  Plain()->Execute(
      L"CREATE TRIGGER xml_written AFTER INSERT ON es_SprawozdanieFinElementXml "
      L"BEGIN INSERT INTO written VALUES (1); END");
  const std::vector<BYTE> first(100000, 7), second(100000, 8);
  const auto bytes = [](const std::vector<BYTE>& b) {
    _variant_t v;
    (void)MakeByteArrayVariant(b.data(), b.size(), &v);
    return v;
  };
  LONG id = 0;
  {
    Ref<TestObject> header(NewHeader(L"Z załącznikiem", 1));
    header->Set(1)->PutCollect(_variant_t(L"sfe_XML"), bytes(first));
    ASSERT_EQ(S_OK, header->Save());
    id = Id(header);
  }
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->Load(factory_, V(id)));
  ASSERT_EQ(S_OK, header->BeginEdit());
  header->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(L"Zatwierdzone"));
  header->Set(1)->PutCollect(_variant_t(L"sfe_Rodzaj"), V(4));
  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(1, Count(L"written"));  // the one piece of the new part
  EXPECT_EQ(4, static_cast<LONG>(Scalar(L"SELECT sfe_Rodzaj FROM es_SprawozdanieFinElement")));
  EXPECT_EQ(L"100000 07", StoredPart());

  header->Set(1)->PutCollect(_variant_t(L"sfe_XML"), bytes(second));
  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(2, Count(L"written"));
  EXPECT_EQ(L"100000 08", StoredPart());
  ASSERT_EQ(S_OK, header->EndEdit());
}

// What a save of an object whose element holds a large part costs the database in memory: the row
// written again for another change, or left alone, copies none of the part (its pieces are compared a
// piece at a time to check that the object's stored copy is current, and are not written).
TEST_F(DataFactory, ASaveOfAnotherColumnCopiesNoneOfALargePart) {
  constexpr size_t kSize = 8 << 20;
  LONG id = 0;
  {
    Ref<TestObject> header(NewHeader(L"Duży załącznik", 1));
    const std::vector<BYTE> bytes(kSize, 7);
    _variant_t value;
    (void)MakeByteArrayVariant(bytes.data(), bytes.size(), &value);
    header->Set(1)->PutCollect(_variant_t(L"sfe_XML"), value);
    ASSERT_EQ(S_OK, header->Save());
    id = Id(header);
  }
  const auto stored = [this] {
    return std::to_wstring(static_cast<LONG>(Scalar(L"SELECT sfe_Zatwierdzony <> 0 FROM es_SprawozdanieFinElement"))) +
           L" " + StoredPart();
  };
  const struct {
    const wchar_t* set;
    const wchar_t* column;
    _variant_t value;
    sqlite3_int64 limit;
    const wchar_t* after;
  } cases[] = {
      {L"element", L"sfe_Zatwierdzony", _variant_t(true), kSize / 2, L"1 8388608 07"},
      {L"header", L"sfn_Nazwa", _variant_t(L"Inna nazwa"), kSize / 2, L"0 8388608 07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    Plain()->Execute(L"UPDATE es_SprawozdanieFinElement SET sfe_Zatwierdzony = 0");
    Ref<TestObject> header(new TestObject());
    ASSERT_EQ(S_OK, header->Load(factory_, V(id)));
    ASSERT_EQ(S_OK, header->BeginEdit());
    header->Set(1)->MoveFirst();  // the element set is loaded
    header->Set(std::wstring(c.set) == L"header" ? 0 : 1)->PutCollect(_variant_t(c.column), c.value);
    const sqlite3_int64 before = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    ASSERT_EQ(S_OK, header->Save());
    EXPECT_LT(sqlite3_memory_highwater(0) - before, c.limit);
    EXPECT_EQ(std::wstring(c.after), stored());
    ASSERT_EQ(S_OK, header->EndEdit());
  }
}

// A row the edit left as the table holds it is not written at all: writing it would copy its large
// values within the table.
TEST_F(DataFactory, ASaveLeavesRowsThatDidNotChange) {
  Plain()->Execute(L"CREATE TABLE written (n INT)");
  Plain()->Execute(
      L"CREATE TRIGGER row_written AFTER UPDATE ON es_SprawozdanieFinElement "
      L"BEGIN INSERT INTO written VALUES (1); END");
  Ref<TestObject> header(StoredForEdit(L"Bez zmian", 1));
  header->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(L"Zmieniona"));
  header->Set(1)->PutCollect(_variant_t(L"sfe_Rodzaj"), header->Set(1)->GetCollect(_variant_t(L"sfe_Rodzaj")));
  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(0, Count(L"written"));
  EXPECT_EQ(std::wstring(L"Zmieniona"),
            std::wstring(static_cast<_bstr_t>(Scalar(L"SELECT sfn_Nazwa FROM es_SprawozdanieFinNaglowek"))));
  ASSERT_EQ(S_OK, header->EndEdit());
}

TEST_F(DataFactory, AFailedSaveLeavesNothingAndPutsTheTemporaryIdsBack) {
  // The third element row cannot be stored: the save must take the header and the first two back.
  Plain()->Execute(
      L"CREATE TRIGGER refuse AFTER INSERT ON es_SprawozdanieFinElement WHEN NEW.sfe_Rodzaj = 2 "
      L"BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Ref<TestObject> header(NewHeader(L"Nieudana", 3));
  const HRESULT hr = header->Save();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinElement"));
  // The object is as it was: new, with its temporary ids, and a later save can still succeed.
  EXPECT_EQ(VKT_EDIT_NEW, header->State());
  EXPECT_EQ(-1, static_cast<LONG>(header->Set(0)->GetCollect(_variant_t(L"sfn_Id"))));
  _RecordsetPtr elements = header->Set(1);
  for (elements->MoveFirst(); !elements->GetadoEOF(); elements->MoveNext()) {
    EXPECT_LT(static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_Id"))), 0);
    EXPECT_EQ(-1, static_cast<LONG>(elements->GetCollect(_variant_t(L"sfe_IdNaglowka"))));
  }
  // The failure reaches the caller with the framework's text.
  IErrorInfo* info = nullptr;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
  BSTR text = nullptr;
  EXPECT_EQ(S_OK, info->GetDescription(&text));
  EXPECT_NE(std::wstring::npos, std::wstring(text).find(L"Błąd zapisu do bazy danych."));
  SysFreeString(text);
  info->Release();

  Plain()->Execute(L"DROP TRIGGER refuse");
  ASSERT_EQ(S_OK, header->Save());
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(3, Count(L"es_SprawozdanieFinElement"));
}

// An observer that refuses after the rows were written: the whole save is rolled back.
class RefusingObserver : public esf_test::ComFake<IStateChangeObserver> {
 public:
  [[nodiscard]] HRESULT OnSaved() override { return HR(0x80041501); }
  [[nodiscard]] HRESULT OnDeleted() override { return S_OK; }
  [[nodiscard]] HRESULT OnBeforeSave() override { return S_OK; }
  [[nodiscard]] HRESULT OnCommitted() override { return S_OK; }
  [[nodiscard]] HRESULT OnRolledBack() override {
    ++rolledBack;
    return S_OK;
  }
  int rolledBack = 0;
};

TEST_F(DataFactory, AFailureAfterTheWriteRollsTheWholeSaveBackAndRestoresTheObject) {
  RefusingObserver observer;
  Ref<TestObject> header(NewHeader(L"Po zapisie", 2));
  EXPECT_EQ(S_OK, header->Advise(&observer));
  EXPECT_EQ(E_FAIL, header->Save());
  EXPECT_EQ(1, observer.rolledBack);
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(0, Count(L"es_SprawozdanieFinElement"));
  _variant_t id;
  EXPECT_EQ(S_OK, header->GetId(&id));
  EXPECT_EQ(VT_EMPTY, id.vt);
  EXPECT_EQ(-1, static_cast<LONG>(header->Set(0)->GetCollect(_variant_t(L"sfn_Id"))));
  EXPECT_EQ(S_OK, header->Unadvise(&observer));
  EXPECT_EQ(1u, observer.References());
}

TEST_F(DataFactory, DeleteRemovesTheRecordWithItsDetailRowsAndReleasesTheLock) {
  LONG id = 0;
  {
    Ref<TestObject> header(NewHeader(L"Do usunięcia", 2));
    ASSERT_EQ(S_OK, header->Save());
    id = Id(header);
  }
  Ref<TestObject> other(NewHeader(L"Zostaje", 1));
  ASSERT_EQ(S_OK, other->Save());

  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->Load(factory_, V(id)));
  ASSERT_EQ(S_OK, header->Delete(factory_, V(id)));
  EXPECT_EQ(VKT_EDIT_EXISTING, header->State());
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinElement"));
  EXPECT_EQ(0, Count(L"pel_blokada"));
  // Reading it again finds nothing.
  Ref<TestObject> again(new TestObject());
  EXPECT_EQ(HR(0x80040F2F), again->Load(factory_, V(id)));
}

TEST_F(DataFactory, AFailedDeleteLeavesTheRecordWhole) {
  LONG id = 0;
  {
    Ref<TestObject> header(NewHeader(L"Chroniona", 2));
    ASSERT_EQ(S_OK, header->Save());
    id = Id(header);
  }
  // The header row refuses to go after its element rows went: everything comes back.
  Plain()->Execute(
      L"CREATE TRIGGER keep BEFORE DELETE ON es_SprawozdanieFinNaglowek BEGIN SELECT RAISE(ABORT, 'kept'); END");
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->Load(factory_, V(id)));
  EXPECT_TRUE(FAILED(header->Delete(factory_, V(id))));
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinNaglowek"));
  EXPECT_EQ(2, Count(L"es_SprawozdanieFinElement"));
  EXPECT_EQ(0, Count(L"pel_blokada"));
  EXPECT_EQ(VKT_EDIT_EXISTING, header->State());
  LONG level = -1;
  EXPECT_EQ(S_OK, Plain()->get_TransactionLevel(&level));
  EXPECT_EQ(0, level);
}

TEST_F(DataFactory, ALoadedObjectStandsOnItsRowAndOpensDetailSetsOnDemand) {
  LONG id = 0;
  {
    Ref<TestObject> header(NewHeader(L"Odczyt", 2));
    ASSERT_EQ(S_OK, header->Save());
    id = Id(header);
  }
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->Load(factory_, V(id)));
  LONG loaded = -1;
  EXPECT_EQ(S_OK, header->IsRecordsetLoaded(1, &loaded));
  EXPECT_EQ(0, loaded);
  // Left after its end, the main set is brought back to its row for every reader.
  header->Set(0)->MoveNext();
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(S_OK, header->GetRecordset(0, &dispatch));
  _RecordsetPtr main(dispatch);
  dispatch->Release();
  EXPECT_FALSE(main->GetadoEOF());
  EXPECT_EQ(id, static_cast<LONG>(main->GetCollect(_variant_t(L"sfn_Id"))));
  ASSERT_EQ(S_OK, header->GetRecordset(1, &dispatch));
  _RecordsetPtr elements(dispatch);
  dispatch->Release();
  EXPECT_EQ(2, elements->GetRecordCount());
}

TEST_F(DataFactory, SavingAnObjectThatIsNeitherNewNorEditedFails) {
  LONG id = 0;
  {
    Ref<TestObject> header(NewHeader(L"Stan", 0));
    ASSERT_EQ(S_OK, header->Save());
    id = Id(header);
    // Once stored, the object is existing: a second save without BeginEdit is refused.
    EXPECT_EQ(HR(0x80040F20), header->Save());
  }
  Ref<TestObject> header(new TestObject());
  ASSERT_EQ(S_OK, header->Load(factory_, V(id)));
  EXPECT_EQ(HR(0x80040F20), header->Save());
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinNaglowek"));
}

TEST_F(DataFactory, ConnectionsAreTheHostsOwnAndTheLockConnectionIsSeparate) {
  IUnknown* plain = nullptr;
  IUnknown* lock = nullptr;
  IUnknown* read = nullptr;
  ASSERT_EQ(S_OK, factory_->GetConnection(&plain));
  ASSERT_EQ(S_OK, factory_->GetConnectionEx(VKT_CONNECTION_LOCK, &lock));
  ASSERT_EQ(S_OK, factory_->GetReadConnection(&read));
  _ConnectionPtr p(plain), l(lock);
  EXPECT_EQ(Plain(), p.GetInterfacePtr());
  EXPECT_NE(p.GetInterfacePtr(), l.GetInterfacePtr());
  plain->Release();
  lock->Release();
  read->Release();

  // Inside a transaction of the plain connection, locks go through it: another connection of this
  // process would wait for that transaction, to the end of its busy time-out, and fail. The clock bounds only
  // a hang.
  Plain()->BeginTrans();
  Plain()->Execute(L"INSERT INTO sl_Panstwo (pa_Nazwa) VALUES ('Polska')");
  CVktObjectLock inside;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(S_OK, inside.LockFromFactory(factory_, 449, 1, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(S_OK, inside.Unlock());
  Plain()->CommitTrans();
}

}  // namespace
