// CComVktObject: the base of every editable document object. Its records live in data sets, one ADO
// recordset per set, described by a static array of VKT_RECORDSET_DESC; the host's data factory
// opens, reads, writes and deletes them through IVktDataSetup and tells the object through
// IVktDataCallback. The COM identity (IUnknown) is the class wrapper's; InternalQueryInterface gives
// the framework's part of the interface map.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/module/rt_base.h"
#include "framework/objects/error_info.h"
#include "framework/objects/object_lock.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"
#include "platform/com/dispatch.h"
#include "platform/com/errorinfo.h"

class COleDateTime;  // typed field access (b)

// Ids of the rows a duplicate added, by "set name_key column_source key": the new (temporary) key.
typedef std::map<std::string, LONG> VktIdMap;

// Events of the framework's object trace; 0 to 2 are also the operations of the change log.
enum tagVktObjectEvent : LONG {
  vktEventRead = 0,  // the object's whole state: read, or stored as a new object
  vktEventEdited = 1,
  vktEventDeleted = 2,
  vktEventPrinted = 3,
};

// The operations of the user rights: each is the index of its right id among the object's five
// (SetRightIds); a right id 0 asks nothing.
enum tagVktRightOperation : LONG {
  vktRightAdd = 0,
  vktRightEdit = 1,
  vktRightDelete = 2,
  vktRightView = 3,
  vktRightPrint = 4,
  vktRightOperations,
};

// What the object's window opens for (CanShowDialog).
enum tagVktDialogMode : LONG {
  vktDialogEdit = 0,  // editing, or a new object
  vktDialogShowOnly = 1,
};

// The answers of the object's window (ShowDialog) and of its print (PrintObject): a window's modal result.
enum tagVktDialogAnswer : LONG {
  vktAnswerNone = 0,  // closed without an answer
  vktAnswerOk = IDOK,
  vktAnswerCancel = IDCANCEL,
  vktAnswerNext = 4,  // go on with the next object of a chain (VKT_E_DIALOGANSWER4)
};

// The framework's trace of business objects: what happened to which object, kept by the process for
// its lifetime (the newest entries; the oldest go first once the trace is full).
class CPelTrace {
 public:
  struct Entry {
    LONG type;
    LONG id;
    tagVktObjectEvent event;
  };
  // TRUE (1) when written.
  LONG AddTrace(LONG type, const VARIANT& id, tagVktObjectEvent event);
  // Forgets the entries of one object; TRUE (1).
  LONG DeleteTraces(LONG type, const VARIANT& id);
  // The entries of one object, oldest first.
  static std::vector<Entry> GetTraces(LONG type, LONG id);
  static constexpr size_t kCapacity = 4096;
};

class CComVktObject : public CRtBase,
                      public IVktDataSet,
                      public IVktDataSetup,
                      public IVktDataCallback,
                      public IVktItem,
                      public IVktItemView,
                      public IVktText,
                      public IVktPx2Events,
                      public ISupportErrorInfo,
                      public CObiektZObslugaAutoFlag,
                      public IPelSpyObj,
                      public IPelSpyObjTables,
                      public IVktItemSerializer,
                      public IVktObjProperties {
 public:
  CComVktObject();
  ~CComVktObject() override;
  CComVktObject(const CComVktObject&) = delete;
  CComVktObject& operator=(const CComVktObject&) = delete;

  // The COM identity of the object (its IVktDataSet).
  IUnknown* GetObjectUnknown() { return static_cast<IVktDataSet*>(this); }
  // The framework's interfaces of QueryInterface: IVktDataSet (and IUnknown), IVktData, IVktDataSetup,
  // IVktDataCallback, IVktItem, IPersist, IVktItemView, IVktWnd, IOleWindow, IVktText,
  // ISupportErrorInfo; the class's module interface comes after IVktDataSet in its own map
  // (VKT_OBJECT_COM_MAP_ENTRIES). Reference added on success.
  [[nodiscard]] HRESULT QueryFrameworkInterface(REFIID riid, void** ppv);

  // ---- virtual hooks, in slot order ------------------------------------------------------------
  virtual LONG GetItemId() { return 0; }
  // The automation object handed to the class's dialog controllers (an owned reference); none here.
  virtual IDispatch* GetControllerObject() { return nullptr; }
  virtual bool HasSaveExtensions() { return false; }
  virtual CLSID GetCLSID() = 0;
  virtual HMENU GetObjectMenu() { return nullptr; }
  virtual BOOL OnObjectCmdMsg(UINT /*id*/, int /*code*/, void* /*extra*/, void* /*handlerInfo*/) { return FALSE; }
  [[nodiscard]] virtual HRESULT GetParameter(LONG set, const std::wstring& name, VARIANT* value);
  [[nodiscard]] virtual HRESULT SetParameter(LONG set, const std::wstring& name, VARIANT value);
  [[nodiscard]] virtual HRESULT ReservedHookA() { return E_NOTIMPL; }
  virtual BOOL IsOperationBlocked(LONG_PTR value);
  virtual void OnGridControlReadOnly(HWND /*window*/) {}
  virtual LONG GetColumnFlags(const wchar_t* /*column*/) { return 0; }
  virtual IVktDialogEventsSink* GetDialogEventsSink() { return nullptr; }
  [[nodiscard]] virtual HRESULT GetPlexaMenu(HMENU* /*menu*/) { return E_FAIL; }
  virtual BOOL OnPlexaMenuCommand(UINT /*command*/) { return FALSE; }
  virtual LONG GetOperationState(LONG_PTR /*value*/) { return 1; }
  [[nodiscard]] virtual HRESULT CheckRightId(IVktInstance* instance, LONG rightId, const IID* iid);
  [[nodiscard]] virtual HRESULT CheckRight(IVktInstance* instance, LONG operation, LONG reserved);
  virtual std::string GetObjectName() { return std::string(); }
  virtual std::string GetDeleteQuestion() { return std::string(); }
  [[nodiscard]] virtual HRESULT CanShowDialog(LONG /*mode*/) { return S_OK; }
  virtual LONG ShowDialog(HWND /*parent*/) { return 0; }
  virtual void OnDialogClosed(LONG /*answer*/, HWND /*parent*/) {}
  virtual LONG ConfirmDelete(HWND parent);
  virtual LONG PrintObject(HWND /*parent*/) { return 0; }
  [[nodiscard]] virtual HRESULT InitNewRecord(VARIANT /*context*/) { return S_OK; }
  [[nodiscard]] virtual HRESULT OnAfterLoad(VARIANT /*id*/) { return S_OK; }
  [[nodiscard]] virtual HRESULT CopyDataFrom(IVktDataSet* source, void* idMap);
  [[nodiscard]] virtual HRESULT OnAfterCopy(VARIANT /*sourceId*/) { return S_OK; }
  [[nodiscard]] virtual HRESULT CanCopyFrom(IUnknown* source);
  [[nodiscard]] virtual HRESULT OnBeginEdit() { return S_OK; }
  [[nodiscard]] virtual HRESULT OnEndEdit() { return S_OK; }
  // The class's validation rules (called by IVktItem::Validate, whose C++ name it cannot share).
  [[nodiscard]] virtual HRESULT ValidateObject() { return S_OK; }
  // Compares the set's current row with its stored row (the newest by orderColumn when one is named),
  // column by column from the fourth: S_OK when they agree, S_FALSE when not or when none is stored.
  [[nodiscard]] virtual HRESULT CompareStoredRow(LONG set, const wchar_t* orderColumn);
  virtual LONG GetLogTypeId();
  virtual LONG GetLogSubType() { return 0; }
  virtual bool IsExternalNotifyOn() { return externalNotifyMode_ != 2; }
  // The serializer's hooks: element is the node's IXMLDOMElement (null for a node that is none),
  // document its IXMLDOMDocument2; the hook owns that reference.
  [[nodiscard]] virtual HRESULT XmlElementHook1(IUnknown* element);
  [[nodiscard]] virtual HRESULT XmlElementHook2(IUnknown* element);
  [[nodiscard]] virtual HRESULT XmlElementHook3(IUnknown* element);
  [[nodiscard]] virtual HRESULT XmlElementHook4(IUnknown* element, LONG value);
  [[nodiscard]] virtual HRESULT XmlElementHook5(IUnknown* element);
  [[nodiscard]] virtual HRESULT XmlElementHook6(IUnknown* element);
  virtual bool XmlDocumentHook1(IUnknown* document);
  virtual bool XmlDocumentHook2(IUnknown* document);
  [[nodiscard]] virtual HRESULT GetDefaultPrintTemplate(LONG type, LONG* templateId);
  [[nodiscard]] virtual HRESULT GetDefaultPrintTemplateId(LONG* templateId);
  virtual void ReservedHookB() {}
  virtual LONG GetPrintTemplateType() { return printTemplateType_; }
  virtual std::wstring GetLogNameSql() { return std::wstring(); }
  virtual LONG TraceEvent(LONG event);
  virtual LONG AddTrace(LONG event);
  virtual LONG DeleteTraces();
  virtual LONG GetLogTypeIdLong();
  virtual LONG ReservedHookC() { return 0; }
  virtual void ReservedHookD() {}
  virtual void OnBeforeDialogOK() {}
  // Inside the save's transaction, before the rows are written: what the object takes from the database
  // with them (the next number of its format), so that a failed save takes nothing.
  [[nodiscard]] virtual HRESULT OnSaveWriting() { return S_OK; }
  virtual LONG GetTag() { return tag_; }

  // ---- IVktData --------------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetId(VARIANT* id) override;
  [[nodiscard]] HRESULT GetEditState(VARIANT* state) override;
  [[nodiscard]] HRESULT GetVersion(LONG* version) override;
  [[nodiscard]] HRESULT IsLocked(LONG* locked) override;

  // ---- IVktDataSet -----------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetRecordset(LONG set, IDispatch** rs) override;
  [[nodiscard]] HRESULT AddDetailRow(LONG set) override;
  [[nodiscard]] HRESULT AddDetailRowEx(LONG set, VARIANT* newId) override;
  [[nodiscard]] HRESULT AddRow(LONG set, VARIANT link) override;
  [[nodiscard]] HRESULT AddRowEx(LONG set, VARIANT link, VARIANT* newId) override;
  [[nodiscard]] HRESULT InitNewRow(LONG set, VARIANT link, VARIANT* newId) override;
  [[nodiscard]] HRESULT DeleteRow(LONG set, VARIANT key) override;

  // ---- IVktDataSetup ---------------------------------------------------------------------------
  [[nodiscard]] HRESULT PutRecordset(LONG set, IUnknown* rs) override;
  [[nodiscard]] HRESULT GetDescriptor(LONG set, VKT_RECORDSET_DESC** desc) override;
  [[nodiscard]] HRESULT GetDescriptorCount(LONG* count) override;
  [[nodiscard]] HRESULT GetNextNewId(LONG* id) override;
  [[nodiscard]] HRESULT PutNextNewId(LONG id) override;
  [[nodiscard]] HRESULT GetAuxRecordset(LONG set, IDispatch** rs) override;
  [[nodiscard]] HRESULT PutAuxRecordset(LONG set, IUnknown* rs) override;
  [[nodiscard]] HRESULT PutId(VARIANT id) override;
  [[nodiscard]] HRESULT IsRecordsetLoaded(LONG set, LONG* loaded) override;
  [[nodiscard]] HRESULT PutRollbackNotify(LONG on) override;
  [[nodiscard]] HRESULT GetRollbackNotify(LONG* on) override;
  [[nodiscard]] HRESULT SetDescriptors(VKT_RECORDSET_DESC* descs, LONG count) override;

  // ---- IVktDataCallback ------------------------------------------------------------------------
  [[nodiscard]] HRESULT OnFactoryEventA() override;
  [[nodiscard]] HRESULT OnFactoryEventB() override;
  [[nodiscard]] HRESULT OnRecordsWritten() override;
  [[nodiscard]] HRESULT OnFactoryEventC() override;
  [[nodiscard]] HRESULT OnSaveCommitted() override;
  [[nodiscard]] HRESULT OnSaveRolledBack() override;
  [[nodiscard]] HRESULT OnRecordsDeleted() override;
  [[nodiscard]] HRESULT OnFactoryEventD() override;
  [[nodiscard]] HRESULT OnDeleteCommitted() override;
  [[nodiscard]] HRESULT OnDeleteRolledBack() override;

  // ---- IVktItem --------------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetClassID(CLSID* clsid) override;
  [[nodiscard]] HRESULT New(IVktDataFactory* owner, VARIANT context) override;
  [[nodiscard]] HRESULT Load(IVktDataFactory* owner, VARIANT id) override;
  [[nodiscard]] HRESULT NewFromSource(IVktDataFactory* owner, VARIANT sourceId) override;
  [[nodiscard]] HRESULT BeginEdit() override;
  [[nodiscard]] HRESULT EndEdit() override;
  [[nodiscard]] HRESULT Save() override;
  [[nodiscard]] HRESULT Validate() final;
  [[nodiscard]] HRESULT Delete(IVktDataFactory* owner, VARIANT id) override;
  [[nodiscard]] HRESULT GetErrorCount(LONG* count) override;
  [[nodiscard]] HRESULT GetErrorText(LONG index, BSTR* text) override;
  [[nodiscard]] HRESULT CanEdit() override;
  [[nodiscard]] HRESULT CanDelete() override;
  [[nodiscard]] HRESULT SetUseTransaction(LONG on) override;
  [[nodiscard]] HRESULT SetUseLock(LONG on) override;
  [[nodiscard]] HRESULT SetCheckRights(LONG on) override;
  [[nodiscard]] HRESULT SuppressRefresh() override;
  [[nodiscard]] HRESULT SetUserTagA(LONG value) override;
  [[nodiscard]] HRESULT GetUserTagA(LONG* value) override;
  [[nodiscard]] HRESULT SetUserTagB(LONG value) override;
  [[nodiscard]] HRESULT GetUserTagB(LONG* value) override;
  [[nodiscard]] HRESULT SetUserTagC(LONG value) override;
  [[nodiscard]] HRESULT GetUserTagC(LONG* value) override;
  [[nodiscard]] HRESULT Attach(IVktDataFactory* owner, VARIANT id) override;
  [[nodiscard]] HRESULT ClearRecordsets() override;
  [[nodiscard]] HRESULT GetEditStateLong(LONG* state) override;
  [[nodiscard]] HRESULT SetLastTriggerError(BSTR text) override;
  [[nodiscard]] HRESULT GetLastTriggerError(BSTR* text) override;
  [[nodiscard]] HRESULT GetLogTypeId(LONG* type) override;
  [[nodiscard]] HRESULT GetItemId(LONG* id) override;
  [[nodiscard]] HRESULT WriteChangeLog(LONG operation) override;
  [[nodiscard]] HRESULT TakeSnapshot() override;
  [[nodiscard]] HRESULT SetExternalNotifyMode(LONG mode) override;
  [[nodiscard]] HRESULT SetUserFlag(VARIANT_BOOL flag) override;
  [[nodiscard]] HRESULT SetCallContext(LONG value, BSTR text, LONG flag) override;

  // ---- IVktItemView ----------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetWindow(HWND* hwnd) override;
  [[nodiscard]] HRESULT ContextSensitiveHelp(BOOL enterMode) override;
  [[nodiscard]] HRESULT ShowInDialog(IVktWnd* parent, IVktInstance* instance) override;
  [[nodiscard]] HRESULT EditInDialog(IVktWnd* parent, IUnknown* instance) override;
  [[nodiscard]] HRESULT DeleteWithConfirmation(IVktWnd* parent, IVktInstance* instance) override;
  [[nodiscard]] HRESULT PrintObject(IVktWnd* parent, IVktInstance* instance) override;

  // ---- IVktText --------------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetText(LONG index, BSTR* text) override;
  [[nodiscard]] HRESULT GetTextForKey(VARIANT key, IVktDataFactory* factory, BSTR* text) override;
  [[nodiscard]] HRESULT GetTextSql(VARIANT key, BSTR* sql) override;

  // ---- IVktPx2Events ---------------------------------------------------------------------------
  [[nodiscard]] HRESULT OnPx2EventA() override;
  [[nodiscard]] HRESULT OnPx2EventB() override;
  [[nodiscard]] HRESULT OnPx2EventC() override;
  [[nodiscard]] HRESULT OnPx2EventD() override;
  [[nodiscard]] HRESULT OnPx2EventE() override;
  [[nodiscard]] HRESULT OnPx2EventF() override;
  [[nodiscard]] HRESULT OnPx2EventG() override;
  [[nodiscard]] HRESULT OnPx2EventH() override;

  // ---- ISupportErrorInfo -----------------------------------------------------------------------
  [[nodiscard]] HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // ---- CObiektZObslugaAutoFlag -----------------------------------------------------------------
  bool HasAutoFlag() override { return autoFlagOn_ != 0; }
  LONG GetAutoFlagGroup() override { return autoFlagGroup_; }
  [[nodiscard]] HRESULT GetAutoFlagUser(LONG* user) override;
  LONG GetEditState() override { return editState_; }
  LONG GetFlagObjectType() override { return autoFlagObjectType_; }
  LONG GetObjectId() override;
  const wchar_t* GetAutoFlagComment() override { return autoFlagHasComment_ ? autoFlagComment_.c_str() : nullptr; }
  LONG GetAutoFlagValue() override { return autoFlagValue_; }
  CComPtr<IUnknown> GetConnection() override;

  // ---- IPelSpyObj ------------------------------------------------------------------------------
  bool CanLog() override;
  LONG GetLogObjectId() override;
  LONG GetLogType() override;
  LONG GetLogTypeEx() override { return 0; }
  [[nodiscard]] HRESULT GetLogObjectName(std::wstring& text, LONG operation) override;
  [[nodiscard]] HRESULT GetSnapshotXml(std::string& text, LONG level, LONG operation) override;

  // ---- IPelSpyObjTables ------------------------------------------------------------------------
  LONG GetTableCount() override { return descCount_; }
  std::wstring GetTableName(LONG index) override;
  IDispatch* GetTableRecordset(LONG index, LONG mode) override;
  IVktDataFactory* GetDataFactory() override;

  // ---- IStateChangeObservable / IVktItemSerializer ---------------------------------------------
  [[nodiscard]] HRESULT Advise(IStateChangeObserver* observer) override;
  [[nodiscard]] HRESULT Unadvise(IStateChangeObserver* observer) override;
  [[nodiscard]] HRESULT OnXmlElement1(IUnknown* node) override;
  [[nodiscard]] HRESULT OnXmlElement2(IUnknown* node) override;
  [[nodiscard]] HRESULT OnXmlElement3(IUnknown* node) override;
  [[nodiscard]] HRESULT OnXmlElement4(IUnknown* node, LONG value) override;
  [[nodiscard]] HRESULT OnXmlElement5(IUnknown* node) override;
  [[nodiscard]] HRESULT OnXmlElement6(IUnknown* node) override;
  [[nodiscard]] HRESULT OnXmlDocument1(IUnknown* document) override;
  [[nodiscard]] HRESULT OnXmlDocument2(IUnknown* document) override;

  // ---- IVktObjProperties -----------------------------------------------------------------------
  [[nodiscard]] HRESULT SetObjectType(LONG type) override;
  [[nodiscard]] HRESULT SetLogType(LONG type) override;
  [[nodiscard]] HRESULT SetPrintTemplateType(LONG type) override;
  [[nodiscard]] HRESULT SetAutoFlagGroup(LONG group) override;
  [[nodiscard]] HRESULT SetRightIds(LONG add, LONG edit, LONG del, LONG view, LONG print) override;

  // ---- the framework's own operations ----------------------------------------------------------
  // Grows both recordset arrays to the descriptor count.
  void EnsureSetArrays();
  // Opens a set (and the sets it hangs on, up to but without the main set) through the owner.
  [[nodiscard]] HRESULT OpenSet(LONG set);
  // The set opened and handed out from sets (the main or the auxiliary ones), the main set on its row.
  [[nodiscard]] HRESULT HandOutSet(LONG set, const std::vector<_RecordsetPtr>& sets, IDispatch** rs);
  // Deletes every row of a set (in memory).
  [[nodiscard]] HRESULT ClearRecordset(LONG set);
  // After a committed save: the copy of every set the factory keeps one of becomes the rows as the object
  // holds them, which the table now holds too, so that the next save is checked against them.
  void KeepStoredCopies();
  // The set's recordset, opened on demand; null when the set has none.
  _RecordsetPtr GetSetRecordset(LONG set);
  // The owner queried for IVktInstance (reference added); null when it does not answer.
  CComPtr<IVktInstance> GetInstance();
  // Calls the operation of the event on every observer in order; the first failure stops the walk.
  [[nodiscard]] HRESULT NotifyObservers(LONG event);
  // Adds an error to the list (merged into an entry of the same page and control).
  void AddError(UINT templateId, INT controlId, const std::string& text, HRESULT hr);
  [[nodiscard]] HRESULT GetFirstFailure() const { return firstFailure_; }
  CObjErrorInfoArray* GetErrorList() { return errorList_; }
  // The default own flag of a saved object (written inside the save's transaction).
  [[nodiscard]] HRESULT ApplyDefaultFlag();
  // Sets the info title to "Ostrzeżenie".
  void SetWarningTitle() { infoTitle_ = "Ostrzeżenie"; }
  // The change log's level for this object's type in the instance (host parameter 277); 0 when the object
  // has no log type, its type is not logged or the level cannot be read.
  LONG ChangeLogLevel(IVktInstance* instance);

  // ---- validation rules for the classes' ValidateObject ------------------------------------------
  // Whether the column of the set's current row is empty, NULL or an empty text (raises ADO failures).
  bool IsColumnEmpty(const std::wstring& column, LONG set = 0);
  // Whether the text of the column of the set's current row is stored in another row of the set's
  // table (for an object that is not new, rows other than the object's own). Only a text is tested;
  // with ignoreEmpty an empty text is not.
  [[nodiscard]] HRESULT IsValueTaken(const std::wstring& column, LONG set, bool ignoreEmpty, bool* taken);
  // An empty column adds the error and answers hr; else 0.
  [[nodiscard]] HRESULT RequireValue(const std::wstring& column, UINT templateId, INT controlId,
                                     const std::string& text, LONG set, HRESULT hr);
  // A value taken elsewhere adds the error and answers hr; else 0 (or the failure of the test).
  [[nodiscard]] HRESULT RequireUnique(const std::wstring& column, UINT templateId, INT controlId,
                                      const std::string& text, LONG set, bool ignoreEmpty, HRESULT hr);

  // ---- duplicating (IVktItem::NewFromSource; CopyDataFrom's idMap is a VktIdMap*) -----------------
  static std::string IdMapKey(const VKT_RECORDSET_DESC& desc, LONG key);
  // Copies the source object's rows of one set into this object.
  [[nodiscard]] HRESULT CopySet(IVktDataSet* source, LONG set, VktIdMap* idMap);
  // Copies the source row (from) into this object's row (to) and re-links it to its copied parent.
  [[nodiscard]] HRESULT CopyRow(IVktDataSet* source, LONG set, _Recordset* from, _Recordset* to, VktIdMap* idMap);

  // ==== typed field access (b; implemented in framework/objects/vkt_fields.cpp) ===================
  // The set's recordset through IVktDataSet::GetRecordset; null when the set has none. Raises a COM
  // error when the answer fails the query for _Recordset with anything but E_NOINTERFACE.
  _RecordsetPtr GetRecordset(LONG set);
  // The same as an HRESULT: the failure of IVktDataSet::GetRecordset, or S_OK (reference added).
  [[nodiscard]] HRESULT GetRecordsetPtr(LONG set, _Recordset** rs);
  // Getters of a column of the set's current row. E_INVALIDARG for a null out pointer; a NULL
  // column gives 0, false, date 0 (valid), the empty text, an empty non-null BSTR (the caller's),
  // VT_NULL; any COM error on the way is answered as its HRESULT (out value then unspecified).
  [[nodiscard]] HRESULT GetFieldLong(const std::wstring& column, LONG* value, LONG set = 0);
  [[nodiscard]] HRESULT GetFieldShort(const std::wstring& column, SHORT* value, LONG set = 0);
  [[nodiscard]] HRESULT GetFieldDate(const std::wstring& column, COleDateTime* value, LONG set = 0);
  [[nodiscard]] HRESULT GetFieldBool(const std::wstring& column, bool* value, LONG set = 0);
  [[nodiscard]] HRESULT GetFieldDouble(const std::wstring& column, double* value, LONG set = 0);
  [[nodiscard]] HRESULT GetFieldStringW(const std::wstring& column, std::wstring* value, LONG set = 0);
  [[nodiscard]] HRESULT GetFieldString(const std::wstring& column, std::string* value, LONG set = 0);  // UTF-8
  [[nodiscard]] HRESULT GetFieldBstr(const std::wstring& column, BSTR* value, LONG set = 0);
  [[nodiscard]] HRESULT GetFieldVariant(const std::wstring& column, VARIANT* value, LONG set = 0);  // cleared first
  // Setters of the current row (the save writes it): the VARIANT as it is into the set; a VT_I2 or a
  // VT_BSTR into set 0.
  [[nodiscard]] HRESULT SetFieldValue(const std::wstring& column, const VARIANT& value, LONG set = 0);
  [[nodiscard]] HRESULT SetFieldShort(const std::wstring& column, SHORT value);
  [[nodiscard]] HRESULT SetFieldText(const std::wstring& column, const std::wstring& text);
  // ==== end of typed field access =================================================================

  // State read by the dialogs and the module's classes.
  HWND GetObjectWindow() const { return window_; }
  void SetObjectWindow(HWND window) { window_ = window; }
  const std::string& GetInfoTitle() const { return infoTitle_; }
  const std::string& GetInfoText() const { return infoText_; }
  LONG GetInfoType() const { return infoType_; }
  void SetInfo(const std::string& title, const std::string& text, LONG type) {
    infoTitle_ = title;
    infoText_ = text;
    infoType_ = type;
  }
  IVktDataFactory* GetOwner() const { return owner_; }
  IVktWnd* GetParentWnd() const { return parentWnd_; }
  LONG GetObjectType() const { return objectType_; }
  CVktObjectLock& GetLock() { return lock_; }

 protected:
  const VKT_RECORDSET_DESC* Desc(LONG set) const { return &descs_[set]; }
  // E_FAIL without descriptors, E_INVALIDARG for an index outside them, else S_OK.
  [[nodiscard]] HRESULT CheckSet(LONG set) const;
  void SetOwner(IVktDataFactory* owner);
  [[nodiscard]] HRESULT BeginEditCore(const VARIANT& lockId);
  // work inside an edit: when begin is true and the object holds no lock, an edit is begun first (its failure
  // answered, work not done) and ended on every way out of work, so that no lock outlives the call.
  [[nodiscard]] HRESULT WithinEdit(bool begin, const std::function<HRESULT()>& work);
  // The recordset-level delete of DeleteRow (COM errors raised).
  [[nodiscard]] HRESULT DeleteRowCore(LONG set, LONG key);

  // ---- state ---------------------------------------------------------------------------------
  CObjErrorInfoArray errors_;
  CObjErrorInfoArray* errorList_ = &errors_;
  CVktObjectLock lock_{HR(0x80040F19)};
  LONG editState_ = 0;
  LONG objectType_ = -1;
  LONG printTemplateType_ = 0;
  HWND window_ = nullptr;
  std::vector<_RecordsetPtr> sets_;
  std::vector<_RecordsetPtr> auxSets_;
  VKT_RECORDSET_DESC* descs_ = nullptr;
  LONG descCount_ = 0;
  LONG nextNewId_ = -1;
  VARIANT id_;
  LONG useTransaction_ = 1;
  LONG useLock_ = 1;
  LONG checkRights_ = 1;
  IVktDataFactory* owner_ = nullptr;
  IVktWnd* parentWnd_ = nullptr;
  HRESULT firstFailure_ = 0;
  LONG rightIds_[vktRightOperations] = {0, 0, 0, 0, 0};
  LONG refreshBroadcast_ = 1;
  LONG rollbackNotice_ = 0;
  std::string infoTitle_;
  std::string infoText_;
  LONG infoType_ = 64;
  LONG userFlag_ = 0;
  VARIANT logType_;
  std::wstring lastTriggerError_;
  bool hasLastTriggerError_ = false;
  LONG userTagA_ = 0, userTagB_ = 0, userTagC_ = 0;
  BYTE autoFlagOn_ = 0;
  LONG autoFlagGroup_ = LONG(0x80000000u);
  LONG autoFlagObjectType_ = 0;
  LONG autoFlagValue_ = LONG(0x80000000u);
  std::wstring autoFlagComment_;
  bool autoFlagHasComment_ = false;
  LONG externalNotifyMode_ = 1;
  std::vector<IID> errorInfoIids_;
  LONG callContextValue_ = 0;
  std::wstring callContextText_;
  bool hasCallContextText_ = false;
  LONG callContextFlag_ = 0;
  std::vector<IStateChangeObserver*> observers_;
  std::string snapshot_;
  LONG tag_ = 0;
  CPelTrace trace_;
};

// Makes "Ostrzeżenie" the title of the object's information (before it explains a refusal).
inline void SetWarningTitle(CComVktObject* object) {
  if (object) object->SetWarningTitle();
}

// The framework's entries of a document class's COM map, after IVktDataSet and the module interface:
//   BEGIN_COM_MAP(CCoX) COM_INTERFACE_ENTRY(IVktDataSet) COM_INTERFACE_ENTRY(IX) VKT_OBJECT_COM_MAP_ENTRIES()
//   END_COM_MAP()
#define VKT_OBJECT_COM_MAP_ENTRIES()             \
  COM_INTERFACE_ENTRY2(IVktData, IVktDataSet)    \
  COM_INTERFACE_ENTRY(IVktDataSetup)             \
  COM_INTERFACE_ENTRY(IVktDataCallback)          \
  COM_INTERFACE_ENTRY(IVktItem)                  \
  COM_INTERFACE_ENTRY2(IPersist, IVktItem)       \
  COM_INTERFACE_ENTRY(IVktItemView)              \
  COM_INTERFACE_ENTRY2(IVktWnd, IVktItemView)    \
  COM_INTERFACE_ENTRY2(IOleWindow, IVktItemView) \
  COM_INTERFACE_ENTRY(IVktText)                  \
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
