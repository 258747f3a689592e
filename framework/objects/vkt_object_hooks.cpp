// CComVktObject: the smaller services around the roads: the change log and the trace, the notices to
// the host's per-object-type handler, the default own flag, named parameters, texts by key, the last
// trigger error and the hooks of an outside XML serializer.
#include <algorithm>
#include <deque>

#include "framework/objects/change_log.h"
#include "framework/objects/host_calls.h"
#include "framework/objects/object_types.h"
#include "framework/objects/own_flags.h"
#include "framework/objects/vkt_object.h"
#include "platform/com/comdef.h"
#include "platform/msxml/msxml.h"

namespace {

// Connects the object to the services around it, mostly by its type logType_ and its key. Events
// go into a shared in-memory list and, through CPelSpyLog, into the change log; a deletion can
// first log the snapshot_ that TakeSnapshot stored, so that call has to come before the data goes.
// Written and deleted records are announced through NotifyHandler. Texts and parameters are read
// from recordsets, and XML nodes pass through QueryNode to hooks that own the reference they get.
bool IsI4(const VARIANT& value) { return value.vt == VT_I4; }

}  // namespace

// ---- the trace -----------------------------------------------------------------------------------
namespace {
// A static inside the function, so every CPelTrace works on one list and sees entries added
// through another.
std::deque<CPelTrace::Entry>& TraceEntries() {
  static std::deque<CPelTrace::Entry> entries;
  return entries;
}
}  // namespace

LONG CPelTrace::AddTrace(LONG type, const VARIANT& id, tagVktObjectEvent event) {
  if (!IsI4(id)) return FALSE;
  std::deque<Entry>& entries = TraceEntries();
  // The oldest entry gives way, so adding does not take the list past kCapacity.
  if (entries.size() >= kCapacity) entries.pop_front();
  entries.push_back(Entry{type, id.lVal, event});
  return TRUE;
}

// Removes all entries for this type and id, and answers TRUE even when there were none; FALSE
// means only that the id is not a VT_I4.
LONG CPelTrace::DeleteTraces(LONG type, const VARIANT& id) {
  if (!IsI4(id)) return FALSE;
  std::deque<Entry>& entries = TraceEntries();
  entries.erase(
      std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.type == type && e.id == id.lVal; }),
      entries.end());
  return TRUE;
}

std::vector<CPelTrace::Entry> CPelTrace::GetTraces(LONG type, LONG id) {
  std::vector<Entry> found;
  for (const Entry& e : TraceEntries())
    if (e.type == type && e.id == id) found.push_back(e);
  return found;
}

// Only events 0 to 2 are recorded; 3, for example, returns 1 and leaves no entry.
LONG CComVktObject::TraceEvent(LONG event) { return event >= 0 && event <= 2 ? AddTrace(event) : 1; }

LONG CComVktObject::AddTrace(LONG event) {
  if (!IsI4(logType_)) return 1;
  VARIANT id;
  id.vt = VT_I4;
  id.lVal = GetObjectId();
  return trace_.AddTrace(logType_.lVal, id, static_cast<tagVktObjectEvent>(event));
}

LONG CComVktObject::DeleteTraces() {
  if (!IsI4(logType_) || !IsI4(id_)) return 1;
  return trace_.DeleteTraces(logType_.lVal, id_);
}

// ---- the change log ------------------------------------------------------------------------------
HRESULT CComVktObject::TakeSnapshot() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    const CComPtr<IVktInstance> instance = GetInstance();
    CPelSpyLog log(static_cast<IPelSpyObj*>(this), instance);
    // Has to run while the records still hold the state to be preserved: WriteChangeLog may later
    // log this text as the read entry of a deleted object.
    snapshot_ = log.GetSnapshotXml(0);
    return S_OK;
  });
}

LONG CComVktObject::ChangeLogLevel(IVktInstance* instance) {
  if (!IsI4(logType_) || logType_.lVal == 0) return 0;
  CPelSpyLog log(static_cast<IPelSpyObj*>(this), instance);
  return log.GetLogLevel();
}

HRESULT CComVktObject::WriteChangeLog(LONG operation) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    TraceEvent(operation);
    const CComPtr<IVktInstance> instance = GetInstance();
    CPelSpyLog log(static_cast<IPelSpyObj*>(this), instance);
    // A deleted object that was never logged has its state as read put on record first.
    if (operation == vktEventDeleted && !snapshot_.empty() && !log.HasLogEntry()) {
      // Logged ahead of the deletion so that the entries stand in the order of events; if it
      // fails, the deletion is not logged either.
      const HRESULT hr = log.Log(vktEventRead, &snapshot_);
      if (FAILED(hr)) return hr;
    }
    return log.Log(operation);
  });
}

HRESULT CComVktObject::GetLogObjectName(std::wstring& text, LONG operation) {
  VKT_MANAGE_STATE();
  text.clear();
  return VktComCall([&]() -> HRESULT {
    const std::wstring sql = GetLogNameSql();
    if (!sql.empty()) text = ReadObjectName(static_cast<IPelSpyObjTables*>(this), sql, operation);
    return S_OK;
  });
}

HRESULT CComVktObject::GetSnapshotXml(std::string& text, LONG level, LONG operation) {
  VKT_MANAGE_STATE();
  text.clear();
  return VktComCall([&]() -> HRESULT {
    text = BuildSnapshotXml(static_cast<IPelSpyObjTables*>(this), level, operation);
    return S_OK;
  });
}

// ---- the host's per-object-type handler ----------------------------------------------------------
namespace {
// Mode 0 reports written records and mode 1 deleted ones. No handler for the type, or notices
// switched off, counts as success; a handler's failure becomes the caller's result.
[[nodiscard]] HRESULT NotifyHandler(CComVktObject& object, LONG mode) {
  IObslugaPdmPtr handler = CreateObslugaPdm(object.GetLogTypeId(), object.GetLogSubType());
  if (!handler) return S_OK;
  if (!object.IsExternalNotifyOn()) return S_OK;
  const HRESULT hr =
      handler->Notify(object.GetLogTypeId(), object.GetLogSubType(), object.GetObjectId(), mode, VARIANT_FALSE);
  // A lock reported by the handler gets its own code, so callers can tell it from
  // VKT_E_OBJECTLOCKED raised elsewhere.
  return hr == VKT_E_OBJECTLOCKED ? VKT_E_HANDLERLOCKED : hr;
}
}  // namespace

HRESULT CComVktObject::OnRecordsWritten() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT { return NotifyHandler(*this, 0); });
}

HRESULT CComVktObject::OnRecordsDeleted() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT { return NotifyHandler(*this, 1); });
}

// ---- the default own flag ------------------------------------------------------------------------
HRESULT CComVktObject::ApplyDefaultFlag() {
  VKT_MANAGE_STATE();
  if (!HasAutoFlag() || GetAutoFlagGroup() == VKT_NO_FLAG) return S_OK;
  return VktComCall([&]() -> HRESULT {
    const CComPtr<IVktInstance> instance = GetInstance();
    // The global function is meant; without the :: the lookup would stop at this member, which
    // takes no arguments.
    return ::ApplyDefaultFlag(static_cast<CObiektZObslugaAutoFlag&>(*this), instance);
  });
}

// ---- the last trigger error ----------------------------------------------------------------------
HRESULT CComVktObject::SetLastTriggerError(BSTR text) {
  VKT_MANAGE_STATE();
  // The flag separates no error from an error with an empty text, since lastTriggerError_ is empty
  // in both cases.
  hasLastTriggerError_ = text != nullptr;
  lastTriggerError_ = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  const CComPtr<IVktInstance> instance = GetInstance();
  if (instance) (void)VktSetLastTriggerError(instance, text);  // the object keeps the text as well
  return S_OK;
}

// ---- duplicating: the hooks of the source --------------------------------------------------------
HRESULT CComVktObject::CanCopyFrom(IUnknown* source) {
  VKT_MANAGE_STATE();
  // This call uses up one reference of the caller, who needs another to go on using source.
  if (source) source->Release();
  return S_OK;
}

// ---- IVktText ------------------------------------------------------------------------------------
HRESULT CComVktObject::GetText(LONG, BSTR*) {
  VKT_MANAGE_STATE();
  return E_NOTIMPL;
}

// A null query with S_OK means there is no text to look up; GetTextForKey then also succeeds with
// a null text.
HRESULT CComVktObject::GetTextSql(VARIANT, BSTR* sql) {
  VKT_MANAGE_STATE();
  if (!sql) return E_INVALIDARG;
  *sql = nullptr;
  return S_OK;
}

HRESULT CComVktObject::GetTextForKey(VARIANT key, IVktDataFactory* factory, BSTR* text) {
  VKT_MANAGE_STATE();
  if (!factory || !text) return E_INVALIDARG;
  *text = nullptr;
  BSTR sql = nullptr;
  HRESULT hr = GetTextSql(key, &sql);
  if (FAILED(hr)) return hr;
  // With false the _bstr_t takes over the string instead of copying it, and frees it on each way
  // out.
  const _bstr_t query(sql, false);
  if (query.length() == 0) return S_OK;
  return VktComCall([&]() -> HRESULT {
    CComPtr<IUnknown> unknown;
    AdoCheck(factory->GetConnection(&unknown), nullptr, IID_IVktDataFactory);
    const _ConnectionPtr connection(unknown.p);
    if (!connection) return E_POINTER;
    _RecordsetPtr rs = connection->Execute(query);
    // A statement that returns no rows can leave a closed recordset, which must not be asked for
    // EOF.
    if (rs && rs->GetState() == adStateOpen && !rs->GetadoEOF()) {
      _variant_t value = rs->GetCollect(_variant_t(0));
      if (value.vt != VT_NULL && value.vt != VT_EMPTY) {
        // The column may hold another type, a number for instance. The text is then copied because
        // value frees its own string; the caller frees the copy with SysFreeString.
        value.ChangeType(VT_BSTR);
        *text = SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal));
      }
    }
    return S_OK;
  });
}

// ---- object parameters ---------------------------------------------------------------------------
namespace {
// The criterion that finds a parameter row; the name is quoted for the criterion, quotes doubled.
std::wstring ParameterCriterion(const std::wstring& name) {
  // Without the doubling a quote in the name would end the literal early: a'b gives zqa_Nazwa =
  // 'a''b'.
  std::wstring quoted;
  for (wchar_t c : name) {
    quoted += c;
    if (c == L'\'') quoted += L'\'';
  }
  return L"zqa_Nazwa = '" + quoted + L"'";
}
}  // namespace

HRESULT CComVktObject::GetParameter(LONG set, const std::wstring& name, VARIANT* value) {
  if (logType_.vt == VT_NULL) return E_NOTIMPL;
  if (!value) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr rs = GetSetRecordset(set);
    if (!rs) return E_POINTER;
    if (rs->GetBOF() && rs->GetadoEOF()) return VKT_E_PARAMETERNOTFOUND;
    // Find searches forward from the current row, wherever the last user left it, so start at the
    // top.
    rs->MoveFirst();
    rs->Find(ParameterCriterion(name).c_str());
    if (rs->GetadoEOF()) return VKT_E_PARAMETERNOTFOUND;
    _variant_t found = rs->GetCollect(_variant_t(L"zqa_Wartosc"));
    // The caller's variant must be initialized, as its old content is freed here. It then owns the
    // detached value; when the parameter is not found it is left untouched.
    VariantClear(value);
    *value = found.Detach();
    return S_OK;
  });
}

HRESULT CComVktObject::SetParameter(LONG set, const std::wstring& name, VARIANT value) {
  if (logType_.vt == VT_NULL) return E_NOTIMPL;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr rs = GetSetRecordset(set);
    if (!rs) return E_POINTER;
    bool found = false;
    if (!(rs->GetBOF() && rs->GetadoEOF())) {
      rs->MoveFirst();
      rs->Find(ParameterCriterion(name).c_str());
      found = !rs->GetadoEOF();
    }
    if (found && value.vt == VT_NULL) {
      rs->Delete(adAffectCurrent);
      return S_OK;
    }
    _variant_t text;
    // Converted before a row is added, so that a value with no text form leaves no half-filled row
    // behind. The number 5 is stored as the text 5.
    HRESULT hr = VariantChangeType(&text, &value, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    if (!found) {
      // The set has to be a detail set, or this returns E_FAIL. The new row becomes the current
      // one, which the writes below rely on.
      hr = AddDetailRow(set);
      if (FAILED(hr)) return hr;
      rs = GetSetRecordset(set);
      rs->PutCollect(_variant_t(L"zqa_idObiektuZq"), _variant_t(logType_));
      rs->PutCollect(_variant_t(L"zqa_Nazwa"), _variant_t(name));
    }
    rs->PutCollect(_variant_t(L"zqa_Wartosc"), text);
    return S_OK;
  });
}

// ---- serializer hooks ----------------------------------------------------------------------------
namespace {
// The node as the interface the hook takes: null for a node that does not answer it; a failing query
// other than "no such interface" is the result.
template <class T>
[[nodiscard]] HRESULT QueryNode(IUnknown* node, IUnknown** out) {
  *out = nullptr;
  if (!node) return S_OK;
  T* answer = nullptr;
  // Success adds a reference, which leaves through out and belongs to the hook that receives it.
  const HRESULT hr = node->QueryInterface(ESF_UUID_OF(T), reinterpret_cast<void**>(&answer));
  if (hr == E_NOINTERFACE) return S_OK;
  if (FAILED(hr)) return hr;
  *out = answer;
  return S_OK;
}

// The hook is called even when the node is null or no element, so it must accept null; only
// another query failure keeps it from running.
template <class Hook>
[[nodiscard]] HRESULT PassElement(IUnknown* node, Hook hook) {
  IUnknown* element = nullptr;
  const HRESULT hr = QueryNode<IXMLDOMElement>(node, &element);
  if (FAILED(hr)) return hr;
  return hook(element);
}

// The hook's false becomes S_FALSE, which is still a success code: callers must compare with S_OK,
// as FAILED does not show the difference.
template <class Hook>
[[nodiscard]] HRESULT PassDocument(IUnknown* node, Hook hook) {
  IUnknown* document = nullptr;
  const HRESULT hr = QueryNode<IXMLDOMDocument2>(node, &document);
  if (FAILED(hr)) return hr;
  return hook(document) ? S_OK : S_FALSE;
}
}  // namespace

HRESULT CComVktObject::OnXmlElement1(IUnknown* node) {
  VKT_MANAGE_STATE();
  return PassElement(node, [this](IUnknown* e) { return XmlElementHook1(e); });
}
HRESULT CComVktObject::OnXmlElement2(IUnknown* node) {
  VKT_MANAGE_STATE();
  return PassElement(node, [this](IUnknown* e) { return XmlElementHook2(e); });
}
HRESULT CComVktObject::OnXmlElement3(IUnknown* node) {
  VKT_MANAGE_STATE();
  return PassElement(node, [this](IUnknown* e) { return XmlElementHook3(e); });
}
HRESULT CComVktObject::OnXmlElement4(IUnknown* node, LONG value) {
  VKT_MANAGE_STATE();
  return PassElement(node, [this, value](IUnknown* e) { return XmlElementHook4(e, value); });
}
HRESULT CComVktObject::OnXmlElement5(IUnknown* node) {
  VKT_MANAGE_STATE();
  return PassElement(node, [this](IUnknown* e) { return XmlElementHook5(e); });
}
HRESULT CComVktObject::OnXmlElement6(IUnknown* node) {
  VKT_MANAGE_STATE();
  return PassElement(node, [this](IUnknown* e) { return XmlElementHook6(e); });
}
HRESULT CComVktObject::OnXmlDocument1(IUnknown* document) {
  VKT_MANAGE_STATE();
  return PassDocument(document, [this](IUnknown* d) { return XmlDocumentHook1(d); });
}
HRESULT CComVktObject::OnXmlDocument2(IUnknown* document) {
  VKT_MANAGE_STATE();
  return PassDocument(document, [this](IUnknown* d) { return XmlDocumentHook2(d); });
}

namespace {
// Gives back the reference that QueryNode obtained; a hook that neither releases nor keeps it
// leaks the node.
HRESULT ReleaseHook(IUnknown* element) {
  if (element) element->Release();
  return S_OK;
}
}  // namespace

HRESULT CComVktObject::XmlElementHook1(IUnknown* element) { return ReleaseHook(element); }
HRESULT CComVktObject::XmlElementHook2(IUnknown* element) { return ReleaseHook(element); }
HRESULT CComVktObject::XmlElementHook3(IUnknown* element) { return ReleaseHook(element); }
HRESULT CComVktObject::XmlElementHook4(IUnknown* element, LONG) { return ReleaseHook(element); }
HRESULT CComVktObject::XmlElementHook5(IUnknown* element) { return ReleaseHook(element); }
HRESULT CComVktObject::XmlElementHook6(IUnknown* element) { return ReleaseHook(element); }
// Returning true makes PassDocument answer S_OK; the document still has to be released first.
bool CComVktObject::XmlDocumentHook1(IUnknown* document) {
  ReleaseHook(document);
  return true;
}
bool CComVktObject::XmlDocumentHook2(IUnknown* document) {
  ReleaseHook(document);
  return true;
}
