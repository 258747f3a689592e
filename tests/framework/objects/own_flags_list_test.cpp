// The own-flags list helper: the flag column's values, the comment tip, and setting or removing the
// flag of the selected objects through the host's procedures, each object locked for the run.
#include "framework/objects/own_flags_list.h"

#include "framework/objects/object_lock.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_driver.h"
#include "tests/framework/objects/change_log_host.h"
#include "tests/framework/objects/test_object.h"

namespace {

using esf_test::HostDbFixture;
using esf_test::TestHost;

// The host's flag chooser, registered in the process: answers a fixed choice.
struct Chooser : IVktFlagChooser, IClassFactory {
  HRESULT answer = S_OK;
  LONG choice = 9;
  std::wstring text = L"wybrany";
  LONG startFlag = -1;
  std::wstring startComment;
  VARIANT_BOOL single = VARIANT_FALSE;
  LONG flagRows = -1;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IVktFlagChooser) {
      *ppv = static_cast<IVktFlagChooser*>(this);
    } else if (riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override { return QueryInterface(riid, ppv); }
  HRESULT LockServer(BOOL) override { return S_OK; }
  HRESULT ChooseFlag(IVktDataFactory*, IDispatch* flags, LONG, VARIANT_BOOL one, VARIANT* flagId,
                     BSTR* comment) override {
    single = one;
    startFlag = flagId->vt == VT_I4 ? flagId->lVal : -1;
    startComment = *comment ? std::wstring(*comment, SysStringLen(*comment)) : L"";
    _RecordsetPtr rs(flags);
    flagRows = rs ? rs->GetRecordCount() : -1;
    if (answer != S_OK) return answer;
    VariantClear(flagId);
    flagId->vt = VT_I4;
    flagId->lVal = choice;
    SysFreeString(*comment);
    *comment = SysAllocString(text.c_str());
    return S_OK;
  }
};

class FlagList : public HostDbFixture {
 protected:
  void SetUp() override {
    HostDbFixture::SetUp();
    host_ = std::make_unique<TestHost>(db_.get());
    Plain()->Execute(
        L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text, flg_Domyslna, flg_IdUprNadaj, "
        L"flg_IdUprZdejmij) "
        L"VALUES (5, 10, 1, 'Pilne', 1, NULL, 5402), (9, 10, 2, 'Sprawdzone', 0, NULL, NULL), "
        L"(3, 10, 4, 'Stare', 0, NULL, NULL)");
    Plain()->Execute(
        L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, flw_Komentarz) VALUES "
        L"(10, 447, 41, 5, 'pierwszy'), (10, 447, 42, 3, NULL), (10, 447, 43, 5, NULL)");
  }
  void TearDown() override {
    if (registration_) CoRevokeClassObject(registration_);
    host_.reset();
    HostDbFixture::TearDown();
  }
  void RegisterChooser() {
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_VktFlagChooser, static_cast<IClassFactory*>(&chooser_),
                                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_));
  }
  LONG FlagOf(LONG objectId) {
    const _variant_t v =
        Scalar(L"SELECT flw_IdFlagi FROM fl_Wartosc WHERE flw_IdObiektu = " + std::to_wstring(objectId));
    return v.vt == VT_I4 ? v.lVal : -1;
  }
  HWND Owner() { return reinterpret_cast<HWND>(0x77); }

  std::unique_ptr<TestHost> host_;
  Chooser chooser_;
  DWORD registration_ = 0;
  CScriptedUiDriver driver_;
  CUiDriverScope scope_{&driver_};
};

TEST_F(FlagList, ValueListAndCommentTip) {
  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);
  EXPECT_EQ(L"(brak)\nPilne\nSprawdzone\n \nStare\n ", flags.BuildFlagValueList(5));
  ASSERT_NE(nullptr, flags.GetFlags());
  EXPECT_EQ(3, flags.GetFlags()->GetRecordCount());  // the filter is put back
  // Flags added later are seen after a refresh notice of the chooser's key only.
  Plain()->Execute(L"INSERT INTO fl__Flagi (flg_IdGrupy, flg_Numer, flg_Text) VALUES (10, 3, 'Nowa')");
  flags.OnRefresh(2, GUID_NULL);
  EXPECT_EQ(3, flags.GetFlags()->GetRecordCount());
  flags.OnRefresh(2, CLSID_VktFlagChooser);
  EXPECT_EQ(L"(brak)\nPilne\nSprawdzone\nNowa", flags.BuildFlagValueList(3));

  _variant_t none;
  none.vt = VT_NULL;
  flags.ShowFlagTip(host_.get(), _variant_t(L"Pilne"), none, Owner());
  flags.ShowFlagTip(host_.get(), _variant_t(L"Pilne"), _variant_t(L""), Owner());
  EXPECT_TRUE(host_->tips.empty());
  flags.ShowFlagTip(host_.get(), none, _variant_t(L"uwaga"), Owner());
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Komentarz", host_->tips[0].title);
  EXPECT_EQ("uwaga", host_->tips[0].text);
}

TEST_F(FlagList, SettingOnSeveralObjectsSkipsALockedOne) {
  RegisterChooser();
  CVktObjectLock other;
  ASSERT_EQ(S_OK, other.Lock(db_->Lock(), L"INNA", L"Anna", 447, 42, 0));
  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);
  _variant_t none;
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41, 42, 44}, true, Owner(), none, none));
  EXPECT_EQ(VARIANT_FALSE, chooser_.single);
  EXPECT_EQ(-1, chooser_.startFlag);
  EXPECT_EQ(3, chooser_.flagRows);
  EXPECT_EQ(9, FlagOf(41));
  EXPECT_EQ(3, FlagOf(42));  // locked elsewhere: left alone
  EXPECT_EQ(9, FlagOf(44));
  EXPECT_EQ(
      std::wstring(L"wybrany"),
      static_cast<const wchar_t*>(_bstr_t(Scalar(L"SELECT flw_Komentarz FROM fl_Wartosc WHERE flw_IdObiektu = 44"))));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Flagi własne", host_->tips[0].title);
  EXPECT_EQ(0u, host_->tips[0].text.find(
                    "Dodano/zmieniono flagę dla 2 z 3 obiektów.\n\nWystąpiły następujące problemy:\n\n"));
  EXPECT_EQ(Owner(), host_->tips[0].window);
  EXPECT_EQ(1, Count(L"pel_blokada"));  // the run's locks are gone, the other holder's stays
}

TEST_F(FlagList, OneRowStartsTheChooserFromItsFlag) {
  RegisterChooser();
  CFlagiWlasneImpl flags(host_->Factory(), 0, 10);
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41}, true, Owner(), _variant_t(L"pierwszy"), _variant_t(5L)));
  EXPECT_EQ(VARIANT_TRUE, chooser_.single);
  EXPECT_EQ(5, chooser_.startFlag);
  EXPECT_EQ(L"pierwszy", chooser_.startComment);
  EXPECT_EQ(9, FlagOf(41));
  EXPECT_TRUE(host_->tips.empty());  // one object: no summary
  chooser_.answer = S_FALSE;         // the user gave up
  chooser_.choice = 3;
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {41}, true, Owner(), _variant_t(L""), _variant_t(9L)));
  EXPECT_EQ(9, FlagOf(41));
}

TEST_F(FlagList, RemovingAsksFirstAndReportsTheRun) {
  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);
  _variant_t none;
  driver_.AnswerMessageBox(IDNO);
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {41, 42}, false, Owner(), none, none));
  ASSERT_EQ(1u, driver_.messageBoxes.size());
  EXPECT_EQ("Czy na pewno usunąć flagę dla wybranych obiektów?", driver_.messageBoxes[0].text);
  EXPECT_EQ(UINT(MB_YESNO), driver_.messageBoxes[0].Buttons());
  EXPECT_EQ(UINT(MB_ICONQUESTION), driver_.messageBoxes[0].Icon());
  EXPECT_EQ(5, FlagOf(41));

  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41}, false, Owner(), none, none));
  EXPECT_EQ(-1, FlagOf(41));
  EXPECT_TRUE(host_->tips.empty());

  CVktObjectLock other;
  ASSERT_EQ(S_OK, other.Lock(db_->Lock(), L"INNA", L"Anna", 447, 42, 0));
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {43, 42, 41}, false, Owner(), none, none));
  EXPECT_EQ(-1, FlagOf(43));
  EXPECT_EQ(3, FlagOf(42));
  ASSERT_EQ(1u, host_->tips.size());
  const std::string& text = host_->tips[0].text;
  EXPECT_EQ(0u, text.find("Usunięto flagę dla 2 z 3 obiektów.\n\nWystąpiły następujące problemy:\n\n"));
  EXPECT_EQ('\n', text.back());
}

TEST_F(FlagList, TheAutomationProductChecksRightsAndMayVeto) {
  host_->px2 = true;
  Plain()->Execute(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa, uz_Zalogowany) VALUES (2, 'Ola', 1)");
  Plain()->Execute(L"UPDATE pd_Uzytkownik SET uz_Zalogowany = 0 WHERE uz_Id = 1");
  CFlagiWlasneImpl flags(host_->Factory(), 0, 10);
  _variant_t none;
  driver_.AnswerMessageBox(IDYES);
  // 41 carries flag 5, whose removal needs right 5402; 42 carries flag 3, free to remove.
  EXPECT_EQ(S_OK, flags.ChangeFlags(host_.get(), {41, 42}, false, Owner(), none, none));
  EXPECT_EQ(5, FlagOf(41));
  EXPECT_EQ(-1, FlagOf(42));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_NE(std::string::npos, host_->tips[0].text.find("5402"));
  ASSERT_EQ(2u, host_->hooks.size());  // before and after, for 42 only
  EXPECT_EQ(42, host_->hooks[0].objectId);
  host_->beforeAnswer = S_FALSE;
  driver_.AnswerMessageBox(IDYES);
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {43}, false, Owner(), none, none));
  EXPECT_EQ(5, FlagOf(43));
}

TEST_F(FlagList, NoFlagsOrNoChooserStopBeforeAnyChange) {
  CFlagiWlasneImpl empty(host_->Factory(), 447, 30);
  _variant_t none;
  EXPECT_EQ(S_FALSE, empty.ChangeFlags(host_.get(), {41}, true, Owner(), none, none));
  ASSERT_EQ(1u, host_->tips.size());
  EXPECT_EQ("Nie zdefiniowano flag własnych dla obiektu.", host_->tips[0].text);
  EXPECT_EQ("Flagi własne", host_->tips[0].title);

  CFlagiWlasneImpl flags(host_->Factory(), 447, 10);  // the chooser is not registered
  EXPECT_TRUE(FAILED(flags.ChangeFlags(host_.get(), {41}, true, Owner(), none, none)));
  EXPECT_EQ(2u, host_->tips.size());
  EXPECT_EQ(5, FlagOf(41));
  EXPECT_EQ(S_FALSE, flags.ChangeFlags(host_.get(), {}, true, Owner(), none, none));
}

}  // namespace
