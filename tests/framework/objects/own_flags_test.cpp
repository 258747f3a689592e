// Own flags: the flag queries, the right check, the group's default flag written when a business
// object is saved, and the host's flag procedures.
#include "framework/objects/own_flags.h"

#include "framework/objects/sql_scalar.h"
#include "platform/base/clock.h"
#include "tests/clock_pin.h"
#include "tests/framework/objects/change_log_host.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::TestHost;

// What the save road hands to the default flag: a business object's flag face.
class FlagObject : public CObiektZObslugaAutoFlag {
 public:
  // The defaults describe a new object (state 1) of group 10 with no explicit flag, so an
  // untouched FlagObject gets flag 5 from ApplyDefaultFlag. Each test changes only the fields its
  // case depends on.
  bool on = true;
  LONG group = 10;
  LONG user = 1;
  HRESULT userResult = S_OK;
  LONG state = 1;
  LONG objectType = 447;
  LONG objectId = 31;
  const wchar_t* comment = nullptr;
  LONG value = VKT_NO_FLAG;
  IUnknown* connection = nullptr;

  bool HasAutoFlag() override { return on; }
  LONG GetAutoFlagGroup() override { return group; }
  // The id is written even when userResult is a failure, so a test can show that the caller looks
  // at the result before it uses the id.
  [[nodiscard]] HRESULT GetAutoFlagUser(LONG* id) override {
    *id = user;
    return userResult;
  }
  LONG GetEditState() override { return state; }
  LONG GetFlagObjectType() override { return objectType; }
  LONG GetObjectId() override { return objectId; }
  const wchar_t* GetAutoFlagComment() override { return comment; }
  LONG GetAutoFlagValue() override { return value; }
  // The field is a raw pointer that holds no reference; the returned CComPtr takes one of its own
  // for the caller.
  CComPtr<IUnknown> GetConnection() override { return connection; }
};

// Joins the host database, a TestHost and one FlagObject. Tests set the object's fields, call
// ApplyDefaultFlag and read the rows of fl_Wartosc back through FlagOf and CommentOf.
class OwnFlags : public HostDbFixture {
 protected:
  ClockPin clock_;
  // The base SetUp has to run first, because the host is built on db_ and the inserts need the
  // connection.
  void SetUp() override {
    HostDbFixture::SetUp();
    host_ = std::make_unique<TestHost>(db_.get());
    // Group 10: 5 is the default flag (its setting needs right 5401), 9 and 3 are not. Group 20 has
    // no default flag.
    Plain()->Execute(
        L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text, flg_Domyslna, flg_DomyslnyKomentarz, "
        L"flg_IdUprNadaj, flg_IdUprZdejmij) VALUES (5, 10, 1, 'Pilne', 1, 'Domyślny. ', 5401, 5402), "
        L"(9, 10, 2, 'Sprawdzone', 0, 'Nie dla niej', NULL, NULL), (3, 10, 3, 'Stare', 0, NULL, NULL, NULL), "
        L"(21, 20, 1, 'Inna', 0, NULL, NULL, NULL)");
    object_.connection = Plain();
    // Half a day past the date is noon, so a stored time that lost its time of day would not
    // match.
    clock_.Set(EsfDate(2019, 9, 2) + 0.5);
  }
  // The host was given a bare pointer to the database, so it goes before the base fixture takes
  // the database down.
  void TearDown() override {
    host_.reset();
    HostDbFixture::TearDown();
  }
  // Moves the logged-on mark from user 1 to user 2, who is no administrator, so that rights are
  // really looked up. With withRight the clerk gets 5401 but not 5402.
  void LogOnClerk(bool withRight) {
    Plain()->Execute(
        L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa, uz_Administrator, uz_Zalogowany) VALUES (2, 'Ola', 0, 1)");
    Plain()->Execute(L"UPDATE pd_Uzytkownik SET uz_Zalogowany = 0 WHERE uz_Id = 1");
    if (withRight) Plain()->Execute(L"INSERT INTO pd_UzytkownikUprawnienie VALUES (2, 5401)");
  }
  // The length comes from the BSTR itself. A null or any other type gives a marker text that no
  // expected comment equals, so a missing value fails the comparison instead of throwing.
  std::wstring Text(const std::wstring& sql) {
    const _variant_t v = Scalar(sql);
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<not text>";
  }
  // A missing row gives -1, which is how the tests tell "no flag" from a flag id.
  LONG FlagOf(LONG objectId) {
    const _variant_t v =
        Scalar(L"SELECT flw_IdFlagi FROM fl_Wartosc WHERE flw_IdObiektu = " + std::to_wstring(objectId));
    return v.vt == VT_I4 ? v.lVal : -1;
  }
  std::wstring CommentOf(LONG objectId) {
    return Text(L"SELECT flw_Komentarz FROM fl_Wartosc WHERE flw_IdObiektu = " + std::to_wstring(objectId));
  }

  std::unique_ptr<TestHost> host_;
  FlagObject object_;
};

TEST_F(OwnFlags, QueriesGiveTheValueOrNull) {
  EXPECT_EQ(5, static_cast<LONG>(GetDefaultFlagId(Plain(), 10)));
  // Group 20 does have flag 21, but its flg_Domyslna is 0, so being the only flag of a group does
  // not make it the default.
  EXPECT_EQ(VT_NULL, GetDefaultFlagId(Plain(), 20).vt);
  EXPECT_EQ(std::wstring(L"Pilne"), static_cast<const wchar_t*>(_bstr_t(GetFlagText(Plain(), 5))));
  EXPECT_EQ(std::wstring(L"Domyślny. "), static_cast<const wchar_t*>(_bstr_t(GetFlagDefaultComment(Plain(), 5))));
  EXPECT_EQ(VT_NULL, GetFlagDefaultComment(Plain(), 3).vt);
  EXPECT_EQ(5401, static_cast<LONG>(GetFlagSetRight(Plain(), 5)));
  EXPECT_EQ(5402, static_cast<LONG>(GetFlagClearRight(Plain(), 5)));
  EXPECT_EQ(VT_NULL, GetFlagSetRight(Plain(), 9).vt);
  EXPECT_EQ(2, static_cast<LONG>(GetFlagColumnValue(Plain(), 9, L"flg_Numer")));
  EXPECT_EQ(VT_NULL, GetObjectFlagId(Plain(), 10, 31).vt);
  // The row is written directly, so the query is tested without ApplyDefaultFlag.
  Plain()->Execute(
      L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi) VALUES (10, 447, 31, 9)");
  EXPECT_EQ(9, static_cast<LONG>(GetObjectFlagId(Plain(), 10, 31)));
  // Errors are no value.
  EXPECT_EQ(VT_NULL, GetDefaultFlagId(nullptr, 10).vt);
  EXPECT_EQ(VT_NULL, GetFlagColumnValue(Plain(), 9, L"no_such_column").vt);
}

// The query passed as the last argument chooses the right to check: for flag 5 GetFlagSetRight
// leads to 5401 and GetFlagClearRight to 5402. The clerk has neither.
TEST_F(OwnFlags, RightCheck) {
  LogOnClerk(false);
  IVktInstance* instance = host_.get();
  std::string message;
  EXPECT_TRUE(CheckFlagRight(instance, Plain(), _variant_t(), &message, &GetFlagSetRight));    // no flag
  EXPECT_TRUE(CheckFlagRight(instance, Plain(), _variant_t(9L), &message, &GetFlagSetRight));  // no right needed
  EXPECT_EQ("", message);
  EXPECT_FALSE(CheckFlagRight(instance, Plain(), _variant_t(5L), &message, &GetFlagSetRight));
  // Kept for comparison with the message after a second, identical refusal, which must not add the
  // text again.
  const std::string refusal = message;
  EXPECT_NE(std::string::npos, refusal.find("5401"));
  EXPECT_EQ('\n', refusal.back());
  EXPECT_FALSE(CheckFlagRight(instance, Plain(), _variant_t(5L), &message, &GetFlagSetRight));
  EXPECT_EQ(refusal, message);  // the same text once
  EXPECT_FALSE(CheckFlagRight(instance, Plain(), _variant_t(5L), &message, &GetFlagClearRight));
  EXPECT_NE(std::string::npos, message.find("5402"));
}

TEST_F(OwnFlags, NoFlagGroupTouchesNothing) {
  object_.connection = nullptr;  // any statement would fail without a connection
  object_.on = false;
  EXPECT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  object_.on = true;
  object_.group = VKT_NO_FLAG;
  EXPECT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  // An edited object with an explicit flag but no comment, and an existing object, write nothing.
  object_.group = 10;
  object_.value = 9;
  // State 2 is an edited object, and state 3 below is an existing, unchanged one.
  object_.state = 2;
  object_.comment = L"";
  EXPECT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  // Here both a flag and a comment are given, so the state alone has to stop the write.
  object_.state = 3;
  object_.comment = L"x";
  EXPECT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  object_.connection = Plain();
  EXPECT_EQ(0, Count(L"fl_Wartosc"));
}

TEST_F(OwnFlags, ANewObjectTakesTheDefaultOrTheHigherExplicitFlag) {
  struct Case {
    LONG group, value;
    const wchar_t* comment;
    LONG flag;  // -1: no row
    const wchar_t* stored;
  };
  // Flags are compared by flg_Id, not by flg_Numer. Flag 3 has number 3 and the default flag 5 has
  // number 1, yet 5 wins because 3 is the lower id. When the default wins, its own comment goes in
  // front of the object's: "Domyślny. " and "Obiekt" give "Domyślny. Obiekt".
  const Case cases[] = {
      {10, VKT_NO_FLAG, L"Obiekt", 5, L"Domyślny. Obiekt"},
      {10, VKT_NO_FLAG, nullptr, 5, L"Domyślny. "},
      {10, 9, L"Obiekt", 9, L"Obiekt"},            // explicit 9 above default 5: only the object's comment
      {10, 3, L"Obiekt", 5, L"Domyślny. Obiekt"},  // explicit 3 below default 5
      {20, VKT_NO_FLAG, L"Obiekt", -1, nullptr},   // neither a default nor an explicit flag
      {20, 21, L"Obiekt", 21, L"Obiekt"},
  };
  LONG id = 100;
  for (const Case& c : cases) {
    // Each case gets an object id of its own, from 101 on, so no case meets the row of an earlier
    // one.
    object_.objectId = ++id;
    object_.group = c.group;
    object_.value = c.value;
    object_.comment = c.comment;
    ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get())) << id;
    EXPECT_EQ(c.flag, FlagOf(id)) << id;
    if (c.stored) {
      EXPECT_EQ(std::wstring(c.stored), CommentOf(id)) << id;
    }
  }
  // Object 101 is the first case; its row shows that group, type, user and the pinned time come
  // from the object and the clock.
  _RecordsetPtr row = Plain()->Execute(L"SELECT * FROM fl_Wartosc WHERE flw_IdObiektu = 101");
  EXPECT_EQ(10, static_cast<LONG>(row->GetCollect(L"flw_IdGrupyFlag")));
  EXPECT_EQ(447, static_cast<LONG>(row->GetCollect(L"flw_TypObiektu")));
  EXPECT_EQ(1, static_cast<LONG>(row->GetCollect(L"flw_IdUzytkownika")));
  const _variant_t when = row->GetCollect(L"flw_CzasOstatniejZmiany");
  ASSERT_EQ(VT_DATE, when.vt);
  EXPECT_DOUBLE_EQ(EsfDate(2019, 9, 2) + 0.5, when.date);
}

TEST_F(OwnFlags, CommentsAreCutToAThousandCharacters) {
  const std::wstring longComment(1500, L'ż');
  // Explicit flag 9 beats the default, so no default comment takes up part of the thousand
  // characters.
  object_.value = 9;
  object_.comment = longComment.c_str();
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  EXPECT_EQ(std::wstring(1000, L'ż'), CommentOf(31));
  // An edited object appends its comment to its flag (spDopiszKomentarz), within the same limit.
  object_.objectId = 32;
  object_.comment = L"krótki";
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  object_.state = 2;
  object_.comment = longComment.c_str();
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  // "krótki" has 6 characters, so 994 of the 1500 appended ones fit below the limit of 1000.
  EXPECT_EQ(L"krótki" + std::wstring(994, L'ż'), CommentOf(32));
  // The state is still 2, so this is an edited object without a row.
  object_.objectId = 33;  // no flag yet: it takes the explicit one
  object_.comment = L"nowy";
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  EXPECT_EQ(9, FlagOf(33));
  EXPECT_EQ(L"nowy", CommentOf(33));
}

TEST_F(OwnFlags, TheFlagIsPartOfTheSavesTransaction) {
  // The transaction is opened on the connection the object hands out, so the flag's row must
  // vanish with the rollback.
  Plain()->BeginTrans();
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  EXPECT_EQ(5, FlagOf(31));
  Plain()->RollbackTrans();
  EXPECT_EQ(0, Count(L"fl_Wartosc"));
  // A failing write is the save's failure.
  Plain()->Execute(
      L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi) VALUES (10, 447, 31, 9)");
  EXPECT_TRUE(FAILED(ApplyDefaultFlag(object_, host_.get())));
}

// The call passes on the very code GetAutoFlagUser returned and stops before any row is written,
// although an id was filled in.
TEST_F(OwnFlags, AUserThatCannotBeToldWritesNoFlag) {
  // The failure's code is not taken for a user id.
  object_.userResult = E_NOINTERFACE;
  object_.user = 0x7ACE;
  EXPECT_EQ(E_NOINTERFACE, ApplyDefaultFlag(object_, host_.get()));
  EXPECT_EQ(0, Count(L"fl_Wartosc"));
}

TEST_F(OwnFlags, TheAutomationProductIsAskedFirst) {
  host_->px2 = true;
  host_->frame = true;
  LogOnClerk(false);
  object_.user = 2;
  object_.comment = L"Obiekt";
  // Refused right: a notice at the active view, no row, no hook.
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  EXPECT_EQ(0, Count(L"fl_Wartosc"));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Flagi własne", host_->tips[0].title);
  EXPECT_NE(std::string::npos, host_->tips[0].text.find("5401"));
  EXPECT_EQ(host_->viewWindow, host_->tips[0].window);
  EXPECT_TRUE(host_->hooks.empty());

  // With the right granted the check passes, and the next call gets as far as the hook.
  Plain()->Execute(L"INSERT INTO pd_UzytkownikUprawnienie VALUES (2, 5401)");
  // S_FALSE counts as success for SUCCEEDED, so the veto is seen only if the answer is compared
  // with S_OK or S_FALSE itself.
  host_->beforeAnswer = S_FALSE;  // a veto
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  EXPECT_EQ(0, Count(L"fl_Wartosc"));
  ASSERT_EQ(1u, host_->hooks.size());
  // The hook is given the flag's own default comment, without the object's "Obiekt".
  const TestHost::HookCall& before = host_->hooks[0];
  EXPECT_TRUE(before.before);
  EXPECT_EQ(10, before.group);
  EXPECT_EQ(31, before.objectId);
  EXPECT_EQ(5, static_cast<LONG>(before.flagId));
  EXPECT_EQ(std::wstring(L"Pilne"), static_cast<const wchar_t*>(_bstr_t(before.flagText)));
  EXPECT_EQ(std::wstring(L"Domyślny. "), static_cast<const wchar_t*>(_bstr_t(before.comment)));

  host_->beforeAnswer = S_OK;
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));
  EXPECT_EQ(5, FlagOf(31));
  // Three calls in all: the vetoed one before, then the pair before and after the write. The veto
  // had no call after it.
  ASSERT_EQ(3u, host_->hooks.size());
  EXPECT_FALSE(host_->hooks[2].before);
  EXPECT_EQ(5, static_cast<LONG>(host_->hooks[2].flagId));
  // The one notice is from the refused right; neither the veto nor the successful write adds
  // another.
  EXPECT_EQ(1u, host_->tips.size());
}

// Takes away one link at a time, from the frame to the view, its window and the host itself; each
// gap must be passed over quietly.
TEST_F(OwnFlags, TheNoticeNeedsAnActiveViewWithAWindow) {
  ShowFlagsMessage(host_.get(), "bez ramki");  // no frame
  host_->frame = true;
  host_->activeView = false;
  ShowFlagsMessage(host_.get(), "bez widoku");
  host_->activeView = true;
  host_->viewWindow = nullptr;
  ShowFlagsMessage(host_.get(), "bez okna");
  ShowFlagsMessage(nullptr, "bez hosta");
  EXPECT_TRUE(host_->tips.empty());
  host_->viewWindow = reinterpret_cast<HWND>(0x42);
  ShowFlagsMessage(host_.get(), "Zażółć");
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Zażółć", host_->tips[0].text);
}

// ---- the host's procedures -----------------------------------------------------------------------
TEST_F(OwnFlags, HostProceduresSetChangeAndRemoveAFlag) {
  // Text becomes adVarWChar of up to 1000 characters and anything else a 4-byte integer. ADO binds
  // parameters by position unless told otherwise, so list them in the order the procedure declares
  // them.
  auto run = [&](const wchar_t* name, std::vector<std::pair<const wchar_t*, _variant_t>> parameters) {
    _CommandPtr command;
    ASSERT_EQ(S_OK, command.CreateInstance(CLSID_AdoCommand));
    command->PutRefActiveConnection(Plain());
    command->PutCommandType(adCmdStoredProc);
    command->PutCommandText(name);
    for (auto& p : parameters)
      command->GetParameters()->Append(
          command->CreateParameter(p.first, p.second.vt == VT_BSTR ? adVarWChar : adInteger, adParamInput,
                                   p.second.vt == VT_BSTR ? 1000 : 4, p.second));
    command->Execute(nullptr, nullptr, adCmdStoredProc | adExecuteNoRecords);
  };
  object_.value = 9;
  object_.comment = L"a";
  ASSERT_EQ(S_OK, ApplyDefaultFlag(object_, host_.get()));  // the group's rows give the object type
  run(L"spFlaguj", {{L"@IdGrupyFlag", 10L},
                    {L"@IdUzytkownika", 1L},
                    {L"@IdObiektu", 31L},
                    {L"@IdFlagi", 3L},
                    {L"@Komentarz", L"zmiana"}});
  EXPECT_EQ(3, FlagOf(31));
  EXPECT_EQ(L"zmiana", CommentOf(31));
  // Object 40 has no row yet, so one is added, with type 447 taken from the group's row for object
  // 31. The apostrophe must come through as plain text.
  run(L"spFlaguj", {{L"@IdGrupyFlag", 10L},
                    {L"@IdUzytkownika", 1L},
                    {L"@IdObiektu", 40L},
                    {L"@IdFlagi", 5L},
                    {L"@Komentarz", L"O'Neil"}});
  EXPECT_EQ(5, FlagOf(40));
  EXPECT_EQ(447, static_cast<LONG>(Scalar(L"SELECT flw_TypObiektu FROM fl_Wartosc WHERE flw_IdObiektu = 40")));
  // Nothing is put between the two texts; the space in the result is the one that starts the new
  // comment.
  run(L"spDopiszKomentarz", {{L"@IdGrupyFlag", 10L},
                             {L"@TypObiektu", 447L},
                             {L"@IdObiektu", 40L},
                             {L"@Komentarz", L" i dalej"},
                             {L"@IdUzytkownika", 1L},
                             {L"@IdFlagi", 5L}});
  EXPECT_EQ(L"O'Neil i dalej", CommentOf(40));
  // Only the row of object 40 goes; object 31 in the same group keeps flag 3.
  run(L"spZdejmijFlage", {{L"@IdGrupyFlag", 10L}, {L"@IdUzytkownika", 1L}, {L"@IdObiektu", 40L}});
  EXPECT_EQ(-1, FlagOf(40));
  EXPECT_EQ(3, FlagOf(31));
}

}  // namespace
