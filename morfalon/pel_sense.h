// The framework's type-ahead: an edit that finds records of the host while the person types, through a
// lookup-while-typing class of the host, offers them in a drop-down list, and opens the host's lookup
// window of the record kind (F2, F4 or Alt+Down). It keeps the chosen record's id and tells the edit's
// parent of every new choice (WM_COMMAND, the edit's id, PEL_SENSE_CHOSEN). Typing alone chooses
// nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "morfalon/vkt_host.h"
#include "morfalon/vkt_view.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlbase.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/wnd.h"

// The notification code of a choice.
constexpr WORD PEL_SENSE_CHOSEN = 9;

// The row context that business objects offer to scripts and to the lookup-while-typing fields.
struct ITrafnikCtxCtrls : IUnknown {
  [[nodiscard]] virtual HRESULT get_RowProperty(LONG property, VARIANT* value) = 0;  // 3
  [[nodiscard]] virtual HRESULT put_RowProperty(LONG property, VARIANT value) = 0;   // 4
};
ESF_IID(ITrafnikCtxCtrls, "DA24C774-3BB9-47D1-9EEA-DFA940F06F41");

// A lookup-while-typing class of the host. Its records come from a select SQL whose first column is
// the id and second the text shown (its own when the source given is not a text).
struct IVktTrafnik : IUnknown {
  [[nodiscard]] virtual HRESULT Init(IVktDataFactory* factory, VARIANT source, LONG maxRows,
                                     IUnknown* contextControls) = 0;
  // The records whose text begins with the typed text, case ignored, at most maxRows of them, as a
  // recordset (id, text).
  [[nodiscard]] virtual HRESULT Find(BSTR typed, IDispatch** rows) = 0;
  // The text of the record with the id; S_FALSE (and an empty text) when there is none.
  [[nodiscard]] virtual HRESULT GetText(VARIANT id, BSTR* text) = 0;
};
ESF_IID(IVktTrafnik, "0E7C2B61-5D4A-4F83-A1C9-7B3E58D20F46");

class CPelSenseSub : public CWnd {
 public:
  // The ids of the drop-down list (a list box beside the edit, in the edit's parent).
  static constexpr int IDC_DROPLIST = 0x7E51;

  CPelSenseSub();
  ~CPelSenseSub() override;
  CPelSenseSub(const CPelSenseSub&) = delete;
  CPelSenseSub& operator=(const CPelSenseSub&) = delete;

  // The search while typing: the data factory, the lookup-while-typing class (one that is not such a
  // class leaves the edit without a search), the most rows offered, its source, the context controls
  // (kept without a reference).
  void Init(IVktDataFactory* factory, REFCLSID trafnik, long maxRows, const _variant_t& source,
            ITrafnikCtxCtrls* contextControls);
  // The lookup window: the classes and contexts of the host; the lookup class with its context is the
  // one the window opens.
  void Init(REFCLSID listClass, REFCLSID listClass2, const _variant_t& listContext, REFCLSID lookup,
            const _variant_t& lookupContext, REFCLSID extra1, REFCLSID extra2);
  // Subclasses the edit; false when it cannot be.
  BOOL Install(CWnd* edit);
  // Shows the record whose id the value holds (empty for Null, Empty or an id the class does not know)
  // and makes it the chosen one, without a notice.
  void SetText(const _variant_t& id);
  // What a text typed but not picked comes to: the edit shows the chosen record's text (or is empty), so
  // nothing was typed; the typed text is the whole text of exactly one record, which is made the chosen one
  // (its parent told); or it names no record, or several.
  enum class Typed { kChosen, kTaken, kUnknown };
  [[nodiscard]] Typed TakeTypedText();
  // Without the edit: the text of the record whose id the value holds (empty for none), and the id of
  // the one record whose whole text the text is, spelt as typed (false when it names none, or several).
  std::string RecordText(const _variant_t& id);
  [[nodiscard]] bool FindWholeText(const std::string& text, _variant_t* id);
  // The select SQL the lookup window lists (first column the id, second the text); empty: its own.
  void SetLookupExternalFilter(const char* sql);
  const std::string& GetLookupExternalFilter() const { return m_strExternalFilter; }
  // The chosen record's id (Empty before a choice or after the text was cleared).
  const _variant_t& GetID() const { return m_id; }
  const std::string& GetDisplayText() const { return m_strText; }
  ITrafnikCtxCtrls* GetContextControls() const { return m_pContextControls; }
  // Kept without a reference: the business object offering them outlives the edit.
  void SetContextControls(ITrafnikCtxCtrls* contextControls) { m_pContextControls = contextControls; }
  HWND GetEdit() const { return m_hWnd; }
  HWND GetDropList() const { return m_list.m_hWnd; }

  // The lookup window of the lookup class with its context and title.
  virtual long ShowDictWnd();
  // The lookup window with a context and a title; S_OK when a record was chosen, S_FALSE when the
  // window was cancelled, or the error (shown in a box titled "Błąd").
  [[nodiscard]] virtual HRESULT ShowDictWnd(const _variant_t& context, const std::string& title);
  // Makes id the chosen record and tells the parent; the same id again changes nothing.
  virtual void SetIDInternal(const _variant_t& id);

  // What the lookup window gets besides its title: the handler of its events, and in the host's ERP mode
  // its second caption and flag.
  void SetLookupHandler(IUnknown* handler) { m_pLookupHandler = handler; }
  // The owner whose events the lookup window raises while it is shown, and the value it is given (none and
  // -1: no owner).
  void SetLookupOwner(IUnknown* hooks, LONG value) {
    m_pLookupOwner = hooks;
    m_nLookupOwnerValue = value;
  }
  void SetCaption2(const std::string& caption) { m_strCaption2 = caption; }
  void SetFlag2(bool on) { m_bFlag2 = on; }
  // The fields of the record last chosen in the lookup window, by name (empty before a choice there).
  typedef std::vector<std::pair<std::string, _variant_t>> ExtraData;
  const ExtraData& GetExtraData() const { return m_extra; }

  // Switches: the edit's text is a value of its own (else leaving the edit takes the record a text typed
  // whole names, TakeTypedText, and one that names none stays as typed, for the edit's owner to refuse);
  // clearing the edit clears the choice.
  bool m_bFreeText = true;
  bool m_bClearOnEmpty = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The lookup window of that lookup class; the lookup comes from the host's cache when it has one.
  [[nodiscard]] HRESULT ShowLookup(REFCLSID lookupClass, const _variant_t& context, const std::string& title);
  // Prepares the lookup after its Init, before its window opens; a failure is shown and ends the lookup.
  [[nodiscard]] virtual HRESULT InitLookup(IVktLookup* lookup) {
    (void)lookup;
    return S_OK;
  }
  // Keeps the chosen record's fields.
  void SetExtraData(Fields* fields);
  // A lookup record was chosen: its id and fields are taken (derived types load what they show first).
  virtual void OnLookupChosen(Fields* fields);
  // Shows the text in the edit without taking it as typed.
  void ShowChoiceText(const std::string& text);
  // The person typed: the records found go into the drop-down list.
  void OnTyped();
  // The record at the index of the drop-down list becomes the chosen one.
  void PickFromList(int index);
  void HideList();

  CComPtr<IVktDataFactory> m_pFactory;
  CComPtr<IVktTrafnik> m_pTrafnik;
  ITrafnikCtxCtrls* m_pContextControls = nullptr;
  CLSID m_lookupClass = GUID_NULL;
  _variant_t m_lookupContext;
  LONG m_nLookupOption = 0;
  std::string m_strLookupTitle;
  std::string m_strExternalFilter;
  _variant_t m_id;
  std::string m_strText;
  CComPtr<IUnknown> m_pLookupHandler;
  CComPtr<IUnknown> m_pLookupOwner;
  LONG m_nLookupOwnerValue = -1;
  std::string m_strCaption2;
  bool m_bFlag2 = false;
  ExtraData m_extra;

 private:
  class CDropList : public CListBox {
   public:
    CPelSenseSub* owner = nullptr;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  };
  CDropList m_list;
  bool m_bShowing = false;
};
