// CFlagiWlasneImpl: what a framework list needs to show and change own flags of its objects: the
// group's flags, the flag column's value list, the comment tip, and setting or removing the flag of
// the selected objects through the host's procedures. A list enables it by holding one; no list of
// this module does.
#pragma once

#include <string>
#include <vector>

#include "framework/objects/own_flags.h"
#include "morfalon/grid_cnt.h"
#include "platform/atl/atlbase.h"

// The host's flag chooser: the user picks a flag of the group and writes a comment. flagId and
// comment come in with the starting values (VT_NULL / null when none) and go out with the choice;
// S_FALSE: the user gave up.
struct IVktFlagChooser : IUnknown {
  [[nodiscard]] virtual HRESULT ChooseFlag(IVktDataFactory* factory, IDispatch* flags, LONG group, VARIANT_BOOL single,
                                           VARIANT* flagId, BSTR* comment) = 0;
};
ESF_IID(IVktFlagChooser, "3D8BE332-97D9-497A-BECE-A95E3EC8E08C");
// The chooser's class; also the key of the refresh notice sent when flags change.
inline constexpr CLSID CLSID_VktFlagChooser = MakeGuid("46495071-0B05-4B48-885E-BFA662B62AE8");

class CFlagiWlasneImpl {
 public:
  // factory: the list's data factory (its connection and user); objectType: the list's object type
  // (0: the objects are not locked while their flags change); group: the flag group.
  CFlagiWlasneImpl(IVktDataFactory* factory, LONG objectType, LONG group);
  ~CFlagiWlasneImpl();
  CFlagiWlasneImpl(const CFlagiWlasneImpl&) = delete;
  CFlagiWlasneImpl& operator=(const CFlagiWlasneImpl&) = delete;

  // The group's flags (flg_Id, flg_Numer, flg_Text), read unless read already and not forced.
  [[nodiscard]] HRESULT LoadFlags(bool force);
  _Recordset* GetFlags() const { return flags_; }
  // The flag column's value list: "(brak)", then for each flag number 1..flagCount a line feed and
  // the text of the group's flag of that number (one blank when there is none). A flag number thus
  // indexes the list.
  std::wstring BuildFlagValueList(LONG flagCount);
  // The comment of a row's flag as a tip titled by the flag's text ("Komentarz" without one); nothing
  // for a NULL or empty comment.
  void ShowFlagTip(IVktInstance* instance, const VARIANT& flagText, const VARIANT& comment, HWND window);
  // Sets (after the user chose a flag) or removes (after the user confirmed) the flag of each
  // selected object, in order. rowComment and rowFlag: the flag of the one selected row, the chooser's
  // starting values. Every object that fails adds a line to the problems; the summary (with more
  // than one object) and the problems are shown as a tip at owner. S_FALSE when nothing was done.
  [[nodiscard]] HRESULT ChangeFlags(IVktInstance* instance, const std::vector<LONG>& selected, bool set, HWND owner,
                                    const VARIANT& rowComment, const VARIANT& rowFlag);
  // A refresh notice: kinds 1 to 3 for the chooser's key reload the flags. Answers whether they were.
  bool OnRefresh(LONG kind, REFCLSID key);
  // The same, with the flag column of each of the view's lists built again.
  void OnRefresh(LONG kind, REFCLSID key, const std::vector<CBaseCnt*>& lists);

  // ---- on a list's grid ----
  // The list's flag column: the first column of kind PCC_KIND_FLAG; -1 for none.
  static int FindFlagColumn(const CMapCustGridCfg& columns);
  // Gives the list's flag column its value list (the host's flag count of entries) and the flags'
  // extension attribute; false when the list has no flag column.
  bool SetupFlagColumn(CBaseCnt* list);
  // The comment of a row's flag as a tip at the grid (the row's flg_Text and flw_Komentarz).
  void ShowFlagTip(CBaseCnt* list, ROWCOL row);
  // Sets or removes the flag of the list's selected objects (their keys); one selected row starts the
  // chooser from its flw_IdFlagi and flw_Komentarz.
  [[nodiscard]] HRESULT SetFlag(CBaseCnt* list, HWND owner) { return ChangeFlags(list, true, owner); }
  [[nodiscard]] HRESULT RemoveFlag(CBaseCnt* list, HWND owner) { return ChangeFlags(list, false, owner); }

 private:
  CComPtr<IUnknown> Connection();
  [[nodiscard]] HRESULT ChangeFlags(CBaseCnt* list, bool set, HWND owner);

  IVktDataFactory* factory_;  // reference held
  LONG objectType_;
  LONG group_;
  _RecordsetPtr flags_;
};
