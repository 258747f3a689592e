// Two objects of one statement read before either is stored, then stored one after the other: a save
// writes only on top of what its object read. The second save of a row the first one changed is refused
// with nothing written; rows the object did not change, and rows another user added, are left as the
// table holds them.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/stored_parts.h"
#include "platform/base/clock.h"
#include "platform/com/variant_util.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::kElementSets;
using esf_test::Ref;
using esf_test::TestObject;
using esf_test::V;

// The code of "changed or deleted by another user" that a refused save answers.
constexpr HRESULT kChangedByAnother = HR(0x80040F1A);

class ConcurrentSave : public HostDbFixture {
 protected:
  // A stored statement (header 1) with an element of each kind given; the elements' ids.
  std::vector<LONG> Statement(const std::vector<int>& kinds) {
    Plain()->Execute(
        L"INSERT INTO es_SprawozdanieFinNaglowek (sfn_Id, sfn_Nazwa, sfn_DataZatwierdzenia, sfn_Zatwierdzony) "
        L"VALUES (1, 'Roczne', '2021-03-31', 0)");
    std::vector<LONG> ids;
    for (int kind : kinds) {
      Plain()->Execute((L"INSERT INTO es_SprawozdanieFinElement (sfe_IdNaglowka, sfe_Rodzaj) VALUES (1, " +
                        std::to_wstring(kind) + L")")
                           .c_str());
      ids.push_back(LONG(Scalar(L"SELECT MAX(sfe_Id) FROM es_SprawozdanieFinElement")));
    }
    return ids;
  }
  // An object of the header (or, with kElementSets, of an element) read from the table.
  TestObject* Read(LONG id, bool element = false) {
    auto* object = element ? new TestObject(kElementSets, 1, 448) : new TestObject();
    EXPECT_EQ(S_OK, object->Load(factory_, V(id)));
    return object;
  }
  // Locks, changes and stores the object as a command does; the save's answer.
  static HRESULT Store(TestObject* object, const std::function<void(TestObject*)>& change) {
    HRESULT hr = object->BeginEdit();
    if (SUCCEEDED(hr)) {
      change(object);
      hr = object->Save();
    }
    EXPECT_EQ(S_OK, object->EndEdit());
    return hr;
  }
  static void Put(TestObject* object, const wchar_t* column, const _variant_t& value, LONG set = 0) {
    object->Set(set)->PutCollect(_variant_t(column), value);
  }
  std::wstring Text(const std::wstring& sql) {
    const _variant_t v = Scalar(sql);
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal) : L"<null>";
  }
  std::wstring Header() {
    return Text(
        L"SELECT sfn_Nazwa || ' ' || sfn_DataZatwierdzenia || ' ' || sfn_Zatwierdzony FROM "
        L"es_SprawozdanieFinNaglowek");
  }
  static _variant_t Bytes(BYTE fill, size_t size) {
    const std::vector<BYTE> b(size, fill);
    _variant_t v;
    (void)MakeByteArrayVariant(b.data(), b.size(), &v);
    return v;
  }
};

const auto kRename = [](TestObject* o) { o->Set(0)->PutCollect(_variant_t(L"sfn_Nazwa"), _variant_t(L"N9")); };
const auto kApprove = [](TestObject* o) {
  o->Set(0)->PutCollect(_variant_t(L"sfn_DataZatwierdzenia"), _variant_t(EsfDate(2023, 6, 30), VT_DATE));
  o->Set(0)->PutCollect(_variant_t(L"sfn_Zatwierdzony"), _variant_t(true));
};

// The header renamed and the header approved, read together: whichever is stored second is refused, and
// the table holds the first one's change whole and nothing of the second.
TEST_F(ConcurrentSave, TheSecondOfTwoChangesOfTheHeaderIsRefusedWhole) {
  struct Case {
    const char* name;
    std::function<void(TestObject*)> first, second;
    const wchar_t* stored;
  };
  const Case cases[] = {
      {"renamed, then approved", kRename, kApprove, L"N9 2021-03-31 0"},
      {"approved, then renamed", kApprove, kRename, L"Roczne 2023-06-30 00:00:00 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plain()->Execute(L"DELETE FROM es_SprawozdanieFinNaglowek");
    Statement({});
    Ref<TestObject> late(Read(1)), early(Read(1));
    ASSERT_EQ(S_OK, Store(early, c.first));
    EXPECT_EQ(kChangedByAnother, Store(late, c.second));
    EXPECT_EQ(c.stored, Header());
    EXPECT_EQ(0, Count(L"pel_blokada"));
  }
}

// A header read with its parts, stored after a part was computed and added: the new part stays, a part
// the header deleted goes, and a part that another user changed keeps that change.
TEST_F(ConcurrentSave, AHeaderStoredAfterAPartWasAddedLeavesThePartsItDidNotChange) {
  const std::vector<LONG> parts = Statement({0, 1});
  Ref<TestObject> header(Read(1));
  ASSERT_EQ(2, header->Set(1)->GetRecordCount());
  // Meanwhile: part 2 is computed, and part 1 is approved.
  Ref<TestObject> computed(new TestObject(kElementSets, 1, 448));
  ASSERT_EQ(S_OK, computed->New(factory_, _variant_t()));
  Put(computed, L"sfe_IdNaglowka", V(1));
  Put(computed, L"sfe_Rodzaj", V(2));
  ASSERT_EQ(S_OK, computed->Save());
  Ref<TestObject> approved(Read(parts[1], true));
  ASSERT_EQ(S_OK, Store(approved, [](TestObject* o) { Put(o, L"sfe_Zatwierdzony", _variant_t(true)); }));

  ASSERT_EQ(S_OK, Store(header, [&](TestObject* o) {
              kRename(o);
              ASSERT_EQ(S_OK, o->DeleteRow(1, V(parts[0])));
            }));
  EXPECT_EQ(L"N9 2021-03-31 0", Header());
  EXPECT_EQ(L"1:1 2:0", Text(L"SELECT group_concat(sfe_Rodzaj || ':' || sfe_Zatwierdzony, ' ') FROM "
                             L"(SELECT * FROM es_SprawozdanieFinElement ORDER BY sfe_Rodzaj)"));

  // A part the header changed after another user changed it is refused with the rest of the header.
  Ref<TestObject> stale(Read(1));
  stale->Set(1)->MoveFirst();
  Ref<TestObject> withdrawn(Read(parts[1], true));
  ASSERT_EQ(S_OK, Store(withdrawn, [](TestObject* o) { Put(o, L"sfe_Zatwierdzony", _variant_t(false)); }));
  EXPECT_EQ(kChangedByAnother, Store(stale, [](TestObject* o) {
              kApprove(o);
              Put(o, L"sfe_Rodzaj", V(7), 1);
            }));
  EXPECT_EQ(L"N9 2021-03-31 0", Header());
  EXPECT_EQ(0, LONG(Scalar(L"SELECT COUNT(*) FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = 7")));
}

// Two users edit one part: the second to store it is refused, and the part keeps the first one's text.
TEST_F(ConcurrentSave, TheSecondOfTwoEditsOfAPartIsRefused) {
  const LONG part = Statement({1})[0];
  ASSERT_EQ(S_OK, AdoWritePieces(Plain(), kStoredPartPieces, part, Bytes('A', 100000)));
  Ref<TestObject> late(Read(part, true)), early(Read(part, true));
  ASSERT_EQ(S_OK, Store(early, [](TestObject* o) { Put(o, L"sfe_XML", Bytes('B', 100000)); }));
  EXPECT_EQ(kChangedByAnother, Store(late, [](TestObject* o) { Put(o, L"sfe_XML", Bytes('C', 100000)); }));
  _variant_t stored;
  ASSERT_EQ(S_OK, AdoReadPieces(Plain(), kStoredPartPieces, part, &stored));
  const BYTE* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(S_OK, ReadByteArrayVariant(&stored, &data, &size));
  EXPECT_EQ(100000, std::count(data, data + size, BYTE('B')));
  // Deleting the part it read is refused as well once another user changed it.
  Ref<TestObject> header(Read(1));
  ASSERT_EQ(1, header->Set(1)->GetRecordCount());
  Ref<TestObject> again(Read(part, true));
  ASSERT_EQ(S_OK, Store(again, [](TestObject* o) { Put(o, L"sfe_Rodzaj", V(4)); }));
  EXPECT_EQ(kChangedByAnother, Store(header, [part](TestObject* o) { ASSERT_EQ(S_OK, o->DeleteRow(1, V(part))); }));
  EXPECT_EQ(1, Count(L"es_SprawozdanieFinElement"));
}

// A delete takes what its object read: read, then changed by another user (the header, a part read with
// it, a part added to it, a part read on its own), it is refused with nothing deleted; read and left as
// it was, it deletes.
TEST_F(ConcurrentSave, ADeleteOfRowsAnotherUserChangedSinceTheyWereReadIsRefused) {
  struct Case {
    const char* name;
    bool part;                            // the part is deleted, not the statement
    bool withParts;                       // the statement's object reads its parts too
    std::function<void(LONG)> meanwhile;  // another user's change, given the part's id
  };
  const auto approvePart = [this](LONG part) {
    Ref<TestObject> other(Read(part, true));
    ASSERT_EQ(S_OK, Store(other, [](TestObject* o) { Put(o, L"sfe_Zatwierdzony", _variant_t(true)); }));
  };
  const Case cases[] = {
      {"statement, approved", false, false,
       [this](LONG) {
         Ref<TestObject> other(Read(1));
         ASSERT_EQ(S_OK, Store(other, kApprove));
       }},
      {"statement read with its parts, a part approved", false, true, approvePart},
      {"statement read with its parts, a part added", false, true,
       [this](LONG) {
         Ref<TestObject> added(new TestObject(kElementSets, 1, 448));
         ASSERT_EQ(S_OK, added->New(factory_, _variant_t()));
         Put(added, L"sfe_IdNaglowka", V(1));
         Put(added, L"sfe_Rodzaj", V(2));
         ASSERT_EQ(S_OK, added->Save());
       }},
      {"part, approved", true, false, approvePart},
  };
  for (const Case& c : cases) {
    for (const bool changed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (changed ? "" : ", unchanged"));
      for (const wchar_t* table : {L"es_SprawozdanieFinElement", L"es_SprawozdanieFinNaglowek"})
        Plain()->Execute((std::wstring(L"DELETE FROM ") + table).c_str());
      const LONG part = Statement({1})[0];
      const LONG rows = Count(L"es_SprawozdanieFinNaglowek") + Count(L"es_SprawozdanieFinElement");
      Ref<TestObject> doomed(c.part ? Read(part, true) : Read(1));
      if (c.withParts) {
        ASSERT_EQ(1, doomed->Set(1)->GetRecordCount());
      }
      if (changed) c.meanwhile(part);
      const LONG before = Count(L"es_SprawozdanieFinNaglowek") + Count(L"es_SprawozdanieFinElement");
      const HRESULT hr = doomed->Delete(factory_, V(c.part ? part : 1));
      if (changed) {
        EXPECT_EQ(kChangedByAnother, hr);
        EXPECT_EQ(before, Count(L"es_SprawozdanieFinNaglowek") + Count(L"es_SprawozdanieFinElement"));
      } else {
        EXPECT_EQ(S_OK, hr);
        EXPECT_EQ(c.part ? rows - 1 : 0, Count(L"es_SprawozdanieFinNaglowek") + Count(L"es_SprawozdanieFinElement"));
      }
      EXPECT_EQ(0, Count(L"pel_blokada"));
    }
  }
}

// An object stored twice without being read again: the second save stands on what the first stored,
// a time of day to the second as the table keeps it.
TEST_F(ConcurrentSave, AnObjectStoresAgainOnTopOfItsOwnSave) {
  Statement({1});
  Ref<TestObject> header(Read(1));
  ASSERT_EQ(S_OK, header->BeginEdit());
  Put(header, L"sfn_DataZatwierdzenia", _variant_t(EsfDate(2023, 6, 30) + 0.123456789, VT_DATE));
  ASSERT_EQ(S_OK, header->Save());
  kRename(header);
  EXPECT_EQ(S_OK, header->Save());
  EXPECT_EQ(S_OK, header->EndEdit());
  EXPECT_EQ(L"N9 2023-06-30 02:57:47 0", Header());
}

}  // namespace
