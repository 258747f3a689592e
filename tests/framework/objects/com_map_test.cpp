// A document class built the module's way: ATL root and COM map with the framework's entries, created
// as CVktComObject. One identity answers exactly the framework's interfaces.
#include "framework/module/vkt_com_object.h"
#include "platform/atl/atlcom.h"
#include "tests/framework/objects/test_object.h"

namespace {

// CComObjectRootEx brings the reference counting and CComVktObject the framework's implementation,
// while the map below decides what QueryInterface answers.
class CCoMapDoc : public CComObjectRootEx<CComSingleThreadModel>, public CComVktObject {
 public:
  // The one descriptor given here is what GetDescriptorCount reports at the end of the test.
  CCoMapDoc() { EXPECT_EQ(S_OK, SetDescriptors(esf_test::kElementSets, 1)); }
  BEGIN_COM_MAP(CCoMapDoc)
  COM_INTERFACE_ENTRY(IVktDataSet)
  VKT_OBJECT_COM_MAP_ENTRIES()
  END_COM_MAP()
  CLSID GetCLSID() override { return esf_test::kTestClsid; }
};

TEST(DocumentComMap, AnswersTheFrameworkInterfacesWithOneIdentity) {
  auto* raw = new CVktComObject<CCoMapDoc>();
  // Holds the object while the paired queries and releases below run, so its count cannot fall to
  // zero before the last Release.
  raw->AddRef();
  IUnknown* identity = nullptr;
  ASSERT_EQ(S_OK, raw->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
  for (const IID& iid :
       {IID_IVktDataSet, IID_IVktData, IID_IVktDataSetup, IID_IVktDataCallback, IID_IVktItem, IID_IPersist,
        IID_IVktItemView, IID_IVktWnd, IID_IOleWindow, IID_IVktText, IID_ISupportErrorInfo}) {
    IUnknown* answer = nullptr;
    ASSERT_EQ(S_OK, raw->QueryInterface(iid, reinterpret_cast<void**>(&answer)));
    IUnknown* back = nullptr;
    // With several base interfaces the answered pointers may differ, and COM compares objects only
    // by the pointer returned for IID_IUnknown.
    ASSERT_EQ(S_OK, answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)));
    EXPECT_EQ(identity, back);
    back->Release();
    answer->Release();
  }
  for (const IID& iid :
       {IID_IVktPx2Events, IID_IVktItemSerializer, IID_IStateChangeObservable, IID_IVktObjProperties}) {
    // A refused query hands out no reference, so this loop has nothing to release.
    IUnknown* answer = nullptr;
    EXPECT_EQ(E_NOINTERFACE, raw->QueryInterface(iid, reinterpret_cast<void**>(&answer)));
  }
  LONG count = 0;
  IVktDataSetup* setup = nullptr;
  ASSERT_EQ(S_OK, raw->QueryInterface(IID_IVktDataSetup, reinterpret_cast<void**>(&setup)));
  EXPECT_EQ(S_OK, setup->GetDescriptorCount(&count));
  EXPECT_EQ(1, count);
  setup->Release();
  identity->Release();
  raw->Release();
}

}  // namespace
