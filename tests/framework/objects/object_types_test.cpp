// The host's object-type table and the per-object-type handler the host asks for in ERP mode with its
// document-management option on.
#include "framework/objects/object_types.h"

#include <set>

#include "morfalon/process_state.h"
#include "morfalon/rt_instance.h"
#include "platform/com/runtime.h"
#include "tests/framework/objects/change_log_host.h"
#include "tests/framework/objects/registered_host.h"
#include "tests/framework/objects/test_object.h"
#include "tests/static_class_factory.h"

namespace {

using esf_test::RegisteredHostFixture;

// Checks the object-type table first as data, by size, kinds and GUIDs, then through its lookup
// functions, and last through the handler created for a type. The handler tests put a fake class
// object in the process and vary one condition at a time: ERP mode, the host's switch, the table,
// the registration and the host instance. ERP mode and the instance cookie are process-wide state,
// which is why the fixture switches ERP mode off after each test.
TEST(ObjectTypes, TheTableHasItsSeventyNineEntries) {
  const auto& table = GetObjectTypeTable();
  ASSERT_EQ(79u, table.size());
  EXPECT_EQ(&table, &GetObjectTypeTable());  // built once
  int perKind[4] = {0, 0, 0, 0};
  std::set<LONG> types;
  for (const PdmObjectTypeEntry& e : table) {
    ASSERT_GE(e.kind, 0);
    ASSERT_LE(e.kind, 3);
    ++perKind[e.kind];
    EXPECT_LT(e.type, 0);
    EXPECT_TRUE(types.insert(e.type).second) << e.type;
    // This holds in both directions: a kind 0 entry must have the null GUID, and an entry of kind
    // 1, 2 or 3 must have another one.
    EXPECT_EQ(e.kind == 0, e.guid == GUID_NULL) << e.type;
  }
  // The four counts add up to the table's size: 32 + 28 + 17 + 2 = 79.
  EXPECT_EQ(32, perKind[0]);
  EXPECT_EQ(28, perKind[1]);
  EXPECT_EQ(17, perKind[2]);
  EXPECT_EQ(2, perKind[3]);
  const std::pair<LONG, GUID> given[] = {{-210, MakeGuid("3CC6CBBD-BC95-4FE4-B487-715D767E1D01")},
                                         {-209, MakeGuid("0115BE63-1084-439A-9938-A31DF11D8B70")},
                                         {-192, MakeGuid("B21B1A12-607B-4275-842E-5C8A318C97C2")}};
  for (const auto& g : given)
    for (const PdmObjectTypeEntry& e : table) {
      if (e.type == g.first) {
        EXPECT_EQ(g.second, e.guid);
      }
    }
}

TEST(ObjectTypes, LookupsCompareTypeAndKind) {
  struct Case {
    LONG type;
    int kind;  // -1: not in the table
  };
  const Case cases[] = {{-2, 0},   {-1, 0},   {-213, 0}, {-210, 1}, {-139, 1}, {-209, 2}, {-12, 2},
                        {-192, 3}, {-188, 3}, {-10, -1}, {0, -1},   {447, -1}, {448, -1}, {449, -1}};
  BOOL(*const byKind[4])
  (LONG) = {&IsObjectTypeOfKind0, &IsObjectTypeOfKind1, &IsObjectTypeOfKind2, &IsObjectTypeOfKind3};
  for (const Case& c : cases) {
    EXPECT_EQ(c.kind >= 0, IsKnownObjectType(c.type) != FALSE) << c.type;
    // Each type goes through all four functions: -210 must match kind 1 and fail for 0, 2 and 3,
    // while 447, with kind -1, must fail for all four.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.kind == k, byKind[k](c.type) != FALSE) << c.type << " kind " << k;
  }
  // The GUID takes no part in equality.
  EXPECT_EQ((PdmObjectTypeEntry{-2, GUID_NULL, 0}), (PdmObjectTypeEntry{-2, CLSID_CoObslugaPdm, 0}));
}

// ---- the handler ---------------------------------------------------------------------------------
// A handler class registered in the process.
struct Handler : esf_test::ComFake<IObslugaPdm> {
  [[nodiscard]] HRESULT Notify(LONG, LONG, LONG, LONG, VARIANT_BOOL) override { return S_OK; }
};

struct HandlerFactory : esf_test::StaticClassFactory {
  Handler* handler = nullptr;
  int created = 0;
  [[nodiscard]] HRESULT CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    ++created;
    // Hands out the one handler instead of a new object, so a test can compare the pointer it gets
    // with its own handler.
    return handler->QueryInterface(riid, ppv);
  }
};

// The host instance registered as the process's instance (Global Interface Table), ERP mode steered.
class PdmHandler : public RegisteredHostFixture {
 protected:
  // The class object is revoked while factory_ and handler_ still exist, because COM keeps a
  // pointer to the factory. registration_ stays 0 in a test that never called Register.
  void TearDown() override {
    CRtInstance::SetERP(false);
    if (registration_) CoRevokeClassObject(registration_);
    RegisteredHostFixture::TearDown();
  }
  void Register() {
    factory_.handler = &handler_;
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CoObslugaPdm, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &registration_));
  }
  void PdmType(LONG value) {
    Plain()->Execute((L"UPDATE sy_Parametr SET syp_PdmType = " + std::to_wstring(value)).c_str());
  }

  DWORD registration_ = 0;
  Handler handler_;
  HandlerFactory factory_;
};

TEST_F(PdmHandler, OutsideErpModeTheHostIsNotAsked) {
  Register();
  PdmType(1);
  // The start value differs from the expected 0, so a call that left it unwritten would be
  // noticed.
  LONG value = 5;
  EXPECT_EQ(S_OK, ReadPdmType(&value));
  EXPECT_EQ(0, value);
  EXPECT_FALSE(CreateObslugaPdm(-2, 0));
  EXPECT_EQ(0, host_->paramCalls);
  EXPECT_EQ(0, factory_.created);
}

TEST_F(PdmHandler, InErpModeTheSwitchAndTheTableDecide) {
  CRtInstance::SetERP(true);
  Register();
  LONG value = 5;
  EXPECT_EQ(S_OK, ReadPdmType(&value));
  EXPECT_EQ(0, value);
  EXPECT_FALSE(IsPdmTypeSet());
  EXPECT_FALSE(CreateObslugaPdm(-2, 0));  // switch off: none, even for a type in the table
  PdmType(3);
  EXPECT_EQ(S_OK, ReadPdmType(&value));
  EXPECT_EQ(3, value);
  EXPECT_FALSE(CreateObslugaPdm(447, 0));  // the module's own type is not in the table
  EXPECT_EQ(0, factory_.created);
  IObslugaPdmPtr created = CreateObslugaPdm(-2, 7);
  ASSERT_TRUE(created);
  EXPECT_EQ(static_cast<IObslugaPdm*>(&handler_), created.p);
  EXPECT_EQ(1, factory_.created);
}

TEST_F(PdmHandler, AnUnregisteredHandlerIsNoneWithoutAnError) {
  CRtInstance::SetERP(true);
  PdmType(1);
  EXPECT_TRUE(IsPdmTypeSet());
  // The switch is on and -192 is in the table, so the missing class object is the only reason for
  // an empty result.
  EXPECT_FALSE(CreateObslugaPdm(-192, 0));
}

TEST_F(PdmHandler, WithoutAHostInstanceTheSwitchIsOff) {
  CRtInstance::SetERP(true);
  VxlGetProcessState()->m_dwInstanceCookie = 0;
  LONG value = 5;
  EXPECT_EQ(S_OK, ReadPdmType(&value));
  EXPECT_EQ(0, value);
  EXPECT_EQ(E_POINTER, ReadPdmType(nullptr));
}

}  // namespace
