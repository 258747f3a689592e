// A business object for list-command tests: the test object whose item and dialog calls only write
// themselves into a shared log and answer what the test sets, created by class through a class
// object the test registers.
#pragma once

#include <string>
#include <vector>

#include "tests/framework/objects/test_object.h"
#include "tests/static_class_factory.h"

namespace esf_test {

// Lets a service under test create business objects by class while the test watches from outside.
// Registering the classes puts two factories into COM. Each item a factory makes gets a raw
// pointer to one shared script, takes its answers from it and appends its calls to the script's
// log. So a test sets the answers, runs the service and compares the log. The script lives in the
// registering object, which must therefore outlive the items made through it.
inline constexpr CLSID kRecordingItemClsid = MakeGuid("6C1F0A7E-2B4D-4E83-9A5C-7D0E1B2F3A49");
inline constexpr CLSID kRecordingItemClsid2 = MakeGuid("6C1F0A7E-2B4D-4E83-9A5C-7D0E1B2F3A4A");

struct ItemScript {
  HRESULT newResult = S_OK, loadResult = S_OK, beginEditResult = S_OK;
  std::vector<HRESULT> dialogResults;  // one per dialog, in order; S_OK when they run out
  // Shared by both classes, so an "A" item and a "B" item never get the same id from one script.
  LONG nextId = 100;
  std::vector<std::string> log;  // "<class> <call> <argument>"
};

class RecordingItem : public TestObject {
 public:
  RecordingItem(ItemScript* script, const char* name) : script_(script), name_(name) {}
  [[nodiscard]] HRESULT New(IVktDataFactory*, VARIANT context) override {
    return Note("New", context, script_->newResult);
  }
  [[nodiscard]] HRESULT Load(IVktDataFactory*, VARIANT id) override { return Note("Load", id, script_->loadResult); }
  [[nodiscard]] HRESULT NewFromSource(IVktDataFactory*, VARIANT id) override { return Note("NewFromSource", id, S_OK); }
  [[nodiscard]] HRESULT BeginEdit() override { return Note("BeginEdit", _variant_t(), script_->beginEditResult); }
  [[nodiscard]] HRESULT EndEdit() override { return Note("EndEdit", _variant_t(), S_OK); }
  [[nodiscard]] HRESULT EditInDialog(IVktWnd*, IUnknown*) override { return Dialog("EditInDialog"); }
  [[nodiscard]] HRESULT ShowInDialog(IVktWnd*, IVktInstance*) override { return Dialog("ShowInDialog"); }
  [[nodiscard]] HRESULT DeleteWithConfirmation(IVktWnd*, IVktInstance*) override {
    return Dialog("DeleteWithConfirmation");
  }
  [[nodiscard]] HRESULT PrintObject(IVktWnd*, IVktInstance*) override { return Dialog("PrintObject"); }
  [[nodiscard]] HRESULT GetId(VARIANT* id) override {
    // Zero means no id was taken yet. The first call takes the script's counter, 100 for the first
    // item asked and 101 for the next, and later calls on the same item repeat its number.
    if (!id_) id_ = script_->nextId++;
    _variant_t value(id_);
    return VariantCopy(id, &value);
  }

 private:
  // Logs the call and passes the scripted answer through, so a call that is told to fail still
  // leaves its line.
  HRESULT Note(const char* call, const VARIANT& arg, HRESULT answer) {
    _variant_t text;
    std::string value;
    // An empty argument, or one that does not convert to text, adds nothing, not even the space:
    // LONG 3 gives "A New 3", an empty context gives "A New".
    if (arg.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&text, &arg, 0, VT_BSTR)))
      value = " " + _com_util::ToUtf8(text.bstrVal, SysStringLen(text.bstrVal));
    script_->log.push_back(name_ + " " + call + value);
    return answer;
  }
  // Takes the oldest scripted answer off the queue. With {S_FALSE, E_FAIL} the first dialog
  // answers S_FALSE, the second E_FAIL and the third S_OK, whichever item or dialog call asks.
  HRESULT Dialog(const char* call) {
    HRESULT answer = S_OK;
    if (!script_->dialogResults.empty()) {
      answer = script_->dialogResults.front();
      script_->dialogResults.erase(script_->dialogResults.begin());
    }
    return Note(call, _variant_t(), answer);
  }
  ItemScript* script_;
  std::string name_;
  LONG id_ = 0;
};

class RecordingItemFactory : public StaticClassFactory {
 public:
  RecordingItemFactory(ItemScript* script, const char* name) : script_(script), name_(name) {}
  [[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* item = new RecordingItem(script_, name_);
    const HRESULT hr = item->QueryInterface(riid, ppv);
    // QueryInterface has taken the caller's reference by now, so the factory lets go of its own
    // and the caller is left as the owner.
    item->Release();
    return hr;
  }

 private:
  ItemScript* script_;
  // Kept as a pointer, not a copy: the text has to live as long as the factory, as a string
  // literal does.
  const char* name_;
};

// Registers the two recording classes ("A" and "B") for its life.
class RecordingClasses {
 public:
  RecordingClasses() {
    EXPECT_EQ(S_OK,
              CoRegisterClassObject(kRecordingItemClsid, &a_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookieA_));
    EXPECT_EQ(S_OK,
              CoRegisterClassObject(kRecordingItemClsid2, &b_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookieB_));
  }
  // Revoking comes before the factories, members of this object, are destroyed, so COM is not left
  // with pointers to them.
  ~RecordingClasses() {
    CoRevokeClassObject(cookieA_);
    CoRevokeClassObject(cookieB_);
  }
  RecordingClasses(const RecordingClasses&) = delete;
  RecordingClasses& operator=(const RecordingClasses&) = delete;
  ItemScript script;

 private:
  // Both factories take the address of the script, which is declared above them and so is built
  // before them and destroyed after them.
  RecordingItemFactory a_{&script, "A"}, b_{&script, "B"};
  DWORD cookieA_ = 0, cookieB_ = 0;
};

}  // namespace esf_test
