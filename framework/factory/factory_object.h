// Definable objects: business objects whose tab pages of fields are defined by the user. The
// definitions and their fields belong to whoever defines the object (the host); the dialogs here call
// them through the interfaces below. Fields are shared C++ objects; a field's kind interface is
// reached by a checked cast, the object's own interfaces by QueryInterface.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/objects/vkt_object.h"
#include "morfalon/pel_sense.h"
#include "morfalon/service_factory.h"
#include "platform/ado/ado.h"
#include "platform/com/comdef.h"

class CFactoryObjectDefinition;
class CGXControl;
class CGXGridCore;
class CMapCustGridCfg;
struct IFactoryObjectData;

// Field kinds (IFactoryObjectField::GetKind).
enum FactoryFieldKind : LONG {
  FO_TEXT = 0,
  FO_AMOUNT = 1,
  FO_AMOUNT2 = 2,
  FO_DATE = 3,
  FO_SELECT = 4,
  FO_LABEL = 5,
  FO_LABEL2 = 6,
  FO_CHECK = 7,
  FO_LINK = 8,
  FO_NUMBER = 9,
  FO_TRAFNIK_KH = 10,
  FO_TRAFNIK_TW = 11,
  FO_TRAFNIK_PK = 12,
  FO_TRAFNIK_PR = 13,
  FO_GRID = 14,
  FO_EDIT_GRID = 15,
  FO_SUBTYPE_GRID = 16,
  FO_SUBTYPE_EDIT_GRID = 17,
  FO_TRAFNIK_DOK = 18,
  FO_SLOWNIK = 19,
  FO_PERSONEL = 20,
};
constexpr LONG FO_KIND_COUNT = 21;

// Definition modes.
constexpr LONG FO_MODE_ORDINARY = 0;
constexpr LONG FO_MODE_UNBOUND = 1;
constexpr LONG FO_MODE_PARAMETER = 2;
constexpr LONG FO_MODE_COMPACT = 3;

// Object states told to the fields (IFieldChangeNotifier::OnObjectState).
constexpr LONG FO_STATE_NEW = 16;
constexpr LONG FO_STATE_EXISTING = 32;
constexpr LONG FO_STATE_GRID_MOVED = 64;

// ---- fields --------------------------------------------------------------------------------------
class IFactoryObjectField {
 public:
  virtual ~IFactoryObjectField() = default;
  virtual CFactoryObjectDefinition* GetDefinition() = 0;
  virtual LONG GetKind() = 0;
  virtual std::wstring GetName() = 0;
  virtual std::wstring GetLabel() = 0;
  virtual std::wstring GetColumnCaption() = 0;
  virtual bool IsRequired() = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsFullRow() = 0;
  // 0 shown, 1 shown in the second column set, 2 hidden.
  virtual LONG GetGridDisplay() = 0;
  virtual LONG GetRowCount() = 0;
  // Empty: the field has no column.
  virtual std::wstring GetColumnName() = 0;
  virtual LONG GetMaxLength() = 0;
  virtual bool IsReadOnly() = 0;
  // Takes a value the user entered (data may be null); a failure is the HRESULT.
  [[nodiscard]] virtual HRESULT PutValue(IFactoryObjectData* data, const _variant_t& value) = 0;
};

class IFieldDialogContext {
 public:
  virtual void SetWindow(HWND window) = 0;
  virtual void SetPageIndex(int index) = 0;
  virtual void RefreshWindow() = 0;

 protected:
  ~IFieldDialogContext() = default;
};

class IFieldChangeNotifier {
 public:
  virtual void OnFieldChanged(IFactoryObjectData* data, const std::wstring& changedName) = 0;
  virtual void OnObjectState(IFactoryObjectData* data, LONG flags) = 0;
  virtual void OnValueLoaded(IFactoryObjectData* data) = 0;

 protected:
  ~IFieldChangeNotifier() = default;
};

// ---- kind interfaces -----------------------------------------------------------------------------
class IFactoryObjectFieldLink {
 public:
  virtual LONG GetLinkStyle() = 0;  // 1: a button

 protected:
  ~IFactoryObjectFieldLink() = default;
};

class ILinkClickedNotifier {
 public:
  virtual void OnLinkClicked(IFactoryObjectData* data, std::wstring link, bool* handled) = 0;

 protected:
  ~ILinkClickedNotifier() = default;
};

// The select SQL's first column is the record id, its second the text shown.
class IFactoryObjectFieldSelect {
 public:
  virtual std::wstring GetSql() = 0;
  virtual std::wstring GetFilter() = 0;

 protected:
  ~IFactoryObjectFieldSelect() = default;
};

// Computes the "{filtr}" condition from the object's values. The condition is SQL that reaches the
// database as it is: values of the object must enter it only through SqlLiteral (factory_helpers.h).
class IFieldWithDynamicSqlCalc {
 public:
  virtual void CalcFilter(IFactoryObjectData* data, std::wstring& filter) = 0;

 protected:
  ~IFieldWithDynamicSqlCalc() = default;
};

class IFactoryObjectFieldLabel {
 public:
  virtual std::wstring GetText() = 0;

 protected:
  ~IFactoryObjectFieldLabel() = default;
};

class IFactoryObjectFieldSlownik {
 public:
  virtual LONG GetSlownikId() = 0;

 protected:
  ~IFactoryObjectFieldSlownik() = default;
};

class IFactoryObjectFieldTrafnik {
 public:
  virtual void ShowLookup() = 0;

 protected:
  ~IFactoryObjectFieldTrafnik() = default;
};

class IFactoryObjectFieldGrid {
 public:
  virtual std::wstring GetGridName() = 0;
  virtual _RecordsetPtr GetRecordset() = 0;
  [[nodiscard]] virtual HRESULT Requery(IFactoryObjectData* data) = 0;
  // The grid's columns as generated, for the definition to change before the grid shows them.
  virtual void CustomizeGridConfig(CMapCustGridCfg* cfg) = 0;
  virtual bool HasSummaryRow() = 0;

 protected:
  ~IFactoryObjectFieldGrid() = default;
};

class IFactoryObjectFieldSubtypeGrid {
 public:
  virtual _RecordsetPtr GetRecordset() = 0;
  virtual void AfterPositionChange() = 0;
  virtual CFactoryObjectDefinition* GetSubtypeDefinition() = 0;
  [[nodiscard]] virtual HRESULT Requery(IFactoryObjectData* data) = 0;

 protected:
  ~IFactoryObjectFieldSubtypeGrid() = default;
};

// A field shown as a column of a subtype grid: the control that edits its cells, and the notice of a
// value stored from a cell.
class IFieldGridColumnContext {
 public:
  // A new control the grid takes and deletes, or null for the grid's default one.
  virtual CGXControl* CreateCellControl(CGXGridCore* grid) = 0;
  virtual void OnCellStored(CGXGridCore* grid, const std::wstring& text) = 0;

 protected:
  ~IFieldGridColumnContext() = default;
};

// ---- definitions ---------------------------------------------------------------------------------
using FactoryFieldPtr = std::shared_ptr<IFactoryObjectField>;

class CFactoryObjectTabPage {
 public:
  std::vector<FactoryFieldPtr> Fields;
  std::wstring Caption;
  CFactoryObjectDefinition* Definition = nullptr;
};

class CFactoryObjectDefinition {
 public:
  std::vector<std::shared_ptr<CFactoryObjectTabPage>> TabPages;
  std::vector<FactoryFieldPtr> AllFields;
  std::vector<FactoryFieldPtr> SubtypeGridFields;
  LONG Mode = FO_MODE_ORDINARY;
  std::wstring Code;
  std::wstring Title;
  // The row-id column of a subtype's position recordset.
  std::wstring KeyColumn;
  LONG NumberingFormat = -1;
  LONG SubtypeId = 0;
  // The id the host keeps the definition by (0 when it keeps none).
  LONG Id = 0;
};

// ---- the object's interfaces ---------------------------------------------------------------------
// Script events of a definable object. Every "before" event's last argument comes in as VARIANT_TRUE;
// any other value left there refuses the change.
struct IFactoryObjectEvents : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedEv0() = 0;
  [[nodiscard]] virtual HRESULT ReservedEv1() = 0;
  [[nodiscard]] virtual HRESULT ReservedEv2() = 0;
  [[nodiscard]] virtual HRESULT BeforeFieldChange(BSTR name, VARIANT value, VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterFieldChange(BSTR name) = 0;
  [[nodiscard]] virtual HRESULT OnLinkClicked(BSTR name) = 0;
  [[nodiscard]] virtual HRESULT BeforeNewRowCellChange(BSTR subtype, VARIANT field, VARIANT text,
                                                       VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterNewRowCellChange(BSTR subtype, LONG row) = 0;
  [[nodiscard]] virtual HRESULT BeforeRowCellChange(BSTR subtype, LONG row, VARIANT field, VARIANT text,
                                                    VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterRowCellChange(BSTR subtype, LONG row) = 0;
  [[nodiscard]] virtual HRESULT BeforeDeleteRow(BSTR subtype, LONG row, VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterDeleteRow(BSTR subtype, LONG row) = 0;
  [[nodiscard]] virtual HRESULT BeforeAddPosition(BSTR subtype, IDispatch* position, VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterAddPosition(BSTR subtype, LONG row) = 0;
  [[nodiscard]] virtual HRESULT BeforeEditPosition(BSTR subtype, LONG row, IDispatch* position,
                                                   VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterEditPosition(BSTR subtype, LONG row) = 0;
  [[nodiscard]] virtual HRESULT BeforeDeletePosition(BSTR subtype, LONG row, VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterDeletePosition(BSTR subtype, LONG row) = 0;
  [[nodiscard]] virtual HRESULT OnContextMenuCommand(BSTR name, BSTR entry) = 0;
  [[nodiscard]] virtual HRESULT OnPageActivate(LONG page) = 0;
  [[nodiscard]] virtual HRESULT OnPageDeactivate(LONG page) = 0;
  [[nodiscard]] virtual HRESULT OnPageLoaded(LONG page) = 0;
  [[nodiscard]] virtual HRESULT BeforeOpenLink(BSTR name, BSTR link, VARIANT_BOOL* allow) = 0;
  [[nodiscard]] virtual HRESULT AfterOpenLink(BSTR name, BSTR link, LONG notHandled) = 0;
};
ESF_IID(IFactoryObjectEvents, "ABA0725E-AE0E-464D-8D9C-B0E88877B37D");

struct IFactoryObjectData : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedDt0() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt1() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt2() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt3() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt4() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt5() = 0;
  // host: the automation object that becomes the new object's host.
  [[nodiscard]] virtual HRESULT CreateLinkedObject(LONG kind, IUnknown* host, IUnknown** object) = 0;
  [[nodiscard]] virtual HRESULT GetNumberingFormat(LONG* format) = 0;
  [[nodiscard]] virtual HRESULT SetNumberingMethod(LONG method) = 0;
  [[nodiscard]] virtual HRESULT ReservedDt9() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt10() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt11() = 0;
  [[nodiscard]] virtual HRESULT RegisterGridRecordset(BSTR name, IUnknown* recordset) = 0;
  [[nodiscard]] virtual HRESULT ReservedDt13() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt14() = 0;
  [[nodiscard]] virtual HRESULT GetOwner(IUnknown** owner) = 0;
  [[nodiscard]] virtual HRESULT ReservedDt16() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt17() = 0;
  [[nodiscard]] virtual HRESULT SetStandalone(VARIANT_BOOL standalone) = 0;
  [[nodiscard]] virtual HRESULT ReservedDt19() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt20() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt21() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt22() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt23() = 0;
  [[nodiscard]] virtual HRESULT FieldChanged(BSTR name) = 0;
  [[nodiscard]] virtual HRESULT ReservedDt25() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt26() = 0;
  [[nodiscard]] virtual HRESULT ReservedDt27() = 0;
  [[nodiscard]] virtual HRESULT IsGridAffected(BSTR name, VARIANT_BOOL* affected) = 0;
  [[nodiscard]] virtual HRESULT BeginFieldChange() = 0;
  [[nodiscard]] virtual HRESULT RegisterFieldWindow(BSTR name, HWND window) = 0;
  [[nodiscard]] virtual HRESULT SetChangeMode(LONG mode) = 0;
};
ESF_IID(IFactoryObjectData, "4C97D2DC-D947-4111-9F93-3AF32200D2E3");

// What a linked object created for a script offers it.
inline constexpr IID IID_FactoryLinkedObject = MakeGuid("C447DD16-6E5E-44F1-85A4-A335816FE6D4");

struct IFactoryObjectPositions : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedPs0() = 0;
  [[nodiscard]] virtual HRESULT ReservedPs1() = 0;
  [[nodiscard]] virtual HRESULT ReservedPs2() = 0;
  [[nodiscard]] virtual HRESULT GetPosition(LONG id, IUnknown** position) = 0;
  [[nodiscard]] virtual HRESULT AddPosition(IUnknown* position) = 0;
  [[nodiscard]] virtual HRESULT NewPosition(IUnknown** position) = 0;
  [[nodiscard]] virtual HRESULT AttachRecordset(IUnknown* recordset) = 0;
};
ESF_IID(IFactoryObjectPositions, "5B0C7E1D-6A2F-4E43-9D18-2F7C0A4B8E61");

struct IFactoryObjectSubtypes : IUnknown {
  [[nodiscard]] virtual HRESULT ReservedSt0() = 0;
  [[nodiscard]] virtual HRESULT ReservedSt1() = 0;
  [[nodiscard]] virtual HRESULT ReservedSt2() = 0;
  [[nodiscard]] virtual HRESULT GetPositions(LONG subtypeId, IFactoryObjectPositions** positions) = 0;
};
ESF_IID(IFactoryObjectSubtypes, "9188F8DC-820F-4C49-8D4A-C7C4771CE469");

// ---- the definable business object ---------------------------------------------------------------
// One definition and the object it edits: the object itself, or one it keeps alive (not owned here, so
// that an object listing itself makes no reference cycle).
using FactoryDefinitionEntry = std::pair<std::shared_ptr<CFactoryObjectDefinition>, IUnknown*>;
using FactoryDefinitionList = std::vector<FactoryDefinitionEntry>;

class CComVktObjectFO : public CComVktObject {
 public:
  // The object's definitions; null when the object does not support them. The list is made empty on
  // first use; the object fills it.
  FactoryDefinitionList* GetDefinitions();
  // A field of a page that could not save its value: the next validation reports it and fails, so
  // that the object is not saved without it.
  void AddFieldSaveError(UINT templateId, INT controlId, const std::string& text);
  [[nodiscard]] HRESULT ValidateObject() override;

 protected:
  virtual bool SupportsDefinitions() { return true; }

 private:
  struct FieldSaveError {
    UINT templateId;
    INT controlId;
    std::string text;
  };
  std::unique_ptr<FactoryDefinitionList> definitions_;
  std::vector<FieldSaveError> fieldSaveErrors_;
};
