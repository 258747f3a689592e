/*
 * Reads own-flag definitions and assignments through single-value queries, checks the user's right
 * to a flag, and gives an object its flag while it is being saved. The getters share one helper
 * that turns a COM error into VT_NULL, so callers test for VT_I4 instead of catching.
 * ApplyDefaultFlag builds on them: for a new object it looks up the group's default flag, checks
 * the right, asks the host's IPx2Instance, inserts the row and then reports it. For an edited
 * object it at most appends a comment through a stored procedure.
 */
#include "framework/objects/own_flags.h"

#include <algorithm>

#include "framework/objects/host_calls.h"
#include "framework/objects/sql_scalar.h"
#include "platform/com/comdef.h"

namespace {

// VT_NULL is set by hand because a new variant is VT_EMPTY; as a parameter value it reaches the
// database as NULL.
_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

// One scalar query; any failure is no value.
_variant_t Scalar(IUnknown* connection, DataTypeEnum type, LONG size, const std::wstring& sql) {
  try {
    CSqlScalarCommand command;
    command.Init(connection, type, size);
    _variant_t value = command.Execute(sql);
    // When no row matches, the select assigns nothing and the value can stay VT_EMPTY; folding it
    // into VT_NULL gives callers one form of "no value".
    if (value.vt == VT_EMPTY) return Null();
    return value;
  } catch (const _com_error&) {
    return Null();
  }
}

std::wstring Cut(const std::wstring& text, size_t chars) { return text.size() > chars ? text.substr(0, chars) : text; }

_ParameterPtr Integer(_Command* command, const wchar_t* name, const _variant_t& value) {
  return command->CreateParameter(name, adInteger, adParamInput, 4, value);
}

}  // namespace

// ---- queries -------------------------------------------------------------------------------------
_variant_t GetObjectFlagId(IUnknown* connection, LONG group, LONG objectId) {
  return Scalar(
      connection, adInteger, 4,
      VktFormatW(L"select ? = flw_IdFlagi from fl_Wartosc where flw_IdGrupyFlag = %ld and flw_IdObiektu = %ld",
                 long(group), long(objectId)));
}

// The column name becomes part of the SQL text, because a parameter cannot stand for a name; it
// must therefore come from code, like the literals the two getters below pass.
_variant_t GetFlagColumnValue(IUnknown* connection, LONG flagId, const std::wstring& column) {
  return Scalar(connection, adInteger, 4,
                VktFormatW(L"select ? = %ls from fl__Flagi where flg_Id = %ld", column.c_str(), long(flagId)));
}

_variant_t GetFlagSetRight(IUnknown* connection, LONG flagId) {
  return GetFlagColumnValue(connection, flagId, L"flg_IdUprNadaj");
}

_variant_t GetFlagClearRight(IUnknown* connection, LONG flagId) {
  return GetFlagColumnValue(connection, flagId, L"flg_IdUprZdejmij");
}

_variant_t GetDefaultFlagId(IUnknown* connection, LONG group) {
  return Scalar(
      connection, adInteger, 4,
      VktFormatW(L"select ? = flg_Id from fl__Flagi where flg_IdGrupy = %ld and flg_Domyslna = 1", long(group)));
}

_variant_t GetFlagText(IUnknown* connection, LONG flagId) {
  return Scalar(connection, adVarChar, 50,
                VktFormatW(L"select ? = flg_Text from fl__Flagi where flg_Id = %ld", long(flagId)));
}

_variant_t GetFlagDefaultComment(IUnknown* connection, LONG flagId) {
  return Scalar(connection, adVarChar, 1000,
                VktFormatW(L"select ? = flg_DomyslnyKomentarz from fl__Flagi where flg_Id = %ld", long(flagId)));
}

// ---- rights and messages -------------------------------------------------------------------------
bool CheckFlagRight(IVktInstance* instance, IUnknown* connection, const VARIANT& flagId, std::string* message,
                    FlagRightGetter getter) {
  if (flagId.vt != VT_I4 || !getter) return true;
  const _variant_t right = getter(connection, flagId.lVal);
  if (right.vt != VT_I4) return true;
  std::wstring info;
  // Only S_OK grants the right; S_FALSE or an error code refuses it.
  if (VktRightCheck(instance, right.lVal, &info) == S_OK) return true;
  if (message) {
    const std::string text = _com_util::ToUtf8(info);
    // The text is looked for anywhere in message: ten objects refused with the same text leave one
    // line, and an empty text, found in any string, adds not even a line feed.
    if (message->find(text) == std::string::npos) *message += text + "\n";
  }
  return false;
}

void ShowFlagsMessage(IVktInstance* instance, const std::string& text) {
  if (!instance) return;
  // The window is reached in steps, from instance to frame to active view to IOleWindow; a step
  // that yields nothing ends the call without a tip.
  const CComQIPtr<IVktFrame> frame(instance);
  if (!frame) return;
  CComPtr<IUnknown> view;
  if (FAILED(frame->GetActiveService(&view)) || !view) return;
  const CComQIPtr<IOleWindow> window(view.p);
  HWND hwnd = nullptr;
  if (!window || FAILED(window->GetWindow(&hwnd)) || !hwnd) return;
  _bstr_t title(L"Flagi własne");
  _bstr_t body(text.c_str());
  // The tip is itself the report: one the host cannot show has nowhere further to go.
  (void)instance->ShowInfoTip(title, body, hwnd);
}

// ---- the default flag of a saved object ----------------------------------------------------------
[[nodiscard]] HRESULT ApplyDefaultFlag(CObiektZObslugaAutoFlag& object, IVktInstance* instance) {
  if (!object.HasAutoFlag()) return S_OK;
  const LONG group = object.GetAutoFlagGroup();
  if (group == VKT_NO_FLAG) return S_OK;
  try {
    LONG user = 0;
    const HRESULT userResult = object.GetAutoFlagUser(&user);
    // A user that cannot be told is not written as one.
    if (FAILED(userResult)) return userResult;
    const wchar_t* commentText = object.GetAutoFlagComment();
    const std::wstring comment = commentText ? commentText : L"";
    const LONG state = object.GetEditState();
    const CComPtr<IUnknown> connection = object.GetConnection();

    if (state == VKT_EDIT_NEW) {
      const _variant_t defaultFlag = GetDefaultFlagId(connection, group);
      const bool hasDefault = defaultFlag.vt == VT_I4;
      // The text and default comment are read for the two hooks only; the INSERT takes the comment
      // from fl__Flagi itself.
      const _variant_t flagText = hasDefault ? GetFlagText(connection, defaultFlag.lVal) : Null();
      const _variant_t defaultComment = hasDefault ? GetFlagDefaultComment(connection, defaultFlag.lVal) : Null();
      const LONG objectId = object.GetObjectId();
      const CComQIPtr<IPx2Instance> px2(instance);
      // The right check and both hooks concern the default flag, so a group without one skips
      // them.
      const bool hooks = px2 && hasDefault;
      if (hooks) {
        std::string message;
        if (!CheckFlagRight(instance, connection, defaultFlag, &message, &GetFlagSetRight)) {
          ShowFlagsMessage(instance, message);
          return S_OK;
        }
        // Any answer but S_OK is a veto: no row is written, yet S_OK goes back so that the save
        // continues.
        if (px2->BeforeFlagSet(group, objectId, defaultFlag, flagText, defaultComment) != S_OK) return S_OK;
      }

      _ConnectionPtr active(connection.p);
      _CommandPtr command;
      HRESULT hr = command.CreateInstance(CLSID_AdoCommand);
      if (FAILED(hr)) return hr;
      command->PutRefActiveConnection(active);
      command->PutCommandType(adCmdText);
      // The default and the explicit flag both qualify, and TOP 1 with the descending order keeps
      // the higher id. With default 3 and explicit 7, flag 7 is stored with the object's comment
      // alone; with default 9 and explicit 7, flag 9 is stored with its default comment followed
      // by the object's. If neither exists in the group, no row is inserted and the result is
      // still S_OK.
      command->PutCommandText(
          L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, flw_Komentarz, "
          L"flw_IdUzytkownika, flw_CzasOstatniejZmiany)   SELECT TOP 1 flg_IdGrupy, ?, ?, flg_Id, SUBSTRING((CASE "
          L"WHEN flg_Domyslna = 1 THEN flg_DomyslnyKomentarz ELSE '' END) + ?, 1, 1000), ?, GETDATE() FROM "
          L"fl__Flagi     WHERE (flg_Domyslna = 1 OR flg_Id = ?) AND flg_IdGrupy = ?     ORDER BY flg_Id DESC ");
      const LONG explicitFlag = object.GetAutoFlagValue();
      ParametersPtr parameters = command->GetParameters();
      // The markers in the text are positional, so the order of these Append calls must match
      // them: type, object, comment, user, explicit flag, group.
      parameters->Append(Integer(command, L"IN0", _variant_t(object.GetFlagObjectType())));
      parameters->Append(Integer(command, L"IN1", _variant_t(objectId)));
      // An empty comment still declares size 1, because ADO refuses a variable-length parameter of
      // size 0.
      parameters->Append(command->CreateParameter(L"IN2", adVarWChar, adParamInput,
                                                  std::max<LONG>(LONG(comment.size()), 1), _variant_t(comment)));
      parameters->Append(Integer(command, L"IN3", _variant_t(user)));
      // NULL stands for "no explicit flag": the comparison flg_Id = NULL is not true for any row,
      // which leaves only the default flag.
      parameters->Append(Integer(command, L"IN4", explicitFlag == VKT_NO_FLAG ? Null() : _variant_t(explicitFlag)));
      parameters->Append(Integer(command, L"IN5", _variant_t(group)));
      command->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
      // A notice to the object's own handler: the step is done, and what the handler answers changes nothing here.
      if (hooks) (void)px2->AfterFlagSet(group, objectId, defaultFlag, flagText, defaultComment);
      return S_OK;
    }

    const LONG explicitFlag = object.GetAutoFlagValue();
    // An edited object needs both an explicit flag and a comment here; otherwise nothing is
    // written and the result is S_OK.
    if (state == VKT_EDIT_EDITING && explicitFlag != VKT_NO_FLAG && !comment.empty()) {
      _ConnectionPtr active(connection.p);
      _CommandPtr command;
      HRESULT hr = command.CreateInstance(CLSID_AdoCommand);
      if (FAILED(hr)) return hr;
      command->PutRefActiveConnection(active);
      command->PutCommandType(adCmdStoredProc);
      command->PutCommandText(L"spDopiszKomentarz");
      ParametersPtr parameters = command->GetParameters();
      parameters->Append(Integer(command, L"@IdGrupyFlag", _variant_t(group)));
      parameters->Append(Integer(command, L"@TypObiektu", _variant_t(object.GetFlagObjectType())));
      parameters->Append(Integer(command, L"@IdObiektu", _variant_t(object.GetObjectId())));
      // The comment is cut to the declared parameter size, so one of 1200 characters is sent as
      // its first 1000.
      parameters->Append(
          command->CreateParameter(L"@Komentarz", adVarWChar, adParamInput, 1000, _variant_t(Cut(comment, 1000))));
      parameters->Append(Integer(command, L"@IdUzytkownika", _variant_t(user)));
      parameters->Append(Integer(command, L"@IdFlagi", _variant_t(explicitFlag)));
      command->Execute(nullptr, nullptr, adCmdStoredProc | adExecuteNoRecords);
    }
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}
