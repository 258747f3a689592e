// The framework's COM interfaces between business objects, the host's data factory and the host.
// Interfaces are abstract classes in slot order, IUnknown first, no virtual destructor.
// Every "long" of these interfaces is the 32-bit LONG of COM.
#pragma once

#include <string>

#include "morfalon/vkt_host.h"
#include "platform/atl/atlbase.h"
#include "platform/com/com.h"

struct IDispatch;  // platform/com (base of ADO's recordset and connection)
struct IVktDataFactory;
struct IVktDataSetup;

// ---- data-set descriptor -------------------------------------------------------------------------
// One data set of a business object, read by the host's data factory. The field order is the exchanged
// layout; the text fields are pointers, so the record is 44 bytes on a 32-bit build and wider here.
struct VKT_RECORDSET_DESC {
  LONG nIndex;           // position of the set in the array
  LONG nKind;            // VKT_SET_MAIN .. VKT_SET_DEPENDENT_KEEP
  LONG nParent;          // index of the set it hangs on (0 for the main set)
  LPCWSTR szName;        // the set's name
  LPCWSTR szTable;       // database table
  LPCWSTR szKeyColumn;   // key column of the set
  LPCWSTR szLinkColumn;  // column that links the set with its parent ("" for the main set)
  LPCWSTR szColumns;     // column list handed to the factory ("*")
  LPCWSTR szExtra;       // extra text handed to the factory ("")
  LONG nExtra;           // extra long (0)
  LONG nLinkInSet;       // 1: the set's own rows carry the link; 0: the parent row points to the set's row
};

enum VktRecordsetKind : LONG {
  VKT_SET_MAIN = 0,            // one row, the object itself
  VKT_SET_DETAIL = 1,          // rows under the parent's current row
  VKT_SET_DEPENDENT = 2,       // explicit link; deleting a parent row takes these rows with it
  VKT_SET_DEPENDENT_KEEP = 3,  // explicit link; deleting a parent row keeps them
};

// Edit states of a business object.
enum VktEditState : LONG {
  VKT_EDIT_NONE = 0,
  VKT_EDIT_NEW = 1,
  VKT_EDIT_EDITING = 2,
  VKT_EDIT_EXISTING = 3,
};

// ---- IVktData and the three data interfaces ------------------------------------------------------
struct IVktData : IUnknown {
  [[nodiscard]] virtual HRESULT GetId(VARIANT* id) = 0;
  [[nodiscard]] virtual HRESULT GetEditState(VARIANT* state) = 0;  // VT_I4
  [[nodiscard]] virtual HRESULT GetVersion(LONG* version) = 0;     // always 1
  [[nodiscard]] virtual HRESULT IsLocked(LONG* locked) = 0;
};
ESF_IID(IVktData, "D70E0126-24E2-4C14-9114-2C7F5C6135A1");

struct IVktDataSet : IVktData {
  [[nodiscard]] virtual HRESULT GetRecordset(LONG set, IDispatch** rs) = 0;
  [[nodiscard]] virtual HRESULT AddDetailRow(LONG set) = 0;
  [[nodiscard]] virtual HRESULT AddDetailRowEx(LONG set, VARIANT* newId) = 0;
  [[nodiscard]] virtual HRESULT AddRow(LONG set, VARIANT link) = 0;
  [[nodiscard]] virtual HRESULT AddRowEx(LONG set, VARIANT link, VARIANT* newId) = 0;
  [[nodiscard]] virtual HRESULT InitNewRow(LONG set, VARIANT link, VARIANT* newId) = 0;
  [[nodiscard]] virtual HRESULT DeleteRow(LONG set, VARIANT key) = 0;
};
ESF_IID(IVktDataSet, "54E006F2-0D77-492C-B5F0-06A94539B14D");

struct IVktDataSetup : IVktData {
  [[nodiscard]] virtual HRESULT PutRecordset(LONG set, IUnknown* rs) = 0;
  [[nodiscard]] virtual HRESULT GetDescriptor(LONG set, VKT_RECORDSET_DESC** desc) = 0;
  [[nodiscard]] virtual HRESULT GetDescriptorCount(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT GetNextNewId(LONG* id) = 0;
  [[nodiscard]] virtual HRESULT PutNextNewId(LONG id) = 0;
  [[nodiscard]] virtual HRESULT GetAuxRecordset(LONG set, IDispatch** rs) = 0;
  [[nodiscard]] virtual HRESULT PutAuxRecordset(LONG set, IUnknown* rs) = 0;
  [[nodiscard]] virtual HRESULT PutId(VARIANT id) = 0;
  [[nodiscard]] virtual HRESULT IsRecordsetLoaded(LONG set, LONG* loaded) = 0;
  [[nodiscard]] virtual HRESULT PutRollbackNotify(LONG on) = 0;
  [[nodiscard]] virtual HRESULT GetRollbackNotify(LONG* on) = 0;
  [[nodiscard]] virtual HRESULT SetDescriptors(VKT_RECORDSET_DESC* descs, LONG count) = 0;
};
ESF_IID(IVktDataSetup, "AA89963E-EAAE-44D6-8A68-51D910BF3DD0");

// The factory's notices to the object while it writes or deletes its records.
struct IVktDataCallback : IVktData {
  [[nodiscard]] virtual HRESULT OnFactoryEventA() = 0;
  [[nodiscard]] virtual HRESULT OnFactoryEventB() = 0;
  [[nodiscard]] virtual HRESULT OnRecordsWritten() = 0;
  [[nodiscard]] virtual HRESULT OnFactoryEventC() = 0;
  [[nodiscard]] virtual HRESULT OnSaveCommitted() = 0;
  [[nodiscard]] virtual HRESULT OnSaveRolledBack() = 0;
  [[nodiscard]] virtual HRESULT OnRecordsDeleted() = 0;
  [[nodiscard]] virtual HRESULT OnFactoryEventD() = 0;
  [[nodiscard]] virtual HRESULT OnDeleteCommitted() = 0;
  [[nodiscard]] virtual HRESULT OnDeleteRolledBack() = 0;
};
ESF_IID(IVktDataCallback, "BC8E3875-3620-499E-AA48-F6EC83E99E56");

// ---- the host's data factory ---------------------------------------------------------------------
// Connections are handed out as IUnknown of an ADO connection; callers query _Connection.
struct IVktDataFactory : IUnknown {
  [[nodiscard]] virtual HRESULT New(IVktDataSetup* object) = 0;
  [[nodiscard]] virtual HRESULT Load(IVktDataSetup* object) = 0;
  [[nodiscard]] virtual HRESULT SaveNew(IVktDataSetup* object) = 0;
  [[nodiscard]] virtual HRESULT SaveEdited(IVktDataSetup* object) = 0;
  [[nodiscard]] virtual HRESULT Delete(IVktDataSetup* object) = 0;
  [[nodiscard]] virtual HRESULT NotifyRollback(IVktDataSetup* object) = 0;
  [[nodiscard]] virtual HRESULT OpenRecordset(IVktDataSetup* object, LONG set) = 0;
  // The plain connection: saves, deletes and their transactions.
  [[nodiscard]] virtual HRESULT GetConnection(IUnknown** connection) = 0;
  // The second connection (reads beside the plain one).
  [[nodiscard]] virtual HRESULT GetSecondConnection(IUnknown** connection) = 0;
  // The connection request with a flag: VKT_CONNECTION_LOCK gives the connection of object locks,
  // any other flag the plain connection.
  [[nodiscard]] virtual HRESULT GetConnectionEx(LONG flag, IUnknown** connection) = 0;
  // The read connection (client-side read-only recordsets).
  [[nodiscard]] virtual HRESULT GetReadConnection(IUnknown** connection) = 0;
};
ESF_IID(IVktDataFactory, "B70248B5-15CA-4361-80CC-75BCFE830865");
constexpr LONG VKT_CONNECTION_LOCK = 1;

// ---- state-change observers ----------------------------------------------------------------------
struct IStateChangeObserver : IUnknown {
  [[nodiscard]] virtual HRESULT OnSaved() = 0;       // event 0
  [[nodiscard]] virtual HRESULT OnDeleted() = 0;     // event 1
  [[nodiscard]] virtual HRESULT OnBeforeSave() = 0;  // event 2
  [[nodiscard]] virtual HRESULT OnCommitted() = 0;   // event 3
  [[nodiscard]] virtual HRESULT OnRolledBack() = 0;  // event 4
};
ESF_IID(IStateChangeObserver, "4011508D-EC53-4B43-9E22-3BEF1B814E95");

struct IStateChangeObservable : IUnknown {
  [[nodiscard]] virtual HRESULT Advise(IStateChangeObserver* observer) = 0;
  [[nodiscard]] virtual HRESULT Unadvise(IStateChangeObserver* observer) = 0;
};
ESF_IID(IStateChangeObservable, "FC0601C1-1DEF-46F8-B4E6-A3BCCB57C1FA");

// ---- items and their views -----------------------------------------------------------------------
struct IVktItem : IPersist {
  [[nodiscard]] virtual HRESULT New(IVktDataFactory* owner, VARIANT context) = 0;
  [[nodiscard]] virtual HRESULT Load(IVktDataFactory* owner, VARIANT id) = 0;
  [[nodiscard]] virtual HRESULT NewFromSource(IVktDataFactory* owner, VARIANT sourceId) = 0;
  [[nodiscard]] virtual HRESULT BeginEdit() = 0;
  [[nodiscard]] virtual HRESULT EndEdit() = 0;
  [[nodiscard]] virtual HRESULT Save() = 0;
  [[nodiscard]] virtual HRESULT Validate() = 0;
  [[nodiscard]] virtual HRESULT Delete(IVktDataFactory* owner, VARIANT id) = 0;
  [[nodiscard]] virtual HRESULT GetErrorCount(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT GetErrorText(LONG index, BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT CanEdit() = 0;
  [[nodiscard]] virtual HRESULT CanDelete() = 0;
  [[nodiscard]] virtual HRESULT SetUseTransaction(LONG on) = 0;
  [[nodiscard]] virtual HRESULT SetUseLock(LONG on) = 0;
  [[nodiscard]] virtual HRESULT SetCheckRights(LONG on) = 0;
  [[nodiscard]] virtual HRESULT SuppressRefresh() = 0;
  [[nodiscard]] virtual HRESULT SetUserTagA(LONG value) = 0;
  [[nodiscard]] virtual HRESULT GetUserTagA(LONG* value) = 0;
  [[nodiscard]] virtual HRESULT SetUserTagB(LONG value) = 0;
  [[nodiscard]] virtual HRESULT GetUserTagB(LONG* value) = 0;
  [[nodiscard]] virtual HRESULT SetUserTagC(LONG value) = 0;
  [[nodiscard]] virtual HRESULT GetUserTagC(LONG* value) = 0;
  [[nodiscard]] virtual HRESULT Attach(IVktDataFactory* owner, VARIANT id) = 0;
  [[nodiscard]] virtual HRESULT ClearRecordsets() = 0;
  [[nodiscard]] virtual HRESULT GetEditStateLong(LONG* state) = 0;
  [[nodiscard]] virtual HRESULT SetLastTriggerError(BSTR text) = 0;
  [[nodiscard]] virtual HRESULT GetLastTriggerError(BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetLogTypeId(LONG* type) = 0;
  [[nodiscard]] virtual HRESULT GetItemId(LONG* id) = 0;
  [[nodiscard]] virtual HRESULT WriteChangeLog(LONG operation) = 0;
  [[nodiscard]] virtual HRESULT TakeSnapshot() = 0;
  [[nodiscard]] virtual HRESULT SetExternalNotifyMode(LONG mode) = 0;
  [[nodiscard]] virtual HRESULT SetUserFlag(VARIANT_BOOL flag) = 0;
  [[nodiscard]] virtual HRESULT SetCallContext(LONG value, BSTR text, LONG flag) = 0;
};
ESF_IID(IVktItem, "39A65F17-BBAD-4AF6-B271-3D780BF0B0DE");

// A window object of the host or of an object (GetWindow gives its window).
struct IVktWnd : IOleWindow {};
ESF_IID(IVktWnd, "CECB0848-1B7A-4F5A-ADFA-B6979F584D13");

// The instance argument is the host's instance object, which answers IVktInstance and IVktDataFactory.
struct IVktItemView : IVktWnd {
  [[nodiscard]] virtual HRESULT ShowInDialog(IVktWnd* parent, IVktInstance* instance) = 0;
  [[nodiscard]] virtual HRESULT EditInDialog(IVktWnd* parent, IUnknown* instance) = 0;
  [[nodiscard]] virtual HRESULT DeleteWithConfirmation(IVktWnd* parent, IVktInstance* instance) = 0;
  [[nodiscard]] virtual HRESULT PrintObject(IVktWnd* parent, IVktInstance* instance) = 0;
};
ESF_IID(IVktItemView, "A9E0B474-2B93-4DDB-8E76-6AB03592F64A");

// Host framework events; the business object answers each with S_OK.
struct IVktPx2Events : IUnknown {
  [[nodiscard]] virtual HRESULT OnPx2EventA() = 0;
  [[nodiscard]] virtual HRESULT OnPx2EventB() = 0;
  [[nodiscard]] virtual HRESULT OnPx2EventC() = 0;
  [[nodiscard]] virtual HRESULT OnPx2EventD() = 0;
  [[nodiscard]] virtual HRESULT OnPx2EventE() = 0;
  [[nodiscard]] virtual HRESULT OnPx2EventF() = 0;
  [[nodiscard]] virtual HRESULT OnPx2EventG() = 0;
  [[nodiscard]] virtual HRESULT OnPx2EventH() = 0;
};
ESF_IID(IVktPx2Events, "811D70BD-C914-41CF-9880-CE2620A7388F");

// XML hooks of an outside serializer (nodes come as IUnknown of DOM nodes).
struct IVktItemSerializer : IStateChangeObservable {
  [[nodiscard]] virtual HRESULT OnXmlElement1(IUnknown* node) = 0;
  [[nodiscard]] virtual HRESULT OnXmlElement2(IUnknown* node) = 0;
  [[nodiscard]] virtual HRESULT OnXmlElement3(IUnknown* node) = 0;
  [[nodiscard]] virtual HRESULT OnXmlElement4(IUnknown* node, LONG value) = 0;
  [[nodiscard]] virtual HRESULT OnXmlElement5(IUnknown* node) = 0;
  [[nodiscard]] virtual HRESULT OnXmlElement6(IUnknown* node) = 0;
  [[nodiscard]] virtual HRESULT OnXmlDocument1(IUnknown* document) = 0;
  [[nodiscard]] virtual HRESULT OnXmlDocument2(IUnknown* document) = 0;
};
ESF_IID(IVktItemSerializer, "1E400034-0378-4EC3-910B-E2906B97FE55");

struct IVktObjProperties : IUnknown {
  [[nodiscard]] virtual HRESULT SetObjectType(LONG type) = 0;
  [[nodiscard]] virtual HRESULT SetLogType(LONG type) = 0;
  [[nodiscard]] virtual HRESULT SetPrintTemplateType(LONG type) = 0;
  [[nodiscard]] virtual HRESULT SetAutoFlagGroup(LONG group) = 0;
  [[nodiscard]] virtual HRESULT SetRightIds(LONG add, LONG edit, LONG del, LONG view, LONG print) = 0;
};
ESF_IID(IVktObjProperties, "DA4CF9E3-F372-4915-9506-CE4F259C2E6F");

// Events of an object's dialog; each state is 1 on the call, a sink that sets it to 2 refuses.
struct IVktDialogEventsSink : IUnknown {
  [[nodiscard]] virtual HRESULT OnDialogInit(LONG* state) = 0;
  [[nodiscard]] virtual HRESULT OnDialogShown(LONG* state) = 0;
  [[nodiscard]] virtual HRESULT OnDialogClosing(LONG reason, LONG* state) = 0;  // reason 1 OK, 3 Cancel
  [[nodiscard]] virtual HRESULT OnDialogHidden(LONG* state) = 0;
};
ESF_IID(IVktDialogEventsSink, "F64AFFE6-20E2-4EFE-BEFA-92FCA6E93903");

// ---- host contexts -------------------------------------------------------------------------------
// The logged-on user. The first slots belong to host services the module never calls.
struct IVktUserContext : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedUc03() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc04() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc05() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc06() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc07() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc08() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc09() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc10() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc11() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc12() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc13() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc14() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc15() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc16() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc17() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc18() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc19() = 0;
  [[nodiscard]] virtual HRESULT ReservedUc20() = 0;
  [[nodiscard]] virtual HRESULT GetUserName(BSTR* name) = 0;            // slot 21
  [[nodiscard]] virtual HRESULT GetUserId(LONG* id) = 0;                // slot 22
  [[nodiscard]] virtual HRESULT GetPermissionUserName(BSTR* name) = 0;  // slot 23, null when none
  [[nodiscard]] virtual HRESULT GetPermissionUserId(LONG* id) = 0;      // slot 24
};
ESF_IID(IVktUserContext, "2385D85D-1C9C-4D43-A1EB-7D38EFCE3C67");

// The host's fiscal-year context: the year the user works in (pd_RokObrotowy).
struct IHostFiscalYear : IUnknown {
  [[nodiscard]] virtual HRESULT GetCurrentYearId(LONG* id) = 0;  // slot 3
  [[nodiscard]] virtual HRESULT ReservedFy04() = 0;
  [[nodiscard]] virtual HRESULT ReservedFy05() = 0;
  [[nodiscard]] virtual HRESULT ReservedFy06() = 0;
  [[nodiscard]] virtual HRESULT ReservedFy07() = 0;
  [[nodiscard]] virtual HRESULT ReservedFy08() = 0;
  [[nodiscard]] virtual HRESULT ReservedFy09() = 0;
  [[nodiscard]] virtual HRESULT GetCurrentYearDates(DATE* first, DATE* last) = 0;  // slot 10
};
ESF_IID(IHostFiscalYear, "D92C144A-CCFC-44F6-84ED-A6705DDAAF88");

// ---- plain interfaces of the business object (no IUnknown) ---------------------------------------
// Read by the default own flag and by the delete road.
class CObiektZObslugaAutoFlag {
 public:
  virtual bool HasAutoFlag() = 0;
  virtual LONG GetAutoFlagGroup() = 0;
  [[nodiscard]] virtual HRESULT GetAutoFlagUser(LONG* user) = 0;
  virtual LONG GetEditState() = 0;
  virtual LONG GetFlagObjectType() = 0;
  virtual LONG GetObjectId() = 0;
  virtual const wchar_t* GetAutoFlagComment() = 0;  // null when none
  virtual LONG GetAutoFlagValue() = 0;
  virtual CComPtr<IUnknown> GetConnection() = 0;  // the owner's connection; null without owner

 protected:
  ~CObiektZObslugaAutoFlag() = default;
};

// What the change log reads of an object.
class IPelSpyObj {
 public:
  virtual bool CanLog() = 0;
  virtual LONG GetLogObjectId() = 0;
  virtual LONG GetLogType() = 0;
  virtual LONG GetLogTypeEx() = 0;
  [[nodiscard]] virtual HRESULT GetLogObjectName(std::wstring& text, LONG operation) = 0;
  [[nodiscard]] virtual HRESULT GetSnapshotXml(std::string& text, LONG level, LONG operation) = 0;

 protected:
  ~IPelSpyObj() = default;
};

class IPelSpyObjTables {
 public:
  virtual LONG GetTableCount() = 0;
  virtual std::wstring GetTableName(LONG index) = 0;
  // mode 1 or 2: the aux recordset; otherwise the set's recordset opened on demand. Reference added;
  // null on a bad index or a failure.
  virtual IDispatch* GetTableRecordset(LONG index, LONG mode) = 0;
  virtual IVktDataFactory* GetDataFactory() = 0;  // reference added

 protected:
  ~IPelSpyObjTables() = default;
};
