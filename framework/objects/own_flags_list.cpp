/*
 * Keeps one flag group's definitions in a recordset and uses them to fill a list's flag column,
 * show comment tips and change the flags of selected objects. SetFlag and RemoveFlag collect the
 * object ids from the grid, then the public ChangeFlags asks the user and runs one stored
 * procedure per object, using the right checks of own_flags.cpp. The recordset is shared state: it
 * is read on first need, replaced on a refresh notice, filtered for a while by BuildFlagValueList
 * and handed to the chooser. The data factory supplies the connection and the user.
 */
#include "framework/objects/own_flags_list.h"

#include "framework/objects/error_info.h"
#include "framework/objects/object_lock.h"
#include "framework/objects/sql_scalar.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_messages.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/app.h"

namespace {

const wchar_t kTitle[] = L"Flagi własne";

_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

// Falls back to the message for the HRESULT when the error carries no description. The narrow
// pointer belongs to text, so the result is copied before text goes away.
std::string Description(const _com_error& e) {
  const _bstr_t text = e.Description();
  const char* narrow = static_cast<const char*>(text);
  if (narrow && *narrow) return narrow;
  return VktMessageText(e.Error());
}

// The format must hold exactly two %d, which is why both LONG values are cast to int; output
// beyond 255 bytes would be cut.
std::string Format2(const char* format, LONG a, LONG b) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, int(a), int(b));
  return buffer;
}

}  // namespace

CFlagiWlasneImpl::CFlagiWlasneImpl(IVktDataFactory* factory, LONG objectType, LONG group)
    : factory_(factory), objectType_(objectType), group_(group) {
  if (factory_) factory_->AddRef();
}

CFlagiWlasneImpl::~CFlagiWlasneImpl() {
  // The recordset is let go before the factory whose connection it was opened on.
  flags_ = nullptr;
  if (factory_) factory_->Release();
}

// Gives null without a factory or when the factory fails, so callers must expect it; LoadFlags
// answers E_POINTER then.
CComPtr<IUnknown> CFlagiWlasneImpl::Connection() {
  CComPtr<IUnknown> connection;
  if (factory_ && FAILED(factory_->GetConnection(&connection))) connection.Release();
  return connection;
}

HRESULT CFlagiWlasneImpl::LoadFlags(bool force) {
  if (flags_ && !force) return S_OK;
  try {
    _ConnectionPtr connection;
    connection.QueryFrom(Connection());
    if (!connection) return E_POINTER;
    _CommandPtr command = AdoBoundCommand(
        connection, L"SELECT flg_Id, flg_Numer, flg_Text FROM fl__Flagi WHERE flg_IdGrupy = ?", {_variant_t(group_)});
    _RecordsetPtr rs;
    const HRESULT hr = rs.CreateInstance(CLSID_AdoRecordset);
    if (FAILED(hr)) return hr;
    // A client-side static cursor supports Filter, which BuildFlagValueList needs, and a true
    // record count, which ChangeFlags compares with 0.
    rs->PutCursorLocation(adUseClient);
    // The connection argument is left out because the command already carries its own.
    rs->Open(_variant_t(static_cast<IDispatch*>(command.GetInterfacePtr())), vtMissing, adOpenStatic, adLockReadOnly,
             adCmdText);
    // Replaced only once the new recordset is open, so a failed read leaves the earlier one in
    // place.
    flags_ = rs;
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

std::wstring CFlagiWlasneImpl::BuildFlagValueList(LONG flagCount) {
  std::wstring list = L"(brak)";
  if (FAILED(LoadFlags(false)) || !flags_) return list;
  // The filter is put back at the end because others use the same recordset.
  const _variant_t kept = flags_->GetFilter();
  for (LONG n = 1; n <= flagCount; ++n) {
    // Setting the filter moves to the first match, or to EOF without one. With flagCount 3 and
    // only flags 1 "A" and 3 "C", the list becomes "(brak)", "A", " ", "C", so number 3 still
    // finds its text at index 3.
    flags_->PutFilter(_variant_t(VktFormatW(L"flg_Numer = %d", int(n)).c_str()));
    std::wstring text = L" ";
    if (!flags_->GetadoEOF()) {
      const _variant_t value = flags_->GetCollect(L"flg_Text");
      if (value.vt == VT_BSTR && value.bstrVal) text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    }
    list += L"\n" + text;
  }
  flags_->PutFilter(kept);
  return list;
}

void CFlagiWlasneImpl::ShowFlagTip(IVktInstance* instance, const VARIANT& flagText, const VARIANT& comment,
                                   HWND window) {
  if (!instance || comment.vt != VT_BSTR || !comment.bstrVal || SysStringLen(comment.bstrVal) == 0) return;
  _bstr_t title = flagText.vt == VT_BSTR ? _bstr_t(flagText.bstrVal, true) : _bstr_t(L"Komentarz");
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  (void)instance->ShowInfoTip(title, comment.bstrVal, window);
}

HRESULT CFlagiWlasneImpl::ChangeFlags(IVktInstance* instance, const std::vector<LONG>& selected, bool set, HWND owner,
                                      const VARIANT& rowComment, const VARIANT& rowFlag) {
  if (selected.empty()) return S_FALSE;
  const CComPtr<IUnknown> connection = Connection();
  _variant_t flag = Null();
  _bstr_t comment;
  if (set) {
    // Several objects may carry different flags, so only a single selection gives the chooser
    // starting values.
    if (selected.size() == 1) {
      if (!VariantIsNull(rowFlag)) flag = rowFlag;
      if (rowComment.vt == VT_BSTR) comment = _bstr_t(rowComment.bstrVal, true);
    }
    if (FAILED(LoadFlags(false)) || !flags_ || flags_->GetRecordCount() == 0) {
      if (instance)
        // The tip is itself the report: one the host cannot show has nowhere further to go.
        (void)instance->ShowInfoTip(_bstr_t(kTitle), _bstr_t(L"Nie zdefiniowano flag własnych dla obiektu."), owner);
      return S_FALSE;
    }
    CComPtr<IVktFlagChooser> chooser;
    CComPtr<IUnknown> unknown;
    HRESULT hr = unknown.CoCreateInstance(CLSID_VktFlagChooser);
    if (SUCCEEDED(hr)) {
      // The object is brought to its running state before it is asked for the chooser interface.
      hr = OleRun(unknown);
      if (SUCCEEDED(hr)) hr = unknown.QueryInterface(&chooser);
    }
    if (SUCCEEDED(hr)) {
      // The chooser may replace this string, so it gets a copy of its own; attaching the result
      // without copying then makes comment its owner, also after a failure.
      BSTR chosenComment = comment.copy();
      hr = chooser->ChooseFlag(factory_, flags_, group_, selected.size() == 1 ? VARIANT_TRUE : VARIANT_FALSE, &flag,
                               &chosenComment);
      comment = _bstr_t(chosenComment, false);
    }
    if (FAILED(hr)) {
      if (instance) ReportComError(instance, owner, hr, chooser, IID_IVktFlagChooser);
      return hr;
    }
    // S_FALSE means the user gave up, and nothing has been locked or written yet.
    if (hr != S_OK) return S_FALSE;
  } else if (AfxMessageBox("Czy na pewno usunąć flagę dla wybranych obiektów?", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return S_FALSE;
  }

  std::string problems;
  LONG done = 0;
  // The locks of the run are released when it is over, after its notice.
  CVktLockRegistry locks;
  locks.SetDataFactory(factory_);
  try {
    LONG user = 0;
    const CComQIPtr<IVktUserContext> context(factory_);
    if (context) {
      // Raised so that the outer catch turns it into a line of the problems; without a user
      // context the user stays 0.
      if (const HRESULT hr = context->GetUserId(&user); FAILED(hr)) _com_issue_error(hr);
    }
    _ConnectionPtr active;
    active.QueryFrom(connection);
    _CommandPtr command;
    // Told with the run's other problems, so that a flag that was never set does not pass in silence.
    const HRESULT hr = command.CreateInstance(CLSID_AdoCommand);
    if (FAILED(hr)) _com_issue_error(hr);
    command->PutRefActiveConnection(active);
    command->PutCommandType(adCmdStoredProc);
    // Both procedures take the group, user and object; only setting adds the flag and comment. The
    // command is built once, and the loop changes just the object id.
    command->PutCommandText(set ? L"spFlaguj" : L"spZdejmijFlage");
    ParametersPtr parameters = command->GetParameters();
    parameters->Append(command->CreateParameter(L"@IdGrupyFlag", adInteger, adParamInput, 4, _variant_t(group_)));
    parameters->Append(command->CreateParameter(L"@IdUzytkownika", adInteger, adParamInput, 4, _variant_t(user)));
    _ParameterPtr objectId = command->CreateParameter(L"@IdObiektu", adInteger, adParamInput, 4, _variant_t(0L));
    parameters->Append(objectId);
    _variant_t flagText = Null();
    _variant_t commentValue = Null();
    if (set) {
      std::wstring text = comment.length() ? std::wstring(static_cast<const wchar_t*>(comment)) : std::wstring();
      if (text.size() > 1000) text.resize(1000);
      commentValue = _variant_t(text);
      parameters->Append(command->CreateParameter(L"@IdFlagi", adInteger, adParamInput, 4, flag));
      parameters->Append(command->CreateParameter(L"@Komentarz", adVarWChar, adParamInput, 1000, commentValue));
      if (flag.vt == VT_I4) flagText = GetFlagText(connection, flag.lVal);
    }

    const CComQIPtr<IPx2Instance> px2(instance);
    for (LONG id : selected) {
      // The inner try confines an error to its object, so the remaining ones are still processed.
      try {
        if (objectType_ != 0 && FAILED(locks.Lock(objectType_, id, 0))) {
          problems += locks.GetLastMessage() + "\n";
          continue;
        }
        if (px2) {
          // Setting needs the right to the new flag, the same for each object; removing needs the
          // right to the flag the object carries now, so that one is looked up per object.
          const _variant_t rightFlag = set ? flag : GetObjectFlagId(connection, group_, id);
          if (!CheckFlagRight(instance, connection, rightFlag, &problems, set ? &GetFlagSetRight : &GetFlagClearRight))
            continue;
          // A veto skips the object without a problem line. On removal the flag, text and comment
          // passed here are all VT_NULL.
          if (px2->BeforeFlagSet(group_, id, flag, flagText, commentValue) != S_OK) continue;
        }
        objectId->PutValue(_variant_t(id));
        command->Execute(nullptr, nullptr, adCmdStoredProc | adExecuteNoRecords);
        ++done;
        // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
        if (px2) (void)px2->AfterFlagSet(group_, id, flag, flagText, commentValue);
      } catch (const _com_error& e) {
        problems += Description(e) + "\n";
      }
    }
  } catch (const _com_error& e) {
    problems += Description(e) + "\n";
  }

  std::string summary;
  // With five objects of which one is locked, the tip says 4 of 5 and then lists the lock's
  // message. A single object gets no summary: success shows nothing, failure shows only its
  // problem.
  if (selected.size() > 1)
    summary = Format2(set ? "Dodano/zmieniono flagę dla %d z %d obiektów." : "Usunięto flagę dla %d z %d obiektów.",
                      done, LONG(selected.size()));
  std::string shown = summary;
  if (!problems.empty())
    shown = summary.empty() ? problems : summary + "\n\nWystąpiły następujące problemy:\n\n" + problems;
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  if (!shown.empty() && instance) (void)instance->ShowInfoTip(_bstr_t(kTitle), _bstr_t(shown.c_str()), owner);
  // One changed object is enough for S_OK, even if others failed.
  return done > 0 ? S_OK : S_FALSE;
}

bool CFlagiWlasneImpl::OnRefresh(LONG kind, REFCLSID key) {
  if (kind < 1 || kind > 3 || key != CLSID_VktFlagChooser) return false;
  // A list that cannot be read now is read again, and its absence told, when the flags are next used.
  (void)LoadFlags(true);
  // True means the notice concerned the flags, even if the reload failed; the overload below then
  // rebuilds the columns.
  return true;
}

void CFlagiWlasneImpl::OnRefresh(LONG kind, REFCLSID key, const std::vector<CBaseCnt*>& lists) {
  if (!OnRefresh(kind, key)) return;
  for (CBaseCnt* list : lists) SetupFlagColumn(list);
}

int CFlagiWlasneImpl::FindFlagColumn(const CMapCustGridCfg& columns) {
  for (size_t i = 0; i < columns.columns.size(); ++i)
    if (columns.columns[i].kind == PCC_KIND_FLAG) return int(i);
  return -1;
}

bool CFlagiWlasneImpl::SetupFlagColumn(CBaseCnt* list) {
  if (!list) return false;
  const int column = FindFlagColumn(list->GetGridCfg());
  if (column < 0) return false;
  CCustColCfg& flag = list->GetGridCfg().columns[size_t(column)];
  flag.valueList = _com_util::ToUtf8(BuildFlagValueList(CRtInstance::LiczbaFlag()));
  flag.extension = dorn_lpszFlagiExt;
  // Only a grid that already has a window is told to update; otherwise the change stays in the
  // configuration.
  if (list->GetGrid() && list->GetGrid()->m_hWnd) list->UpdateGridWndCfg();
  return true;
}

void CFlagiWlasneImpl::ShowFlagTip(CBaseCnt* list, ROWCOL row) {
  CBaseGrid* grid = list ? list->GetGrid() : nullptr;
  if (!grid) return;
  ShowFlagTip(CRtInstance::GetInstanceNoAssert(), grid->GetValueFromRow(row, _variant_t(L"flg_Text")),
              grid->GetValueFromRow(row, _variant_t(L"flw_Komentarz")), grid->m_hWnd);
}

HRESULT CFlagiWlasneImpl::ChangeFlags(CBaseCnt* list, bool set, HWND owner) {
  CBaseGrid* grid = list ? list->GetGrid() : nullptr;
  if (!grid) return S_FALSE;
  std::vector<LONG> selected;
  std::vector<ROWCOL> rows;
  // Without a key field, column number 0 is used in place of a field name.
  const _variant_t key = grid->GetKeyField().empty() ? _variant_t(0L) : _variant_t(grid->GetKeyField().c_str());
  CListEnum rowsOf;
  if (rowsOf.Reset(grid))
    for (ROWCOL row = 0; rowsOf.Next(row);) {
      const LONG id = VariantToLongOr(grid->GetValueFromRow(row, key), 0);
      // Rows without a usable key are dropped from both vectors, which keeps them parallel and
      // makes the single-row test below count only real objects.
      if (id == 0) continue;
      selected.push_back(id);
      rows.push_back(row);
    }
  _variant_t comment, flag;
  if (set && rows.size() == 1) {
    comment = grid->GetValueFromRow(rows[0], _variant_t(L"flw_Komentarz"));
    flag = grid->GetValueFromRow(rows[0], _variant_t(L"flw_IdFlagi"));
  }
  return ChangeFlags(CRtInstance::GetInstanceNoAssert(), selected, set, owner, comment, flag);
}
