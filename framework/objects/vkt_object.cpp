// CComVktObject: state, interface map and the factory's notices (its data sets: vkt_object_data_sets.cpp).
#include "framework/objects/vkt_object.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "framework/objects/observer_events.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace {

[[nodiscard]] HRESULT OutOfRange() { return E_INVALIDARG; }

}  // namespace

// id_ and logType_ must be initialised before VariantCopy or VariantClear touches them, as both
// free what the VARIANT seems to hold. The two interface ids are the ones
// InterfaceSupportsErrorInfo says yes to.
CComVktObject::CComVktObject() {
  VariantInit(&id_);
  VariantInit(&logType_);
  errorInfoIids_ = {IID_IVktItem, IID_IVktItemView};
}

CComVktObject::~CComVktObject() {
  // The sets are let go from the highest index down, set 0 last, and before the owner that opened
  // them. Leaving it to the vector would leave the order to the library.
  for (size_t i = sets_.size(); i-- > 0;) sets_[i] = nullptr;
  for (size_t i = auxSets_.size(); i-- > 0;) auxSets_[i] = nullptr;
  // Observers still registered each carry the reference Advise took.
  for (IStateChangeObserver* observer : observers_) observer->Release();
  observers_.clear();
  SetOwner(nullptr);
  if (parentWnd_) parentWnd_->Release();
  parentWnd_ = nullptr;
  VariantClear(&id_);
  VariantClear(&logType_);
}

// The object has several bases with an IUnknown of their own, so each branch casts to the base
// that serves the interface asked for. IID_IUnknown must give the same pointer each time, because
// COM compares objects by it.
HRESULT CComVktObject::QueryFrameworkInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* answer = nullptr;
  if (riid == IID_IUnknown || riid == IID_IVktDataSet || riid == IID_IVktData)
    answer = static_cast<IVktDataSet*>(this);
  else if (riid == IID_IVktDataSetup)
    answer = static_cast<IVktDataSetup*>(this);
  else if (riid == IID_IVktDataCallback)
    answer = static_cast<IVktDataCallback*>(this);
  else if (riid == IID_IVktItem || riid == IID_IPersist)
    answer = static_cast<IVktItem*>(this);
  else if (riid == IID_IVktItemView || riid == IID_IVktWnd || riid == IID_IOleWindow)
    answer = static_cast<IVktItemView*>(this);
  else if (riid == IID_IVktText)
    answer = static_cast<IVktText*>(this);
  else if (riid == IID_ISupportErrorInfo)
    answer = static_cast<ISupportErrorInfo*>(this);
  // The caller's pointer was set to null above, so a refusal leaves nothing stale in it.
  if (!answer) return E_NOINTERFACE;
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

// The new owner is counted before the old one is released, so passing the current owner again
// cannot drop its last reference. Null just detaches.
void CComVktObject::SetOwner(IVktDataFactory* owner) {
  if (owner) owner->AddRef();
  if (owner_) owner_->Release();
  owner_ = owner;
}

// Tells a missing set table (E_FAIL) from a bad index (E_INVALIDARG). With three sets, 0 to 2 pass
// and 3 does not.
HRESULT CComVktObject::CheckSet(LONG set) const {
  if (!descs_ || descCount_ <= 0) return E_FAIL;
  if (set < 0 || set >= descCount_) return OutOfRange();
  return S_OK;
}

// The two vectors run in parallel: auxSets_[i] goes with sets_[i]. They only grow here, so
// recordsets already open keep their places, and max keeps a negative count from turning into a
// huge size.
void CComVktObject::EnsureSetArrays() {
  if (sets_.size() < size_t(std::max<LONG>(descCount_, 0))) sets_.resize(size_t(descCount_));
  if (auxSets_.size() < size_t(std::max<LONG>(descCount_, 0))) auxSets_.resize(size_t(descCount_));
}

// Opens the set and then climbs by nParent until it meets a set already open or a parent of 0. If
// the parent of 3 is 2 and the parent of 2 is 0, a call for 3 opens 3, then 2, and stops.
HRESULT CComVktObject::OpenSet(LONG set) {
  HRESULT hr = CheckSet(set);
  if (FAILED(hr)) return hr;
  EnsureSetArrays();
  for (;;) {
    assert(set >= 0 && size_t(set) < sets_.size());
    // An open set ends the climb; its own parents are not looked at again.
    if (sets_[size_t(set)]) return S_OK;
    if (!owner_) return E_POINTER;
    // The factory gets this object as IVktDataSetup; the call itself brings back a result code and
    // no recordset.
    hr = owner_->OpenRecordset(static_cast<IVktDataSetup*>(this), set);
    if (FAILED(hr)) return hr;
    const LONG parent = descs_[set].nParent;
    if (parent == 0) return S_OK;
    if (parent < 0 || parent >= descCount_) return E_INVALIDARG;
    set = parent;
  }
}

// The reason for a failure is dropped, so callers such as GetObjectId test only for null. The
// pointer returned has its own reference and outlives ClearRecordsets.
_RecordsetPtr CComVktObject::GetSetRecordset(LONG set) {
  if (FAILED(OpenSet(set))) return _RecordsetPtr();
  assert(size_t(set) < sets_.size());
  return sets_[size_t(set)];
}

// ---- IVktData ------------------------------------------------------------------------------------
HRESULT CComVktObject::GetId(VARIANT* id) {
  VKT_MANAGE_STATE();
  if (!id) return E_INVALIDARG;
  // The target is treated as raw memory: VariantCopy clears its destination first and would
  // otherwise free garbage. A value the caller left in it is not freed.
  VariantInit(id);
  return VariantCopy(id, &id_);
}

// Gives the same editState_ as GetEditStateLong, wrapped as a VT_I4.
HRESULT CComVktObject::GetEditState(VARIANT* state) {
  VKT_MANAGE_STATE();
  if (!state) return E_INVALIDARG;
  VariantInit(state);
  state->vt = VT_I4;
  state->lVal = editState_;
  return S_OK;
}

HRESULT CComVktObject::GetVersion(LONG* version) {
  VKT_MANAGE_STATE();
  if (!version) return E_INVALIDARG;
  *version = 1;
  return S_OK;
}

HRESULT CComVktObject::IsLocked(LONG* locked) {
  VKT_MANAGE_STATE();
  if (!locked) return E_INVALIDARG;
  *locked = lock_.IsLocked() ? 1 : 0;
  return S_OK;
}

// ---- IVktDataCallback ----------------------------------------------------------------------------
HRESULT CComVktObject::OnFactoryEventA() {
  VKT_MANAGE_STATE();
  // The factory's notices from here to OnDeleteRolledBack do no work at this level and answer
  // S_OK.
  return S_OK;
}
HRESULT CComVktObject::OnFactoryEventB() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnFactoryEventC() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnFactoryEventD() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnSaveCommitted() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnDeleteCommitted() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnDeleteRolledBack() {
  VKT_MANAGE_STATE();
  return S_OK;
}

// The one factory notice that acts here. rollbackNotice_ is cleared before anything else can fail
// or call back, so setting it once leads to at most one NotifyRollback.
HRESULT CComVktObject::OnSaveRolledBack() {
  VKT_MANAGE_STATE();
  if (!rollbackNotice_) return S_OK;
  rollbackNotice_ = 0;
  if (!owner_) return E_POINTER;
  return owner_->NotifyRollback(static_cast<IVktDataSetup*>(this));
}

// ---- small IVktItem members ----------------------------------------------------------------------
HRESULT CComVktObject::GetClassID(CLSID* clsid) {
  VKT_MANAGE_STATE();
  if (!clsid) return E_INVALIDARG;
  *clsid = GetCLSID();
  return S_OK;
}

HRESULT CComVktObject::GetErrorCount(LONG* count) {
  VKT_MANAGE_STATE();
  if (!count) return E_INVALIDARG;
  *count = errorList_->GetSize();
  return S_OK;
}

// An empty list answers S_FALSE for any index, which is why it is tested before the range. With
// two errors, 0 and 1 are valid and 2 gives E_INVALIDARG. The caller frees the text.
HRESULT CComVktObject::GetErrorText(LONG index, BSTR* text) {
  VKT_MANAGE_STATE();
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  if (errorList_->IsEmpty()) return S_FALSE;
  if (index < 0 || index >= errorList_->GetSize()) return E_INVALIDARG;
  *text = _com_util::ConvertStringToBSTR(errorList_->GetAt(index).strText.c_str());
  return *text ? S_OK : E_OUTOFMEMORY;
}

// This level has no objection to an edit, nor to a delete in CanDelete.
HRESULT CComVktObject::CanEdit() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::CanDelete() {
  VKT_MANAGE_STATE();
  return S_OK;
}

// The value is stored as passed, not reduced to 0 or 1 as SetUserFlag does; the same holds for
// SetUseLock and SetCheckRights.
HRESULT CComVktObject::SetUseTransaction(LONG on) {
  VKT_MANAGE_STATE();
  useTransaction_ = on;
  return S_OK;
}
HRESULT CComVktObject::SetUseLock(LONG on) {
  VKT_MANAGE_STATE();
  useLock_ = on;
  return S_OK;
}
HRESULT CComVktObject::SetCheckRights(LONG on) {
  VKT_MANAGE_STATE();
  checkRights_ = on;
  return S_OK;
}
// Takes no argument and only clears the flag, so it cannot be used to turn the broadcast on again.
HRESULT CComVktObject::SuppressRefresh() {
  VKT_MANAGE_STATE();
  refreshBroadcast_ = 0;
  return S_OK;
}
HRESULT CComVktObject::SetUserTagA(LONG value) {
  VKT_MANAGE_STATE();
  userTagA_ = value;
  return S_OK;
}
HRESULT CComVktObject::GetUserTagA(LONG* value) {
  VKT_MANAGE_STATE();
  if (!value) return E_INVALIDARG;
  *value = userTagA_;
  return S_OK;
}
HRESULT CComVktObject::SetUserTagB(LONG value) {
  VKT_MANAGE_STATE();
  userTagB_ = value;
  return S_OK;
}
// A null pointer gives E_POINTER here and in GetUserTagC but E_INVALIDARG in GetUserTagA, which
// matters to a caller that compares codes.
HRESULT CComVktObject::GetUserTagB(LONG* value) {
  VKT_MANAGE_STATE();
  if (!value) return E_POINTER;
  *value = userTagB_;
  return S_OK;
}
HRESULT CComVktObject::SetUserTagC(LONG value) {
  VKT_MANAGE_STATE();
  userTagC_ = value;
  return S_OK;
}
HRESULT CComVktObject::GetUserTagC(LONG* value) {
  VKT_MANAGE_STATE();
  if (!value) return E_POINTER;
  *value = userTagC_;
  return S_OK;
}

// Releases in the destructor's order and then empties both vectors, so the next OpenSet sizes them
// again and asks the factory anew. Someone still holding a recordset pointer keeps that recordset.
HRESULT CComVktObject::ClearRecordsets() {
  VKT_MANAGE_STATE();
  for (size_t i = sets_.size(); i-- > 0;) sets_[i] = nullptr;
  for (size_t i = auxSets_.size(); i-- > 0;) auxSets_[i] = nullptr;
  sets_.clear();
  auxSets_.clear();
  return S_OK;
}

// Replaces each auxiliary recordset with a fresh copy of the rows its set holds now. An index
// where either of the two is missing is passed over, so no copy is started where there was none.
void CComVktObject::KeepStoredCopies() {
  for (size_t i = 0; i < sets_.size() && i < auxSets_.size(); ++i) {
    if (!sets_[i] || !auxSets_[i]) continue;
    // The copy arrives with a reference that Attach takes over without adding one, releasing the
    // earlier copy.
    _Recordset* copy = nullptr;
    // A copy that cannot be made leaves the one before: the next save is then refused, never written unchecked.
    if (SUCCEEDED(AdoCopyRows(sets_[i], &copy))) auxSets_[i].Attach(copy);
  }
}

HRESULT CComVktObject::GetEditStateLong(LONG* state) {
  VKT_MANAGE_STATE();
  if (!state) return E_INVALIDARG;
  *state = editState_;
  return S_OK;
}

// Without a kept trigger error the answer is still S_OK, with a null text, so test the pointer and
// not the result. The caller frees the text.
HRESULT CComVktObject::GetLastTriggerError(BSTR* text) {
  VKT_MANAGE_STATE();
  if (!text) return E_INVALIDARG;
  *text = hasLastTriggerError_ ? SysAllocStringLen(lastTriggerError_.data(), UINT(lastTriggerError_.size())) : nullptr;
  return S_OK;
}

HRESULT CComVktObject::GetLogTypeId(LONG* type) {
  VKT_MANAGE_STATE();
  if (!type) return E_INVALIDARG;
  *type = GetLogTypeId();
  return S_OK;
}

// An id of 0 is written out too but answered with S_FALSE, which SUCCEEDED accepts; a caller that
// needs a real id compares with S_OK.
HRESULT CComVktObject::GetItemId(LONG* id) {
  VKT_MANAGE_STATE();
  if (!id) return E_INVALIDARG;
  *id = GetItemId();
  return *id == 0 ? S_FALSE : S_OK;
}

HRESULT CComVktObject::SetExternalNotifyMode(LONG mode) {
  VKT_MANAGE_STATE();
  externalNotifyMode_ = mode;
  return S_OK;
}

HRESULT CComVktObject::SetUserFlag(VARIANT_BOOL flag) {
  VKT_MANAGE_STATE();
  // Only VARIANT_TRUE, which is -1, sets the flag; a plain 1 stores 0.
  userFlag_ = flag == VARIANT_TRUE ? 1 : 0;
  return S_OK;
}

HRESULT CComVktObject::SetCallContext(LONG value, BSTR text, LONG flag) {
  VKT_MANAGE_STATE();
  callContextValue_ = value;
  // Remembers whether a text was given at all, since a null and an empty BSTR both leave an empty
  // string in callContextText_.
  hasCallContextText_ = text != nullptr;
  callContextText_ = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  // Only 1 counts as set: 2 or -1 stores 0.
  callContextFlag_ = flag == 1 ? 1 : 0;
  return S_OK;
}

LONG CComVktObject::GetLogTypeId() { return GetLogTypeIdLong(); }

// logType_ stays empty until it is given a type, and the fallback 0 then means no type; CanLog
// refuses 0 as well.
LONG CComVktObject::GetLogTypeIdLong() { return VariantToLongOr(logType_, 0); }

// ---- IVktItemView: window ------------------------------------------------------------------------
HRESULT CComVktObject::GetWindow(HWND* hwnd) {
  VKT_MANAGE_STATE();
  if (!hwnd) return E_INVALIDARG;
  *hwnd = window_;
  return S_OK;
}

HRESULT CComVktObject::ContextSensitiveHelp(BOOL) {
  VKT_MANAGE_STATE();
  return E_NOTIMPL;
}

// ---- IVktPx2Events -------------------------------------------------------------------------------
HRESULT CComVktObject::OnPx2EventA() {
  VKT_MANAGE_STATE();
  // The Px2 events A to H do nothing at this level and answer S_OK.
  return S_OK;
}
HRESULT CComVktObject::OnPx2EventB() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnPx2EventC() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnPx2EventD() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnPx2EventE() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnPx2EventF() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnPx2EventG() {
  VKT_MANAGE_STATE();
  return S_OK;
}
HRESULT CComVktObject::OnPx2EventH() {
  VKT_MANAGE_STATE();
  return S_OK;
}

// ---- ISupportErrorInfo ---------------------------------------------------------------------------
HRESULT CComVktObject::InterfaceSupportsErrorInfo(REFIID riid) {
  VKT_MANAGE_STATE();
  for (const IID& iid : errorInfoIids_)
    if (iid == riid) return S_OK;
  // S_FALSE is COM's regular answer for an interface without error information, not a failure.
  return S_FALSE;
}

// ---- CObiektZObslugaAutoFlag ---------------------------------------------------------------------
LONG CComVktObject::GetObjectId() {
  // Without a set table the id comes from id_, and only if it is a VT_I4. Otherwise it is the key
  // column in the current row of set 0, which opens that set if need be. In both cases -1 means no
  // id.
  if (!descs_ || descCount_ <= 0) return id_.vt == VT_I4 ? id_.lVal : -1;
  try {
    _RecordsetPtr rs = GetSetRecordset(0);
    if (!rs || rs->GetBOF() || rs->GetadoEOF()) return -1;
    _variant_t key = rs->GetCollect(_variant_t(descs_[0].szKeyColumn));
    if (VariantIsNull(key)) return -1;
    return VariantToLongChecked(key);
  } catch (const _com_error&) {
    // The function answers a plain LONG, so an ADO error or a key that does not convert becomes -1
    // too.
    return -1;
  }
}

CComPtr<IUnknown> CComVktObject::GetConnection() {
  CComPtr<IUnknown> connection;
  // A failed call may still have written a pointer; releasing it makes failure and a missing owner
  // look alike, an empty result.
  if (owner_ && FAILED(owner_->GetConnection(&connection))) connection.Release();
  return connection;
}

// The result is zeroed before the owner is checked, so a missing owner or user context leaves 0.
// The owner itself is asked for the user context by QueryInterface.
HRESULT CComVktObject::GetAutoFlagUser(LONG* user) {
  if (!user) return E_POINTER;
  *user = 0;
  if (!owner_) return E_POINTER;
  CComPtr<IVktUserContext> context;
  const HRESULT hr = owner_->QueryInterface(IID_IVktUserContext, reinterpret_cast<void**>(&context));
  if (FAILED(hr)) return hr;
  return context->GetUserId(user);
}

// ---- IPelSpyObj ----------------------------------------------------------------------------------
bool CComVktObject::CanLog() { return logType_.vt == VT_I4 && logType_.lVal != 0 && id_.vt == VT_I4 && id_.lVal > 0; }

// Uses id_ alone, while GetObjectId reads the row. The fallback 0 never passes CanLog, which wants
// an id above 0.
LONG CComVktObject::GetLogObjectId() { return VariantToLongOr(id_, 0); }

LONG CComVktObject::GetLogType() { return GetLogTypeIdLong(); }

// ---- IPelSpyObjTables ----------------------------------------------------------------------------
std::wstring CComVktObject::GetTableName(LONG index) {
  // A bad index or a set without a table gives an empty name, not an error.
  if (!descs_ || index < 0 || index >= descCount_ || !descs_[index].szTable) return std::wstring();
  return descs_[index].szTable;
}

// Modes 1 and 2 choose the auxiliary recordset, any other value the set's own. The pointer comes
// with a reference the caller releases, and is null on failure.
IDispatch* CComVktObject::GetTableRecordset(LONG index, LONG mode) {
  IDispatch* rs = nullptr;
  const HRESULT hr = (mode == 1 || mode == 2) ? GetAuxRecordset(index, &rs) : GetRecordset(index, &rs);
  return SUCCEEDED(hr) ? rs : nullptr;
}

// The reference is counted for the caller, who releases it; without an owner the result is null.
IVktDataFactory* CComVktObject::GetDataFactory() {
  if (owner_) owner_->AddRef();
  return owner_;
}

// ---- observers -----------------------------------------------------------------------------------
HRESULT CComVktObject::Advise(IStateChangeObserver* observer) {
  VKT_MANAGE_STATE();
  // A null or already registered observer is accepted quietly. Each is held once, so a single
  // Unadvise removes it however often it was advised.
  if (!observer || std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return S_OK;
  observer->AddRef();
  observers_.push_back(observer);
  return S_OK;
}

HRESULT CComVktObject::Unadvise(IStateChangeObserver* observer) {
  VKT_MANAGE_STATE();
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end()) {
    // Taken off the list before the release, because Release may destroy the observer and the list
    // must not hold a dead pointer then. An unknown observer is ignored.
    observers_.erase(it);
    observer->Release();
  }
  return S_OK;
}

HRESULT CComVktObject::NotifyObservers(LONG event) {
  // A copy: an observer may unadvise itself while it is told.
  std::vector<IStateChangeObserver*> observers = observers_;
  // The copied list takes references of its own, so an observer unadvised during the round is
  // still alive when its turn comes.
  for (IStateChangeObserver* o : observers) o->AddRef();
  HRESULT hr = S_OK;
  for (IStateChangeObserver* o : observers) {
    // The first failure ends the round and is returned. If the second of three observers refuses
    // OnBeforeSave, the third is not told.
    if (FAILED(hr)) break;
    switch (event) {
      case VKT_ON_SAVED:
        hr = o->OnSaved();
        break;
      case VKT_ON_DELETED:
        hr = o->OnDeleted();
        break;
      case VKT_ON_BEFORE_SAVE:
        hr = o->OnBeforeSave();
        break;
      case VKT_ON_COMMITTED:
        hr = o->OnCommitted();
        break;
      case VKT_ON_ROLLED_BACK:
        hr = o->OnRolledBack();
        break;
      default:
        // An event not listed above calls nobody and ends in S_OK.
        break;
    }
  }
  // Runs over the whole copy, also after an early stop, to match the AddRef loop above.
  for (IStateChangeObserver* o : observers) o->Release();
  return FAILED(hr) ? hr : S_OK;
}

// ---- IVktObjProperties ---------------------------------------------------------------------------
HRESULT CComVktObject::SetObjectType(LONG type) {
  VKT_MANAGE_STATE();
  objectType_ = type;
  return S_OK;
}

HRESULT CComVktObject::SetLogType(LONG type) {
  VKT_MANAGE_STATE();
  // Frees whatever logType_ held before its type is overwritten by hand.
  VariantClear(&logType_);
  logType_.vt = VT_I4;
  logType_.lVal = type;
  return S_OK;
}

HRESULT CComVktObject::SetPrintTemplateType(LONG type) {
  VKT_MANAGE_STATE();
  printTemplateType_ = type;
  return S_OK;
}

HRESULT CComVktObject::SetAutoFlagGroup(LONG group) {
  VKT_MANAGE_STATE();
  // Naming a group also switches the auto flag on, whatever the group, 0 included.
  autoFlagOn_ = 1;
  autoFlagGroup_ = group;
  return S_OK;
}

HRESULT CComVktObject::SetRightIds(LONG add, LONG edit, LONG del, LONG view, LONG print) {
  VKT_MANAGE_STATE();
  // Stored by the vktRight constants, so the parameter order need not match the order of the
  // array.
  rightIds_[vktRightAdd] = add;
  rightIds_[vktRightEdit] = edit;
  rightIds_[vktRightDelete] = del;
  rightIds_[vktRightView] = view;
  rightIds_[vktRightPrint] = print;
  return S_OK;
}

// ---- errors --------------------------------------------------------------------------------------
void CComVktObject::AddError(UINT templateId, INT controlId, const std::string& text, HRESULT hr) {
  // Keeps the first failure only: E_FAIL followed by E_INVALIDARG leaves E_FAIL. A success code
  // such as S_FALSE is listed with its text but not kept here.
  if (firstFailure_ >= 0 && hr < 0) firstFailure_ = hr;
  VKT_OBJECT_ERROR_INFO entry;
  entry.nCtrlId = controlId;
  // Only the low 16 bits of the template id are stored: 0x12345 becomes 0x2345.
  entry.nTemplateId = templateId & 0xFFFFu;
  entry.strText = text;
  entry.bMark = 1;
  // The entry is added as a new one only when Merge answers -1.
  if (errorList_->Merge(entry) == -1) errorList_->Add(entry);
}
