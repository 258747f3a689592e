/*
 * Builds SQL from an object's set descriptions to create, read and delete its rows, and answers
 * questions about the logged-on user, fiscal year, rights and host parameters from the same
 * database. New and Load fill only the main set, set 0, and clear the others; OpenRecordset later
 * reads a single set, finding a dependent set's rows through the rows of its parent set. Load and
 * OpenRecordset also leave the object a second copy of what was read, against which a later save
 * or delete compares the tables. Delete runs check, deletion and callback as one transaction unit.
 * Helpers report failure by throwing _com_error, which the entry points that call them turn into
 * an HRESULT, since no exception may cross a COM call.
 */
#include "host/data/data_factory.h"

#include <new>
#include <set>
#include <string>
#include <vector>

#include "host/data/object_sets.h"
#include "host/data/sql_util.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"

namespace esf::host {
using namespace sets;

// ---- COM plumbing --------------------------------------------------------------------------------
HostDataServices::HostDataServices(HostDatabase* db, IUnknown* outer) : db_(db) {
  // Must be set before the first reference is counted: the inner IUnknown reaches the count and
  // the interfaces through this pointer.
  inner_.self = this;
  // Standing alone, the object delegates to its own inner IUnknown, so the delegating methods need
  // no null test. The outer object is not AddRef'ed: it holds the inner one, and a counted
  // reference back would keep both alive for good.
  outer_ = outer ? outer : &inner_;
}

// The count starts at 1, and that one reference is what *inner receives, hence no AddRef here.
// *services is a plain uncounted pointer, valid only as long as the inner reference is held. On
// failure neither output is written.
HRESULT HostDataServices::Create(HostDatabase* db, IUnknown* outer, IUnknown** inner, HostDataServices** services) {
  if (!inner || !db) return E_POINTER;
  HostDataServices* object = new (std::nothrow) HostDataServices(db, outer);
  if (!object) return E_OUTOFMEMORY;
  *inner = &object->inner_;
  if (services) *services = object;
  return S_OK;
}

// Only IID_IUnknown answers with the inner object itself; the other interfaces belong to the
// identity of outer_. An aggregator must therefore ask this method, not an interface's own
// QueryInterface, which would lead back to the aggregator.
HRESULT HostDataServices::Inner::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* answer = nullptr;
  if (riid == IID_IUnknown)
    answer = this;
  else if (riid == IID_IVktDataFactory)
    answer = static_cast<IVktDataFactory*>(self);
  else if (riid == IID_IVktUserContext)
    answer = static_cast<IVktUserContext*>(self);
  else if (riid == IID_IHostFiscalYear)
    answer = static_cast<IHostFiscalYear*>(self);
  else if (riid == IID_IVktText)
    answer = static_cast<IVktText*>(self);
  if (!answer) return E_NOINTERFACE;
  // Called through the pointer being returned, so that the reference lands where the caller's
  // Release will take it: on refs_ for the inner IUnknown, on outer_ for the rest.
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

ULONG HostDataServices::Inner::AddRef() { return ++self->refs_; }

ULONG HostDataServices::Inner::Release() {
  // Kept in a local because refs_ is gone once the object is deleted.
  const ULONG left = --self->refs_;
  if (left == 0) delete self;
  return left;
}

// ---- connections ---------------------------------------------------------------------------------
namespace {
// failure: why a connection that is not there could not be opened (a busy database says so).
[[nodiscard]] HRESULT HandOut(_Connection* cn, IUnknown** out, HRESULT failure = E_FAIL) {
  if (!out) return E_POINTER;
  *out = cn;
  // A success code in failure is replaced with E_FAIL, so a null connection is never returned as a
  // success: S_OK becomes E_FAIL, while a busy error passes unchanged.
  if (!cn) return FAILED(failure) ? failure : E_FAIL;  // the failed open left its description as the error information
  cn->AddRef();
  return S_OK;
}
// A connection opened on first use, or why it could not be.
[[nodiscard]] HRESULT HandOutOpened(HostDatabase* db, _Connection* (HostDatabase::*open)(), IUnknown** out) {
  // Opened in a statement of its own: arguments are evaluated in no fixed order, so within the
  // call below OpenFailure could be asked before the attempt was made.
  _Connection* cn = (db->*open)();
  return HandOut(cn, out, db->OpenFailure());
}
}  // namespace

HRESULT HostDataServices::GetConnection(IUnknown** connection) { return HandOut(db_->Plain(), connection); }
HRESULT HostDataServices::GetSecondConnection(IUnknown** connection) {
  return HandOutOpened(db_, &HostDatabase::Second, connection);
}
HRESULT HostDataServices::GetReadConnection(IUnknown** connection) {
  return HandOutOpened(db_, &HostDatabase::Read, connection);
}
HRESULT HostDataServices::GetConnectionEx(LONG flag, IUnknown** connection) {
  if (flag != VKT_CONNECTION_LOCK) return HandOut(db_->Plain(), connection);
  // While a save or delete holds the database for writing, a lock taken by its own steps (an object
  // deleted along with another) goes on that transaction's connection: a second connection of this
  // process would wait for a write that cannot end before it.
  LONG level = 0;
  // When the level cannot be read, or is 0, the lock goes on its own connection.
  if (SUCCEEDED(db_->Plain()->get_TransactionLevel(&level)) && level > 0) return HandOut(db_->Plain(), connection);
  return HandOutOpened(db_, &HostDatabase::Lock, connection);
}

// ---- reading -------------------------------------------------------------------------------------
HRESULT HostDataServices::New(IVktDataSetup* object) {
  if (!object) return E_POINTER;
  try {
    std::vector<SetInfo> sets = ReadSets(object);
    const VKT_RECORDSET_DESC& main = *sets[0].desc;
    // A condition that is never true brings the table's columns without a row. Batch locking keeps
    // edits in memory, so the table is not touched here.
    _RecordsetPtr rs = OpenClient(db_->Plain(), SelectFrom(main) + L" WHERE 1 = 0", {}, adLockBatchOptimistic);
    // The new record's one row, keyed by the next temporary id until it is stored.
    LONG next = -1;
    // The counter is moved on as soon as it is read: at -1 it gives this row the key -1 and is
    // left at -2, so the next new row gets a different key.
    AdoCheck(object->GetNextNewId(&next), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutNextNewId(next - 1), nullptr, IID_IVktDataSetup);
    rs->AddNew();
    rs->PutCollect(_variant_t(main.szKeyColumn), _variant_t(next));
    rs->Update();
    // Runs from the last set down to 1 and leaves out 0: with three sets it clears 2, then 1. Rows
    // of a record the object held before must not stay beside the new one.
    for (size_t i = sets.size(); i-- > 1;) AdoCheck(object->PutRecordset(LONG(i), nullptr), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutRecordset(0, rs), nullptr, IID_IVktDataSetup);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::Load(IVktDataSetup* object) {
  if (!object) return E_POINTER;
  try {
    std::vector<SetInfo> sets = ReadSets(object);
    _variant_t id;
    AdoCheck(object->GetId(&id), nullptr, IID_IVktDataSetup);
    if (VariantIsNull(id)) Raise(E_INVALIDARG, L"The object to read has no id.");
    const VKT_RECORDSET_DESC& main = *sets[0].desc;
    _RecordsetPtr rs = OpenClient(db_->Plain(), SelectFrom(main) + L" WHERE " + main.szKeyColumn + L" = ?",
                                  {_variant_t(VariantToLongChecked(id))}, adLockBatchOptimistic);
    if (!HasRows(rs)) Raise(HR(0x800A0BCD), L"The object does not exist in the database.");
    // Must come before the copy is taken, so that the copy holds the values kept in pieces too.
    FillPieces(db_->Plain(), main, rs);
    // The state as read. A save or delete compares it with the table to notice another user's
    // change, so it has to stay apart from the rows the object edits.
    _RecordsetPtr aux = CopyOf(rs);
    for (size_t i = sets.size(); i-- > 1;) AdoCheck(object->PutRecordset(LONG(i), nullptr), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutRecordset(0, rs), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutAuxRecordset(0, aux), nullptr, IID_IVktDataSetup);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

// Set 0 is selected by the object's id; any other set by keys gathered from the parent set's rows
// as the object holds them now, including unsaved edits.
HRESULT HostDataServices::OpenRecordset(IVktDataSetup* object, LONG set) {
  if (!object) return E_POINTER;
  try {
    std::vector<SetInfo> sets = ReadSets(object);
    if (set < 0 || set >= LONG(sets.size())) return E_INVALIDARG;
    const VKT_RECORDSET_DESC& d = *sets[size_t(set)].desc;
    std::wstring sql = SelectFrom(d);
    std::vector<_variant_t> values;
    if (set == 0) {
      _variant_t id;
      AdoCheck(object->GetId(&id), nullptr, IID_IVktDataSetup);
      // An object without an id still gets an open recordset with the right columns, only empty.
      if (VariantIsNull(id)) {
        sql += L" WHERE 1 = 0";
      } else {
        sql += L" WHERE " + std::wstring(d.szKeyColumn) + L" = ?";
        values.emplace_back(VariantToLongChecked(id));
      }
    } else {
      // The rows hanging on the parent set's rows: by their link column, or by the keys that the
      // parent rows hold.
      const CComQIPtr<IVktDataSet> data(object);
      if (!data) Raise(E_NOINTERFACE, L"The object does not answer IVktDataSet.");
      const VKT_RECORDSET_DESC& parent = *sets[size_t(d.nParent)].desc;
      _RecordsetPtr parentRows = Rows(ObjectRecordset(data, d.nParent));
      // The link can lie on either side. With nLinkInSet 1 the child rows name their parent, so
      // the parents' own keys are gathered and matched with the child's link column. Otherwise the
      // parent rows name the child, so their link values are gathered and matched with the child's
      // key.
      const wchar_t* column = d.nLinkInSet == 1 ? parent.szKeyColumn : d.szLinkColumn;
      // A set, because several parent rows may name the same child row and each key should be
      // bound once.
      std::set<LONG> keys;
      if (HasRows(parentRows))
        for (parentRows->MoveFirst(); !parentRows->GetadoEOF(); parentRows->MoveNext()) {
          _variant_t v = parentRows->GetCollect(_variant_t(column));
          // Temporary keys are not positive and have no stored rows to find. Parent values 5, -1,
          // null and 5 leave just 5.
          if (!VariantIsNull(v) && VariantToLongChecked(v) > 0) keys.insert(VariantToLongChecked(v));
        }
      if (keys.empty()) {
        sql += L" WHERE 1 = 0";
      } else {
        // The column on the other side of the link from the one read above; keys 4 and 7 give two
        // placeholders, bound in that order.
        sql += L" WHERE " + std::wstring(d.nLinkInSet == 1 ? d.szLinkColumn : d.szKeyColumn) + L" IN (" +
               Placeholders(keys.size()) + L")";
        for (LONG k : keys) values.emplace_back(k);
      }
    }
    // Key order matters beyond display: after a new object is stored, its rows are compared with
    // the stored keys sorted ascending, and only an equal sequence lets the copy be made from
    // memory.
    sql += L" ORDER BY " + std::wstring(d.szKeyColumn);
    _RecordsetPtr rs = OpenClient(db_->Plain(), sql, values, adLockBatchOptimistic);
    FillPieces(db_->Plain(), d, rs);
    _RecordsetPtr aux = CopyOf(rs);
    AdoCheck(object->PutRecordset(set, rs), nullptr, IID_IVktDataSetup);
    AdoCheck(object->PutAuxRecordset(set, aux), nullptr, IID_IVktDataSetup);
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

// ---- deleting ------------------------------------------------------------------------------------
HRESULT HostDataServices::Delete(IVktDataSetup* object) {
  if (!object) return E_POINTER;
  _Connection* cn = db_->Plain();
  LONG level = 0;
  // The raw form returns the failure instead of throwing, so the method can leave before there is
  // anything to roll back.
  HRESULT hr = cn->raw_BeginTrans(&level);
  if (FAILED(hr)) return hr;
  try {
    DeleteCore(object);
    AdoCheck(cn->raw_CommitTrans(), cn, IID__Connection);
    return S_OK;
  } catch (const _com_error& e) {
    // Fetched before the rollback, which may replace the thread's error information. The pointer
    // comes with a reference of its own, released below.
    IErrorInfo* info = e.ErrorInfo();
    // The failure that ended the delete is the one the caller is told. A unit that cannot be rolled back
    // leaves its rows in the open transaction, for the caller's rollback, which that failure sets off.
    (void)cn->raw_RollbackTrans();
    if (info) {
      SetErrorInfo(0, info);
      info->Release();
    }
    return e.Error();
  }
}

// Runs inside the transaction that Delete began and reports every refusal by throwing, which makes
// Delete roll back whatever was already removed.
void HostDataServices::DeleteCore(IVktDataSetup* object) {
  _Connection* cn = db_->Plain();
  std::vector<SetInfo> sets = ReadSets(object);
  _variant_t id;
  AdoCheck(object->GetId(&id), nullptr, IID_IVktDataSetup);
  if (VariantIsNull(id)) Raise(E_INVALIDARG, L"The object to delete has no id.");
  const std::vector<LONG> keys{VariantToLongChecked(id)};
  // Compared before the first row goes: afterwards the object's own deletions would look like
  // another user's.
  CheckStoredAsRead(object, keys[0]);
  // Dependent rows go first, while the main row they are reached from still exists.
  DeleteBelow(cn, sets, 0, keys);
  const VKT_RECORDSET_DESC& main = *sets[0].desc;
  const LONG deleted =
      ExecuteSql(cn, L"DELETE FROM " + std::wstring(main.szTable) + L" WHERE " + main.szKeyColumn + L" = ?",
                 {_variant_t(keys[0])});
  // The check above passes over a set of which the object holds no copy, so a main row that has
  // vanished may show only here. Throwing also brings back the dependent rows just deleted.
  if (deleted == 0) Raise(HR(0x80040E38), L"The object was deleted by another user.");
  const CComQIPtr<IVktDataCallback> callback(object);
  // Called before the commit, so an object that answers with a failure undoes the whole delete.
  if (callback) AdoCheck(callback->OnRecordsDeleted(), nullptr, IID_IVktDataCallback);
}

// ---- user, fiscal year, rights, parameters -------------------------------------------------------
LONG HostDataServices::LoggedOnUser() {
  // MIN returns one row even when nobody is logged on, its value then being null. With users 3 and
  // 8 both marked, 3 is taken each time.
  return VariantToLong(QueryValue(db_->Plain(), L"SELECT MIN(uz_Id) FROM pd_Uzytkownik WHERE uz_Zalogowany = 1"));
}

HRESULT HostDataServices::GetUserId(LONG* id) {
  if (!id) return E_POINTER;
  try {
    *id = LoggedOnUser();
    // Ids are positive; anything else means that no user was found. *id is written in that case as
    // well, so callers must go by the result.
    return *id > 0 ? S_OK : ComSetErrorInfo(E_FAIL, L"Nobody is logged on.", IID_IVktUserContext);
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetUserName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  try {
    _variant_t v =
        QueryValue(db_->Plain(), L"SELECT uz_Nazwa FROM pd_Uzytkownik WHERE uz_Id = ?", {_variant_t(LoggedOnUser())});
    // Anything but a string, such as no row for the user, counts as nobody logged on.
    if (v.vt != VT_BSTR) return ComSetErrorInfo(E_FAIL, L"Nobody is logged on.", IID_IVktUserContext);
    *name = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

// Unlike GetUserId, this does not test the id it found: S_OK says only that the query ran.
HRESULT HostDataServices::GetPermissionUserId(LONG* id) {
  if (!id) return E_POINTER;
  try {
    *id = VariantToLong(QueryValue(db_->Plain(), L"SELECT uz_IdPoziomuUprawnien FROM pd_Uzytkownik WHERE uz_Id = ?",
                                   {_variant_t(LoggedOnUser())}));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetPermissionUserName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  try {
    // The user table is joined to itself: u is the logged-on user, p the user row that u's
    // uz_IdPoziomuUprawnien points to.
    _variant_t v = QueryValue(db_->Plain(),
                              L"SELECT p.uz_Nazwa FROM pd_Uzytkownik u JOIN pd_Uzytkownik p ON p.uz_Id = "
                              L"u.uz_IdPoziomuUprawnien WHERE u.uz_Id = ?",
                              {_variant_t(LoggedOnUser())});
    // Without such a row the name stays null and the call still succeeds.
    if (v.vt == VT_BSTR) *name = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetCurrentYearId(LONG* id) {
  if (!id) return E_POINTER;
  try {
    *id = VariantToLong(QueryValue(db_->Plain(), L"SELECT MIN(robr_Id) FROM pd_RokObrotowy WHERE robr_Biezacy = 1"));
    return *id > 0 ? S_OK : ComSetErrorInfo(E_FAIL, L"No current fiscal year is set.", IID_IHostFiscalYear);
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetCurrentYearDates(DATE* first, DATE* last) {
  if (!first || !last) return E_POINTER;
  try {
    // The lowest robr_Id among the years marked current, the same choice that MIN makes in
    // GetCurrentYearId, so the id and the dates belong to one year.
    _RecordsetPtr rs = QueryRecords(db_->Plain(),
                                    L"SELECT robr_DataOd, robr_DataDo FROM pd_RokObrotowy WHERE robr_Biezacy = 1 "
                                    L"ORDER BY robr_Id LIMIT 1");
    if (rs->GetState() != adStateOpen || rs->GetadoEOF())
      return ComSetErrorInfo(E_FAIL, L"No current fiscal year is set.", IID_IHostFiscalYear);
    *first = static_cast<double>(rs->GetCollect(_variant_t(L"robr_DataOd")));
    *last = static_cast<double>(rs->GetCollect(_variant_t(L"robr_DataDo")));
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

HRESULT HostDataServices::GetText(LONG index, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (index != 0) return E_INVALIDARG;
  *text = SysAllocString(L"Pelkor ZQ");
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT HostDataServices::RightCheck(LONG right, BSTR* info) {
  // Cleared first, so that info is null both when the right is held and when the query fails; a
  // text there means a refusal.
  if (info) *info = nullptr;
  try {
    const LONG user = LoggedOnUser();
    // One row comes back if the user is an administrator or has been given this right, none
    // otherwise. The user is bound first, the right second, in the order of the question marks.
    _variant_t held = QueryValue(db_->Plain(),
                                 L"SELECT 1 FROM pd_Uzytkownik WHERE uz_Id = ? AND (uz_Administrator = 1 OR EXISTS "
                                 L"(SELECT 1 FROM pd_UzytkownikUprawnienie WHERE uzu_IdUzytkownika = uz_Id AND "
                                 L"uzu_IdUprawnienia = ?))",
                                 {_variant_t(user), _variant_t(right)});
    if (!VariantIsNull(held)) return S_OK;
    const std::wstring text = L"Brak uprawnienia nr " + std::to_wstring(right) + L" do wykonania tej operacji.";
    if (info) *info = SysAllocString(text.c_str());
    return ComSetErrorInfo(HOST_E_NORIGHT, text.c_str());
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

// Does not catch: a failed query throws through to GetParam, which turns it into the result.
_RecordsetPtr HostDataServices::OpenParam(const std::wstring& sql) {
  return OpenClient(db_->Plain(), sql, {}, adLockReadOnly);
}

HRESULT HostDataServices::GetParam(LONG number, IUnknown** recordset) {
  if (!recordset) return E_POINTER;
  *recordset = nullptr;
  try {
    // Owns the recordset until Detach passes its single reference to the caller; leaving earlier
    // releases it.
    _RecordsetPtr rs;
    switch (number) {
      case 6:
        rs = OpenClient(db_->Plain(), L"SELECT * FROM pd_Uzytkownik WHERE uz_Id = ?", {_variant_t(LoggedOnUser())},
                        adLockReadOnly);
        break;
      case 240:
        rs = OpenParam(L"SELECT bl_BlokadaKlv FROM bl_Blokada ORDER BY bl_Id LIMIT 1");
        break;
      case 277:
        // All rows are returned here, unlike cases 240 and 716, which take the row with the lowest
        // id.
        rs = OpenParam(L"SELECT pelspt_Typ, pelspt_TypEx, pelspt_Stan FROM pel_SzpiegParametr");
        break;
      case 716:
        rs = OpenParam(L"SELECT syp_PdmType FROM sy_Parametr ORDER BY syp_Id LIMIT 1");
        break;
      default:
        return ComSetErrorInfo(E_INVALIDARG, (L"Unknown host parameter " + std::to_wstring(number) + L".").c_str());
    }
    *recordset = rs.Detach();
    return S_OK;
  } catch (const _com_error& e) {
    return KeepErrorInfo(e);
  }
}

// GetParam keeps nothing between calls and queries the database each time, so both variants can
// share it.
HRESULT HostDataServices::GetParamFromDb(LONG number, IUnknown** recordset) { return GetParam(number, recordset); }

// The two VARIANT arguments have no influence on the answer.
HRESULT HostDataServices::GetParamFromDbEx(LONG number, VARIANT, VARIANT, IUnknown** recordset) {
  return GetParam(number, recordset);
}

}  // namespace esf::host
