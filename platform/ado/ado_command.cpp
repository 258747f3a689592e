// Command, Parameter and Parameters.
#include "platform/ado/ado_internal.h"

namespace ado {
namespace {
const wchar_t kCommandSource[] = L"ADODB.Command";
const wchar_t kParameterSource[] = L"ADODB.Parameter";
const wchar_t kParametersSource[] = L"ADODB.Parameters";

// A position or a case-insensitive name.
template <class Item, class NameOf>
int IndexOf(const VARIANT& index, const std::vector<Item>& items, NameOf nameOf) {
  // Script-style callers may pass the index as a reference to another VARIANT; the inner one is
  // then the index.
  const VARIANT* v = index.vt == (VT_BYREF | VT_VARIANT) && index.pvarVal ? index.pvarVal : &index;
  // A string is taken as a name even when it looks like a number: L"1" finds the item named "1",
  // not the one at position 1.
  if (v->vt == VT_BSTR) {
    const std::wstring name = FromBstr(v->bstrVal);
    for (size_t i = 0; i < items.size(); ++i)
      if (EqualNoCase(nameOf(items[i]), name)) return int(i);
    return -1;
  }
  VARIANT i;
  VariantInit(&i);
  // Empty has to be ruled out before the conversion, because VariantChangeType turns VT_EMPTY into
  // 0 and the first item would be found for no index at all.
  if (v->vt == VT_EMPTY || v->vt == VT_NULL || v->vt == VT_ERROR || FAILED(VariantChangeType(&i, v, 0, VT_I4)))
    return -1;
  // Positions count from 0: with three items 0 to 2 are found, while 3 and -1 answer -1 like an
  // unknown name.
  return i.lVal >= 0 && size_t(i.lVal) < items.size() ? int(i.lVal) : -1;
}
}  // namespace

// ---- Parameter -----------------------------------------------------------------------------------
ParameterImpl::ParameterImpl() { VariantInit(&value); }
ParameterImpl::~ParameterImpl() { VariantClear(&value); }
HRESULT ParameterImpl::get_Name(BSTR* v) { return v ? (*v = MakeBstr(name), S_OK) : E_POINTER; }
HRESULT ParameterImpl::put_Name(BSTR v) {
  name = FromBstr(v);
  return S_OK;
}
HRESULT ParameterImpl::get_Value(VARIANT* v) {
  if (!v) return E_POINTER;
  // v is purely an output: what it held before is overwritten without being freed, so the caller
  // passes a fresh or cleared VARIANT.
  VariantInit(v);
  return VariantCopy(v, &value);
}
// VariantCopy frees the old value and makes a copy of its own, so the caller still owns and clears
// what it passed.
HRESULT ParameterImpl::put_Value(VARIANT v) { return VariantCopy(&value, &v); }
HRESULT ParameterImpl::get_Type(DataTypeEnum* v) { return v ? (*v = type, S_OK) : E_POINTER; }
HRESULT ParameterImpl::put_Type(DataTypeEnum v) {
  type = v;
  return S_OK;
}
HRESULT ParameterImpl::get_Direction(ParameterDirectionEnum* v) { return v ? (*v = direction, S_OK) : E_POINTER; }
HRESULT ParameterImpl::put_Direction(ParameterDirectionEnum v) {
  if (v < adParamUnknown || v > adParamReturnValue)
    return Fail(adErrInvalidArgument, L"Unknown parameter direction.", IID__Parameter, kParameterSource);
  direction = v;
  return S_OK;
}
HRESULT ParameterImpl::get_Size(LONG* v) { return v ? (*v = size, S_OK) : E_POINTER; }
HRESULT ParameterImpl::put_Size(LONG v) {
  size = v;
  return S_OK;
}

// Gives access to the implementation's fields behind an interface pointer; null for a null pointer
// and for an object of some other class. No reference is added.
ParameterImpl* ParameterOf(IUnknown* p) { return p ? dynamic_cast<ParameterImpl*>(p) : nullptr; }

// ---- Parameters ----------------------------------------------------------------------------------
class ParametersImpl : public ChildObject<Parameters> {
 public:
  using ChildObject::ChildObject;
  ~ParametersImpl() override {
    // Gives back the reference that raw_Append took on each parameter.
    for (ParameterImpl* p : items) p->Release();
  }
  [[nodiscard]] HRESULT get_Count(LONG* v) override { return v ? (*v = LONG(items.size()), S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT get_Item(VARIANT index, _Parameter** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // The item goes out with a reference of its own, so it stays usable after raw_Delete takes it
    // out of the collection.
    const int i = IndexOf(index, items, [](ParameterImpl* p) { return p->name; });
    if (i < 0)
      return Fail(adErrItemNotFound,
                  L"Item cannot be found in the collection corresponding to the requested name or "
                  L"ordinal.",
                  IID_Parameters, kParametersSource);
    *item = items[size_t(i)];
    (*item)->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT raw_Append(IDispatch* parameter) override {
    ParameterImpl* p = ParameterOf(parameter);
    if (!p) return Fail(adErrInvalidArgument, L"Only a parameter can be appended.", IID_Parameters, kParametersSource);
    // The same object may not stand twice, nor two equal names in any case: @Id and @ID collide.
    // Unnamed parameters are exempt, so that commands with plain '?' markers can hold several.
    for (ParameterImpl* q : items)
      if (q == p || (!p->name.empty() && EqualNoCase(q->name, p->name)))
        return Fail(adErrObjectInCollection, L"A parameter named \"" + p->name + L"\" is already in the collection.",
                    IID_Parameters, kParametersSource);
    p->AddRef();
    items.push_back(p);
    return S_OK;
  }
  [[nodiscard]] HRESULT raw_Delete(VARIANT index) override {
    const int i = IndexOf(index, items, [](ParameterImpl* p) { return p->name; });
    if (i < 0)
      return Fail(adErrItemNotFound, L"Item cannot be found in the collection.", IID_Parameters, kParametersSource);
    // The reference is dropped while the pointer is still in the vector; erasing then moves later
    // items down, so deleting position 0 turns the old position 1 into 0.
    items[size_t(i)]->Release();
    items.erase(items.begin() + i);
    return S_OK;
  }
  std::vector<ParameterImpl*> items;
};

// ---- Command -------------------------------------------------------------------------------------
class CommandImpl : public ComObject<_Command> {
 public:
  CommandImpl() : params_(static_cast<_Command*>(this)) {}

  [[nodiscard]] HRESULT get_ActiveConnection(_Connection** v) override {
    if (!v) return E_POINTER;
    *v = connection_;
    if (*v) (*v)->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT putref_ActiveConnection(_Connection* v) override {
    // Null is accepted and detaches the command, after which raw_Execute fails with
    // adErrInvalidConnection. Another provider's object is refused here rather than when the
    // command runs.
    if (v && !ConnectionOf(v))
      return Fail(adErrInvalidConnection, L"Not a connection of this provider.", IID__Command, kCommandSource);
    connection_ = v;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_CommandText(BSTR* v) override { return v ? (*v = MakeBstr(text_), S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_CommandText(BSTR v) override {
    text_ = FromBstr(v);
    return S_OK;
  }
  [[nodiscard]] HRESULT get_CommandTimeout(LONG* v) override { return v ? (*v = timeout_, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_CommandTimeout(LONG v) override {
    timeout_ = v;
    return S_OK;
  }
  [[nodiscard]] HRESULT get_CommandType(CommandTypeEnum* v) override { return v ? (*v = type_, S_OK) : E_POINTER; }
  [[nodiscard]] HRESULT put_CommandType(CommandTypeEnum v) override {
    if (v != adCmdText && v != adCmdStoredProc && v != adCmdUnknown && v != adCmdUnspecified)
      return Fail(adErrInvalidArgument, L"Only text commands and stored procedures are supported.", IID__Command,
                  kCommandSource);
    type_ = v;
    return S_OK;
  }
  // The collection is a member of the command, not a copy: parameters appended through the
  // returned pointer are the ones the next execution uses.
  [[nodiscard]] HRESULT get_Parameters(Parameters** v) override {
    if (!v) return E_POINTER;
    *v = &params_;
    (*v)->AddRef();
    return S_OK;
  }
  [[nodiscard]] HRESULT raw_CreateParameter(BSTR name, DataTypeEnum type, ParameterDirectionEnum direction, LONG size,
                                            VARIANT value, _Parameter** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction < adParamUnknown || direction > adParamReturnValue)
      return Fail(adErrInvalidArgument, L"Unknown parameter direction.", IID__Command, kCommandSource);
    // The reference taken here becomes the caller's through *out, or is released if copying the
    // value fails. The new parameter does not belong to the command's collection until it is
    // appended.
    auto* p = new ParameterImpl();
    p->AddRef();
    p->name = FromBstr(name);
    p->type = type;
    p->direction = direction;
    p->size = size;
    const VARIANT* v = value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? value.pvarVal : &value;
    // VT_ERROR with ADO_E_PARAMNOTFOUND is how COM marks an omitted optional argument. The value
    // then stays VT_EMPTY, as the constructor left it, instead of holding an error code.
    if (!(v->vt == VT_ERROR && v->scode == ADO_E_PARAMNOTFOUND)) {
      const HRESULT hr = VariantCopy(&p->value, v);
      if (FAILED(hr)) {
        p->Release();
        return hr;
      }
    }
    *out = p;
    return S_OK;
  }
  [[nodiscard]] HRESULT raw_Execute(VARIANT* recordsAffected, VARIANT* parameters, LONG options,
                                    _Recordset** rs) override {
    // Cleared before the first check, so each failure and each run without records leaves the
    // caller a null pointer.
    if (rs) *rs = nullptr;
    if (parameters &&
        !(parameters->vt == VT_EMPTY || (parameters->vt == VT_ERROR && parameters->scode == ADO_E_PARAMNOTFOUND)))
      return Fail(adErrInvalidArgument, L"Pass parameter values through the Parameters collection.", IID__Command,
                  kCommandSource);
    if (!connection_ || !DatabaseOf(connection_))
      return Fail(adErrInvalidConnection,
                  L"The connection cannot be used to perform this operation. It is either closed or invalid in this "
                  L"context.",
                  IID__Command, kCommandSource);
    // -1 stands for unspecified options and has all its bits set, so the flag test alone would
    // mistake it for a request to return no records.
    const bool noRecords = options != -1 && (options & adExecuteNoRecords);
    // Types other than adCmdStoredProc, including the initial adCmdUnknown, are run as SQL text;
    // for a procedure, text_ is its registered name.
    if (type_ == adCmdStoredProc) {
      _RecordsetPtr result;
      HRESULT hr = RunProcedure(connection_, text_, &params_, &result);
      if (FAILED(hr)) return hr;
      if (recordsAffected) {
        VariantClear(recordsAffected);
        recordsAffected->vt = VT_I4;
        // A procedure reports no row count, so -1 is given. VariantClear before it means that
        // recordsAffected must arrive as an initialised VARIANT.
        recordsAffected->lVal = -1;
      }
      // Detach hands the reference to the caller. When no recordset is wanted, the smart pointer
      // releases the procedure's result on return.
      if (rs && !noRecords) *rs = result.Detach();
      return S_OK;
    }
    QueryResult result;
    // The fourth argument is the same condition that decides below whether a recordset is made, so
    // RunSql knows beforehand if the rows are wanted.
    HRESULT hr = RunSql(connection_, text_, params_.items, rs && !noRecords, &result, IID__Command, kCommandSource);
    if (FAILED(hr)) return hr;
    if (recordsAffected) {
      VariantClear(recordsAffected);
      recordsAffected->vt = VT_I4;
      recordsAffected->lVal = result.affected;
    }
    if (rs && !noRecords) {
      // A recordset that comes from Execute is read-only; it receives the connection and the
      // command text along with the rows.
      return NewRecordset(result.store, connection_, adLockReadOnly, text_, rs);
    }
    return S_OK;
  }

  // For a recordset opened from this command.
  [[nodiscard]] HRESULT RunForRows(QueryResult* result) {
    if (!connection_ || !DatabaseOf(connection_))
      return Fail(adErrInvalidConnection,
                  L"The connection cannot be used to perform this operation. It is either closed or invalid in this "
                  L"context.",
                  IID__Command, kCommandSource);
    // RunProcedure yields a finished recordset, not the QueryResult that this path has to fill, so
    // procedures are turned away.
    if (type_ == adCmdStoredProc)
      return Fail(adErrIllegalOperation, L"Open a recordset from the procedure's Execute instead.", IID__Command,
                  kCommandSource);
    // Failures carry the recordset's interface and source name, since the caller is opening a
    // recordset and not executing a command.
    return RunSql(connection_, text_, params_.items, true, result, IID__Recordset, L"ADODB.Recordset");
  }
  _Connection* connection() const { return connection_; }
  const std::wstring& text() const { return text_; }

 private:
  ParametersImpl params_;
  _ConnectionPtr connection_;
  std::wstring text_;
  LONG timeout_ = 30;
  CommandTypeEnum type_ = adCmdUnknown;
};

[[nodiscard]] HRESULT NewCommand(REFIID iid, void** out) {
  auto* c = new CommandImpl();
  // The temporary reference keeps the object alive across QueryInterface. After the Release the
  // caller's reference alone remains, or, if the interface was refused, the object is destroyed.
  c->AddRef();
  const HRESULT hr = c->QueryInterface(iid, out);
  c->Release();
  return hr;
}

// A recordset opened from a command: its rows, connection and text.
[[nodiscard]] HRESULT RunCommandForRows(IUnknown* command, QueryResult* result, _ConnectionPtr& connection,
                                        std::wstring* text) {
  auto* c = command ? dynamic_cast<CommandImpl*>(command) : nullptr;
  // A null or foreign object is answered before the outputs are touched.
  if (!c) return E_NOINTERFACE;
  // The connection and text are handed over before the run, so they are filled in even when the
  // query fails.
  connection = c->connection();
  *text = c->text();
  return c->RunForRows(result);
}

}  // namespace ado
