// CComVktObject: the object's lifecycle (new, read, duplicate, attach, edit, validate, save, delete)
// with the rights each step asks for, and the dialog, delete and print roads of IVktItemView.
#include <cassert>
#include <cstdio>

#include "framework/objects/host_calls.h"
#include "framework/objects/observer_events.h"
#include "framework/objects/own_flags.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/vkt_object.h"
#include "platform/ado/ado_bound.h"
#include "platform/base/fault_point.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/app.h"

namespace {

// Takes the thread's error information and puts it back when it goes out of scope.
class KeptErrorInfo {
 public:
  KeptErrorInfo() { GetErrorInfo(0, &info_); }
  ~KeptErrorInfo() {
    if (info_) {
      SetErrorInfo(0, info_);
      info_->Release();
    }
  }
  KeptErrorInfo(const KeptErrorInfo&) = delete;
  KeptErrorInfo& operator=(const KeptErrorInfo&) = delete;

 private:
  IErrorInfo* info_ = nullptr;
};

// The object's parent window for the time of one call; the previous one is put back.
class ParentWindowScope {
 public:
  ParentWindowScope(IVktWnd*& slot, IVktWnd* parent) : slot_(slot), previous_(slot) {
    if (parent) parent->AddRef();
    slot_ = parent;
  }
  ~ParentWindowScope() {
    if (slot_) slot_->Release();
    slot_ = previous_;
  }
  ParentWindowScope(const ParentWindowScope&) = delete;
  ParentWindowScope& operator=(const ParentWindowScope&) = delete;

 private:
  IVktWnd*& slot_;
  IVktWnd* previous_;
};

// The connection's transaction depth; -1 when it cannot say.
LONG TransactionLevel(_Connection* connection) {
  LONG level = -1;
  return connection && SUCCEEDED(connection->get_TransactionLevel(&level)) ? level : -1;
}

// Whether a change written on the owner's connection is in the database now: a caller's transaction still
// open around it may yet roll it back, and what it wrote is then that caller's to announce once committed.
bool OutsideTransaction(IVktDataFactory* owner) { return TransactionLevel(VktOwnerConnection(owner)) <= 0; }

HWND WindowOf(IVktWnd* window) {
  HWND handle = nullptr;
  if (window && FAILED(window->GetWindow(&handle))) handle = nullptr;
  return handle;
}

}  // namespace

CComPtr<IVktInstance> CComVktObject::GetInstance() { return VktQueryInstance(owner_); }

// ---- rights --------------------------------------------------------------------------------------
HRESULT CComVktObject::CheckRight(IVktInstance* instance, LONG operation, LONG /*reserved*/) {
  if (operation < vktRightAdd || operation >= vktRightOperations) return E_INVALIDARG;
  return CheckRightId(instance, rightIds_[operation], &IID_IVktItemView);
}

HRESULT CComVktObject::CheckRightId(IVktInstance* instance, LONG rightId, const IID* iid) {
  if (!checkRights_ || rightId == 0) return S_OK;
  std::wstring info;
  // Without a host to ask, the right is not granted.
  const HRESULT hr = instance ? VktRightCheck(instance, rightId, &info) : E_POINTER;
  if (SUCCEEDED(hr)) return S_OK;
  // A right refused comes with the host's text; a check that could not be made is told by its cause, not
  // as a refusal.
  if (info.empty()) info = TakeErrorDescription();
  if (info.empty()) info = L"Brak uprawnień do wykonania operacji.";
  return ReportErrorText(GetCLSID(), iid ? *iid : IID_IVktItemView, hr, info);
}

BOOL CComVktObject::IsOperationBlocked(LONG_PTR value) {
  const LONG state = GetOperationState(value);
  if (state == 1) return FALSE;
  if (state >= 0) return TRUE;
  // A state that cannot be told is shown to the user, and the operation stays blocked.
  try {
    ReportError(GetCLSID(), IID_IVktItem, VKT_E_OPERATIONBLOCKED, "");
    const CComPtr<IVktInstance> instance = GetInstance();
    if (instance)
      ReportComError(instance, window_ ? GetAncestorTopLevel(window_) : nullptr, VKT_E_OPERATIONBLOCKED, nullptr,
                     IID_NULL);
  } catch (const _com_error&) {
    // Nothing more can be shown; the operation is blocked all the same.
  }
  return TRUE;
}

// ---- New, Load, NewFromSource, Attach ------------------------------------------------------------
HRESULT CComVktObject::New(IVktDataFactory* owner, VARIANT context) {
  VKT_MANAGE_STATE();
  if (!owner) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    {
      const CComPtr<IVktInstance> instance = VktQueryInstance(owner);
      const HRESULT hr = CheckRight(instance, vktRightAdd, 0);
      if (FAILED(hr)) return hr;
    }
    SetOwner(owner);
    HRESULT hr = owner_->New(static_cast<IVktDataSetup*>(this));
    if (FAILED(hr)) return hr;
    editState_ = VKT_EDIT_NEW;
    hr = InitNewRecord(context);
    VariantClear(&id_);
    if (hr != S_OK) editState_ = VKT_EDIT_NONE;
    return hr;
  });
}

HRESULT CComVktObject::Load(IVktDataFactory* owner, VARIANT id) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    HRESULT hr = PutId(id);
    if (FAILED(hr)) return hr;
    editState_ = VKT_EDIT_EXISTING;
    if (!owner) _com_issue_error(E_POINTER);
    SetOwner(owner);
    hr = owner_->Load(static_cast<IVktDataSetup*>(this));
    if (FAILED(hr)) return ReportDbError(GetCLSID(), IID_IVktItem, hr, "Błąd odczytu z bazy danych.");
    hr = TakeSnapshot();
    if (FAILED(hr)) return hr;
    AddTrace(vktEventRead);
    hr = OnAfterLoad(id);
    if (FAILED(hr)) editState_ = VKT_EDIT_NONE;
    EsfFaultPoint("object:loaded");
    return ReportDbError(GetCLSID(), IID_IVktItem, hr, "");
  });
}

HRESULT CComVktObject::NewFromSource(IVktDataFactory* owner, VARIANT sourceId) {
  VKT_MANAGE_STATE();
  if (!owner) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    {
      const CComPtr<IVktInstance> instance = VktQueryInstance(owner);
      const HRESULT hr = CheckRight(instance, vktRightAdd, 0);
      if (FAILED(hr)) return hr;
    }
    // The source is read into an object of this class of its own.
    CComPtr<IVktItem> source;
    HRESULT hr = source.CoCreateInstance(GetCLSID());
    if (FAILED(hr)) return hr;
    if (!source) return E_POINTER;
    source->AddRef();  // the reference CanCopyFrom takes over
    hr = CanCopyFrom(source);
    if (FAILED(hr)) return hr;
    hr = source->Load(owner, sourceId);
    if (FAILED(hr)) return hr;

    SetOwner(owner);
    hr = owner_->New(static_cast<IVktDataSetup*>(this));
    if (FAILED(hr)) return hr;
    editState_ = VKT_EDIT_NEW;
    VariantClear(&id_);
    const CComQIPtr<IVktDataSet> data(source.p);
    if (!data) return E_NOINTERFACE;
    VktIdMap idMap;
    hr = CopyDataFrom(data, &idMap);
    if (SUCCEEDED(hr)) hr = OnAfterCopy(sourceId);
    return hr;
  });
}

HRESULT CComVktObject::Attach(IVktDataFactory* owner, VARIANT id) {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    editState_ = VKT_EDIT_EXISTING;
    SetOwner(owner);
    return BeginEditCore(id);
  });
}

// ---- editing -------------------------------------------------------------------------------------
HRESULT CComVktObject::BeginEdit() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT { return BeginEditCore(id_); });
}

HRESULT CComVktObject::BeginEditCore(const VARIANT& lockId) {
  {
    const CComPtr<IVktInstance> instance = GetInstance();
    const HRESULT hr = CheckRight(instance, vktRightEdit, 0);
    if (FAILED(hr)) return hr;
  }
  if (lock_.IsLocked()) return S_OK;
  if (editState_ != VKT_EDIT_EXISTING) return S_FALSE;
  if (objectType_ != -1 && useLock_) {
    const HRESULT hr = lock_.LockFromFactory(owner_, objectType_, VariantToLongChecked(lockId), 0);
    // A database held by another writer past the busy time-out is worth saying as such: trying again helps.
    if (hr == DB_E_ABORTLIMITREACHED) return ReportDbError(GetCLSID(), IID_IVktItem, hr, lock_.GetMessage());
    if (FAILED(hr)) return ReportError(GetCLSID(), IID_IVktItem, hr, lock_.GetMessage());
  }
  editState_ = VKT_EDIT_EDITING;
  const HRESULT hr = OnBeginEdit();
  if (FAILED(hr)) {
    editState_ = VKT_EDIT_NONE;
    // An edit that did not start holds nothing: nobody would end it.
    KeptErrorInfo kept;
    (void)lock_.Unlock();  // a failed release is said by the lock itself
  }
  return hr;
}

HRESULT CComVktObject::EndEdit() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    editState_ = VKT_EDIT_EXISTING;
    const HRESULT unlocked = lock_.Unlock();
    // The object's own clean-up runs whatever the unlock did (a full disk fails it too): what the edit
    // left for it (a file whose mark was not stored) must not stay because the lock could not go.
    const HRESULT ended = OnEndEdit();
    const HRESULT hr = FAILED(unlocked) ? unlocked : ended;
    if (FAILED(hr)) editState_ = VKT_EDIT_NONE;
    return hr;
  });
}

HRESULT CComVktObject::WithinEdit(bool begin, const std::function<HRESULT()>& work) {
  if (!begin || lock_.IsLocked()) return work();
  const HRESULT began = BeginEdit();
  if (FAILED(began)) return began;
  // Ends the edit begun here however work ends, a thrown error too.
  struct EditEnd {
    CComVktObject* object;
    ~EditEnd() {
      KeptErrorInfo kept;
      // The operation's own answer is what the caller gets; an edit that cannot end leaves the object in no edit
      // state, which refuses further edits until it is loaded again.
      (void)object->EndEdit();
    }
  } end{this};
  return work();
}

HRESULT CComVktObject::Validate() {
  VKT_MANAGE_STATE();
  // Every validation starts afresh: the entries of an earlier attempt would block a corrected object.
  firstFailure_ = 0;
  errorList_->RemoveAll();
  return VktComCall([&]() -> HRESULT { return ValidateObject(); });
}

// ---- saving --------------------------------------------------------------------------------------
HRESULT CComVktObject::Save() {
  VKT_MANAGE_STATE();
  return VktComCall([&]() -> HRESULT {
    EsfFaultPoint("object:saving");
    // A notice asked for by an earlier save belongs to that save.
    rollbackNotice_ = 0;
    _ConnectionPtr connection;
    LONG level = 0;
    if (useTransaction_) {
      connection = VktOwnerConnection(owner_);
      const HRESULT began = connection ? connection->raw_BeginTrans(&level) : E_POINTER;
      if (began == DB_E_ABORTLIMITREACHED)
        return ReportDbError(GetCLSID(), IID_IVktItem, began, "Błąd zapisu do bazy danych.");
      if (FAILED(began)) return VKT_E_NOTRANSACTION;
    }
    auto afterRollback = [&]() {
      (void)NotifyObservers(VKT_ON_ROLLED_BACK);  // the rollback stands whatever an observer answers
      // The object's hook after the outcome is settled: what it answers cannot change the outcome.
      (void)OnSaveRolledBack();
    };
    HRESULT hr = NotifyObservers(VKT_ON_BEFORE_SAVE);
    if (FAILED(hr) && useTransaction_) {
      KeptErrorInfo kept;
      // The failure that stopped the work is the one told; a rollback refused as well leaves the transaction to the
      // connection, which rolls back what it holds when it closes.
      (void)connection->raw_RollbackTrans();
      afterRollback();
      return hr;
    }
    const LONG writtenState = editState_;
    // An edited object is written under the lock its editing took: no other writer read it meanwhile.
    assert(writtenState != VKT_EDIT_EDITING || objectType_ == -1 || !useLock_ || lock_.IsLocked());
    hr = OnSaveWriting();
    if (SUCCEEDED(hr)) {
      if (!owner_)
        hr = E_POINTER;
      else if (editState_ == VKT_EDIT_NEW)
        hr = owner_->SaveNew(static_cast<IVktDataSetup*>(this));
      else if (editState_ == VKT_EDIT_EDITING)
        hr = owner_->SaveEdited(static_cast<IVktDataSetup*>(this));
      else
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) hr = ApplyDefaultFlag();
    // The change log's entry goes with the save (the host's parameter 277 says whether and how much).
    if (SUCCEEDED(hr)) hr = WriteChangeLog(writtenState == VKT_EDIT_NEW ? vktEventRead : vktEventEdited);
    if (SUCCEEDED(hr)) hr = NotifyObservers(VKT_ON_SAVED);
    // A commit that fails counts as a failed save: the transaction is rolled back whole.
    if (SUCCEEDED(hr) && useTransaction_) {
      // What the save called ended every transaction it began: the commit ends the save's own.
      assert(TransactionLevel(connection) == level);
      hr = connection->raw_CommitTrans();
    }
    if (SUCCEEDED(hr)) {
      if (writtenState == VKT_EDIT_EDITING) KeepStoredCopies();
      // The object's hook after the outcome is settled: what it answers cannot change the outcome.
      if (SUCCEEDED(NotifyObservers(VKT_ON_COMMITTED))) (void)OnSaveCommitted();
      if (refreshBroadcast_ && OutsideTransaction(owner_)) {
        const CComPtr<IVktInstance> instance = GetInstance();
        // The save is done; a view that misses the notice shows the change at its next refresh.
        if (instance)
          (void)VktRefreshAllServices(instance, GetCLSID(), writtenState == VKT_EDIT_NEW ? rhtPostAdd : rhtPostEdit,
                                      id_);
      }
      if (writtenState == VKT_EDIT_NEW) editState_ = VKT_EDIT_EXISTING;
      return S_OK;
    }
    {
      KeptErrorInfo kept;
      // The failure that stopped the work is the one told; a rollback refused as well leaves the transaction to the
      // connection, which rolls back what it holds when it closes.
      if (useTransaction_) (void)connection->raw_RollbackTrans();
      afterRollback();
    }
    if (hr == VKT_E_SAVECANCELLED) return hr;
    if (hr == VKT_E_QUIETFAILURE) return E_FAIL;
    return ReportDbError(GetCLSID(), IID_IVktItem, hr, "Błąd zapisu do bazy danych.");
  });
}

// ---- deleting ------------------------------------------------------------------------------------
HRESULT CComVktObject::Delete(IVktDataFactory* owner, VARIANT id) {
  VKT_MANAGE_STATE();
  if (!owner) return E_INVALIDARG;
  return VktComCall([&]() -> HRESULT {
    {
      const CComPtr<IVktInstance> instance = VktQueryInstance(owner);
      const HRESULT hr = CheckRight(instance, vktRightDelete, 0);
      if (FAILED(hr)) return hr;
    }
    const HRESULT hr = PutId(id);
    if (FAILED(hr)) return hr;
    SetOwner(owner);
    return WithinEdit(true, [&]() -> HRESULT {
      HRESULT result = CanDelete();
      if (FAILED(result)) return result;
      editState_ = VKT_EDIT_NONE;
      _ConnectionPtr connection;
      bool inTransaction = false;
      LONG level = 0;
      if (useTransaction_) {
        connection = VktOwnerConnection(owner_);
        const HRESULT began = connection ? connection->raw_BeginTrans(&level) : E_POINTER;
        if (SUCCEEDED(began))
          inTransaction = true;
        else
          result = began == DB_E_ABORTLIMITREACHED ? began : VKT_E_NOTRANSACTION;
      }
      if (SUCCEEDED(result) && autoFlagOn_ && autoFlagGroup_ != VKT_NO_FLAG) {
        result = VktComCall([&]() -> HRESULT {
          _ConnectionPtr cn = VktOwnerConnection(owner_);
          if (!cn) return E_POINTER;
          AdoBoundCommand(
              cn, L"DELETE FROM fl_Wartosc WHERE flw_IdGrupyFlag = ? AND flw_TypObiektu = ? AND flw_IdObiektu = ?",
              {_variant_t(autoFlagGroup_), _variant_t(autoFlagObjectType_), _variant_t(GetObjectId())})
              ->Execute(nullptr, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
          return S_OK;
        });
      }
      // The change log records the object while its rows can still be read.
      if (SUCCEEDED(result)) result = WriteChangeLog(vktEventDeleted);
      if (SUCCEEDED(result)) {
        result = owner_->Delete(static_cast<IVktDataSetup*>(this));
        if (SUCCEEDED(result)) result = NotifyObservers(VKT_ON_DELETED);
      }
      if (SUCCEEDED(result) && inTransaction) {
        assert(TransactionLevel(connection) == level);  // as in Save
        result = connection->raw_CommitTrans();
        // The object's hook after the outcome is settled: what it answers cannot change the outcome.
        if (SUCCEEDED(result)) (void)OnDeleteCommitted();
      }
      if (FAILED(result)) {
        {
          KeptErrorInfo kept;
          if (inTransaction) {
            // The failure that stopped the work is the one told; a rollback refused as well leaves the transaction to
            // the connection, which rolls back what it holds when it closes.
            (void)connection->raw_RollbackTrans();
            // The object's hook after the outcome is settled: what it answers cannot change the outcome.
            (void)OnDeleteRolledBack();
          }
        }
        if (result == VKT_E_QUIETFAILURE) return E_FAIL;
        return ReportDbError(GetCLSID(), IID_IVktItem, result, "Błąd usunięcia z bazy danych.");
      }
      DeleteTraces();
      if (refreshBroadcast_ && OutsideTransaction(owner_)) {
        const CComPtr<IVktInstance> instance = GetInstance();
        if (instance) (void)VktRefreshAllServices(instance, GetCLSID(), rhtPostDelete, id_);  // as after a save
      }
      return S_OK;
    });
  });
}

// ---- IVktItemView: the dialog, delete and print roads --------------------------------------------
HRESULT CComVktObject::ShowInDialog(IVktWnd* parent, IVktInstance* instance) {
  VKT_MANAGE_STATE();
  if (!instance) return E_INVALIDARG;
  ParentWindowScope scope(parentWnd_, parent);
  return VktComCall([&]() -> HRESULT {
    HRESULT hr = CheckRight(instance, vktRightView, 0);
    if (FAILED(hr)) return hr;
    hr = CanShowDialog(vktDialogShowOnly);
    if (FAILED(hr)) return hr;
    const LONG answer = ShowDialog(WindowOf(parent));
    return answer == vktAnswerNone || answer == vktAnswerCancel ? S_FALSE : S_OK;
  });
}

HRESULT CComVktObject::EditInDialog(IVktWnd* parent, IUnknown* instance) {
  VKT_MANAGE_STATE();
  if (!instance) return E_INVALIDARG;
  ParentWindowScope scope(parentWnd_, parent);
  // The one guard at the boundary: an allocation failure is told as such; a database failure keeps the
  // object's own text.
  return VktComCall([&]() -> HRESULT {
    try {
      if (editState_ != VKT_EDIT_NEW) {
        const HRESULT allowed = CanEdit();
        if (FAILED(allowed) && allowed != VKT_E_EDITREFUSEDQUIETLY)
          return ReportDbError(GetCLSID(), IID_IVktItemView, allowed, "");
        if (allowed == S_FALSE) {
          // The object may only be shown.
          // The operation's own answer is what the caller gets; an edit that cannot end leaves the object in no edit
          // state, which refuses further edits until it is loaded again.
          (void)EndEdit();
          const CComPtr<IVktInstance> host = VktQueryInstance(instance);
          return ShowInDialog(parent, host);
        }
      }
      return WithinEdit(editState_ == VKT_EDIT_EXISTING, [&]() -> HRESULT {
        const HRESULT hr = CanShowDialog(vktDialogEdit);
        if (FAILED(hr)) return hr;
        const HWND window = WindowOf(parent);
        const LONG answer = ShowDialog(window);
        OnDialogClosed(answer, window);
        switch (answer) {
          case vktAnswerOk:
            return S_OK;
          case vktAnswerNext:
            return VKT_E_DIALOGANSWER4;
          default:
            return S_FALSE;
        }
      });
    } catch (const _com_error& e) {
      return ReportDbError(GetCLSID(), IID_IVktItemView, e.Error(), "");
    }
  });
}

HRESULT CComVktObject::DeleteWithConfirmation(IVktWnd* parent, IVktInstance* instance) {
  VKT_MANAGE_STATE();
  if (!instance) return E_INVALIDARG;
  ParentWindowScope scope(parentWnd_, parent);
  return VktComCall([&]() -> HRESULT {
    const HRESULT hr = CheckRight(instance, vktRightDelete, 0);
    if (FAILED(hr)) return hr;
    return WithinEdit(true, [&]() -> HRESULT {
      return VktComCall([&]() -> HRESULT {
        const LONG answer = ConfirmDelete(WindowOf(parent));
        if (answer == IDYES) {
          const _variant_t id(id_);
          return Delete(owner_, id);
        }
        return answer == IDNO || answer == vktAnswerNone ? S_FALSE : S_OK;
      });
    });
  });
}

LONG CComVktObject::ConfirmDelete(HWND /*parent*/) {
  std::string question = GetDeleteQuestion();
  if (question.empty()) {
    const std::string name = GetObjectName();
    question = name.empty() ? std::string("Czy na pewno usunąć wybraną pozycję?") : "Czy na pewno usunąć " + name + "?";
  }
  return AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

HRESULT CComVktObject::PrintObject(IVktWnd* parent, IVktInstance* instance) {
  VKT_MANAGE_STATE();
  if (!instance) return E_INVALIDARG;
  ParentWindowScope scope(parentWnd_, parent);
  return VktComCall([&]() -> HRESULT {
    const HRESULT hr = CheckRight(instance, vktRightPrint, 0);
    if (FAILED(hr)) return hr;
    AddTrace(vktEventPrinted);
    const LONG answer = PrintObject(WindowOf(parent));
    if (answer == vktAnswerOk) {
      // Printing marks the row whether or not the object's own broadcasts are switched off.
      (void)VktRefreshAllServices(instance, GetCLSID(), rhtPostPrint, id_);  // as after a save
      return S_OK;
    }
    return answer == vktAnswerNone || answer == vktAnswerCancel ? S_FALSE : S_OK;
  });
}
