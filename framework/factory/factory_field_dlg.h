// The field dialogs of definable-object pages: one small child dialog per visible field, with its
// label and value control (1388, 1387), laid out in the page's two columns, loading and saving the
// value in the field's column of the object's main recordset and reporting every user change to the
// object's script events and to the field definitions.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/factory/factory_helpers.h"
#include "framework/factory/factory_object.h"
#include "morfalon/numbering_formats.h"
#include "morfalon/vkt_dialog.h"
#include "platform/com/typed_value.h"

constexpr int FO_IDC_VALUE = 1387;
constexpr int FO_IDC_LABEL = 1388;
constexpr int FO_IDC_LABEL_PLAIN = 1389;
constexpr int FO_IDC_SLOWNIK_ADD = 1411;
constexpr int FO_IDC_FORMAT_EDITOR = 30232;
constexpr int FO_FIELD_ID_BASE = 1000;
// Messages the field definitions send to their dialogs' windows.
constexpr UINT FO_WM_RELOAD = WM_APP + 1001;
constexpr UINT FO_WM_REQUERY = WM_APP + 1002;
constexpr UINT FO_WM_REDRAW_GRID = WM_APP + 1003;
constexpr UINT FO_WM_GET_CTRL_ID = WM_APP + 1004;
// Tells the numbering-format link what it serves (lParam: the FactoryNumberFormatLink).
constexpr UINT FO_WM_FORMAT_LINK = WM_APP + 20;
// The host interface whose presence turns the dialog shortcuts of the fields off.
inline constexpr IID IID_FoNoDialogKeys = MakeGuid("761C717A-5104-4A80-9937-FA9673FA234C");

// The templates of the pages and field dialogs, found by name; 0 for a name it does not know.
UINT FactoryTemplateId(const char* name);
// The module handle under which those templates are registered.
HINSTANCE FactoryTemplateModule();
// The text a field shows for a value: empty for Null and Empty; a value without a text form raises.
std::wstring FieldValueText(const _variant_t& value);

// A typed text that the field's value cannot be, with its reason in the person's words as the error's
// description (not naming the field: who tells it names the field).
class FieldRefusal : public _com_error {
 public:
  explicit FieldRefusal(const std::wstring& reason);
};
// The rule a typed text of a value of type vt is read by: an amount in a currency value's places, a date, a
// whole number within the type, a flag; any other type a text of maxLength characters at most (0: any).
TypedRule FieldRule(VARTYPE vt, LONG maxLength);
// The typed text as a value of type vt (VT_BSTR, VT_CY, VT_DATE, VT_I4): the text as typed, an amount or a
// date as an accountant types them, an empty text Null (a text of VT_BSTR stays ""); a text longer than
// maxLength characters (when it is above 0) or that is no value of the type raises FieldRefusal.
_variant_t FieldValueFromText(const std::wstring& text, VARTYPE vt, LONG maxLength);
// How many characters the recordset's column holds; 0 when it sets no bound.
LONG ColumnSize(_Recordset* rs, const std::wstring& column);
// Why a field's value was not stored or taken, in the person's language (see the page's save).
std::wstring FieldFailureReason(const _com_error& e);
// A field's label as a sentence names the field: without the colon that ends it on the page.
std::wstring LabelInText(std::wstring label);

// The business object and one definition element of a definable-object dialog.
template <class TElement>
class CFactoryObjectWithElement {
 public:
  virtual ~CFactoryObjectWithElement() = default;
  virtual void SetObject(IVktItem* object) { object_ = object; }
  virtual void SetElement(std::shared_ptr<TElement> element) { element_ = std::move(element); }
  CComPtr<IVktItem> GetObject() const { return object_; }
  TElement* GetElement() const { return element_.get(); }
  const std::shared_ptr<TElement>& GetElementPtr() const { return element_; }

 protected:
  CComPtr<IVktItem> object_;
  std::shared_ptr<TElement> element_;
};

// The page's layout state, shared by its field dialogs in creation order.
struct FactoryFieldLayout {
  int Top = 0;
  int RowHeight = 0;
  int NextColumn = 0;
  int Column = 0;
};

class CFactoryObjectFieldBaseDlg : public CVktDialog, public CFactoryObjectWithElement<IFactoryObjectField> {
  DECLARE_DYNAMIC(CFactoryObjectFieldBaseDlg)
 public:
  explicit CFactoryObjectFieldBaseDlg(const char* templateName, CWnd* parent = nullptr);

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void AddFlexConstraints() override;

  virtual void LoadValue();
  virtual void SaveValue();
  virtual int GetLabelCtrlId() { return FO_IDC_LABEL; }
  virtual int GetValueCtrlId() { return FO_IDC_VALUE; }
  virtual void NotifyStateChange();
  virtual LRESULT OnReloadValue(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnGetCtrlId(WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnRequery(WPARAM wParam, LPARAM lParam);
  virtual VARTYPE GetValueType() = 0;
  virtual std::wstring GetLabelText();
  virtual void LoadControl(CVktDataExchange& dx, const _variant_t& value);
  virtual void SaveControl(CVktDataExchange& dx, _variant_t& value);
  virtual int GetLineHeight();
  // The control's typed text as the field's value (GetValueType), bounded by the field's or its column's
  // length; a text it cannot be raises FieldRefusal.
  _variant_t ValueOfText(const std::wstring& text);
  // Whether the control shows a stored Null as no value (false: it shows something else in its place).
  virtual bool ShowsNullAsNothing() { return true; }

  // Creates the window inside the page as its index-th field dialog (control id 1000 + index).
  void CreateInParent(CWnd* parent, int index);
  void PlaceInPage(FactoryFieldLayout& layout);
  // The common change handler of the value control.
  void OnValueChanged();
  _RecordsetPtr GetObjectRecordset();
  int GetObjectEditState();
  CVktDialog* GetOwnerDialog();
  // The definition's mode (ordinary without a field or definition).
  LONG GetMode();
  bool IsValueLoaded() const { return m_bValueLoaded; }
  // The kind interface the field lacks leaves the dialog empty and disabled.
  bool IsDefinitionFaulty() const { return m_bFaulty; }

 protected:
  CComPtr<IFactoryObjectData> GetObjectData();
  CComPtr<IFactoryObjectEvents> GetObjectEvents();
  // Runs LoadValue with Reloading set.
  void Reload();
  // Tells the person at the field's value control why the field could not do what was asked.
  void ShowFieldError(const _com_error& e);
  void ShowFieldError(const std::wstring& reason);
  // Marks the field as lacking its kind interface: logged, shown empty and disabled.
  void MarkFaulty(const char* interfaceName);
  // The recordset column read and written (a failure raised as a COM error).
  bool HasColumn();

  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg LRESULT OnReloadMsg(WPARAM wParam, LPARAM lParam) { return OnReloadValue(wParam, lParam); }
  afx_msg LRESULT OnRequeryMsg(WPARAM wParam, LPARAM lParam) { return OnRequery(wParam, lParam); }
  afx_msg LRESULT OnGetCtrlIdMsg(WPARAM wParam, LPARAM lParam) { return OnGetCtrlId(wParam, lParam); }
  afx_msg void OnValueChangedMsg() { OnValueChanged(); }
  DECLARE_MESSAGE_MAP()

  bool m_bValueLoaded = false;
  bool m_bReloading = false;
  bool m_bFaulty = false;
  // Why the stored value could not be shown, until it is.
  std::optional<_com_error> m_loadFailure;
};

// ---- the single-value kinds ----------------------------------------------------------------------
class CFactoryObjectFieldEditDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldEditDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_EDIT", parent) {}
  VARTYPE GetValueType() override { return VT_BSTR; }
  void LoadControl(CVktDataExchange& dx, const _variant_t& value) override;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CFactoryObjectFieldCurrencyDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldCurrencyDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_CURRENCY", parent) {}
  BOOL OnInitDialog() override;
  VARTYPE GetValueType() override { return VT_CY; }

 protected:
  DECLARE_MESSAGE_MAP()
};

class CFactoryObjectFieldDateDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldDateDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_DATE", parent) {}
  VARTYPE GetValueType() override { return VT_DATE; }

 protected:
  DECLARE_MESSAGE_MAP()
};

// Combo-box kinds: the value is the item data of the chosen entry.
class CFactoryObjectFieldComboDlg : public CFactoryObjectFieldBaseDlg {
 public:
  using CFactoryObjectFieldBaseDlg::CFactoryObjectFieldBaseDlg;
  VARTYPE GetValueType() override { return VT_I4; }
  void LoadControl(CVktDataExchange& dx, const _variant_t& value) override;
  void SaveControl(CVktDataExchange& dx, _variant_t& value) override;
};

class CFactoryObjectFieldDateParamDlg : public CFactoryObjectFieldComboDlg {
 public:
  explicit CFactoryObjectFieldDateParamDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldComboDlg("IDD_FACTORY_FIELD_DATE_PARAM", parent) {}
  BOOL OnInitDialog() override;
};

// A pick list's box. It holds the rows read from the start and the stored value's; a text asked for that none
// of them shows (typed into the box, picked by a script) is looked for among the field's rows by that text, in
// any case, and its row added: any row can be chosen without the whole list read.
class CFactoryPickListBox : public CComboBox {
 public:
  // The rows' SQL, its filter resolved, while the box holds only some of them; empty when it holds them all.
  std::wstring m_rows;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Adds the first row whose text is text (exact) or begins with it; false when there is none.
  bool AddRowOfText(const std::wstring& text, bool exact);
};

class CFactoryObjectFieldSelectDlg : public CFactoryObjectFieldComboDlg {
 public:
  explicit CFactoryObjectFieldSelectDlg(CWnd* parent = nullptr, const char* templateName = "IDD_FACTORY_FIELD_SELECT")
      : CFactoryObjectFieldComboDlg(templateName, parent) {}
  BOOL OnInitDialog() override;
  LRESULT OnRequery(WPARAM wParam, LPARAM lParam) override;
  // Fills the list from the field's select SQL; a stored id that the filter hides gets its own entry.
  void FillList(IFactoryObjectField* field, _Recordset* recordset);
  // A list that could not fill shows no choice, not the choice of none: its value is not taken, and the
  // save stops at the field with the reason it could not fill, chosen from or not.
  void SaveControl(CVktDataExchange& dx, _variant_t& value) override;
  void SaveValue() override;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void FillRows(IFactoryObjectField* field, _Recordset* recordset);
  std::optional<_com_error> m_fillFailure;
  CFactoryPickListBox m_box;
};

class CFactoryObjectFieldLabelDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldLabelDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_LABEL", parent) {}
  int GetLabelCtrlId() override { return FO_IDC_VALUE; }
  VARTYPE GetValueType() override { return VT_EMPTY; }
  std::wstring GetLabelText() override;
  void LoadControl(CVktDataExchange&, const _variant_t&) override {}
  void SaveControl(CVktDataExchange&, _variant_t&) override {}
};

class CFactoryObjectFieldCheckDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldCheckDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_CHECK", parent) {}
  int GetLabelCtrlId() override { return FO_IDC_VALUE; }
  VARTYPE GetValueType() override { return VT_BOOL; }
  void LoadControl(CVktDataExchange& dx, const _variant_t& value) override;
  void SaveControl(CVktDataExchange& dx, _variant_t& value) override;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CFactoryObjectLinkBaseDlg : public CFactoryObjectFieldBaseDlg {
 public:
  using CFactoryObjectFieldBaseDlg::CFactoryObjectFieldBaseDlg;
  int GetLabelCtrlId() override { return FO_IDC_VALUE; }
  VARTYPE GetValueType() override { return VT_EMPTY; }
  void LoadControl(CVktDataExchange&, const _variant_t&) override {}
  void SaveControl(CVktDataExchange&, _variant_t&) override {}
  BOOL OnInitDialog() override;
  virtual void OpenLink();

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CFactoryObjectFieldLinkDlg : public CFactoryObjectLinkBaseDlg {
 public:
  explicit CFactoryObjectFieldLinkDlg(CWnd* parent = nullptr)
      : CFactoryObjectLinkBaseDlg("IDD_FACTORY_FIELD_LINK", parent) {}
};

class CFactoryObjectFieldButtonDlg : public CFactoryObjectLinkBaseDlg {
 public:
  explicit CFactoryObjectFieldButtonDlg(CWnd* parent = nullptr)
      : CFactoryObjectLinkBaseDlg("IDD_FACTORY_FIELD_BUTTON", parent) {}
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
};

class CFactoryObjectFieldLinkParamDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldLinkParamDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_EDIT", parent) {}
  VARTYPE GetValueType() override { return VT_BSTR; }
};

// The numbering methods a new object's number field offers in the menu of its label link.
enum FactoryNumberMethod : UINT { FO_NUMBER_EDITED = 0, FO_NUMBER_AUTOMATIC = 1, FO_NUMBER_PREDICTED = 2 };

class CFactoryObjectFieldNumberDlg : public CFactoryObjectFieldBaseDlg {
 public:
  explicit CFactoryObjectFieldNumberDlg(CWnd* parent = nullptr);
  ~CFactoryObjectFieldNumberDlg() override;
  BOOL OnInitDialog() override;
  int GetLabelCtrlId() override { return m_nLabelId; }
  VARTYPE GetValueType() override { return VT_BSTR; }
  void LoadControl(CVktDataExchange& dx, const _variant_t& value) override;
  bool ShowsNullAsNothing() override { return false; }
  void OnNumberMethodChosen(UINT method);

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  DECLARE_MESSAGE_MAP()

 private:
  CComPtr<INumeracja> m_numbering;
  int m_nLabelId = FO_IDC_LABEL;
  HMENU m_hMethods = nullptr;
};

// What the numbering-format link is told: the list of formats it serves, the class of the format
// editor it opens, the format chosen and the host's data factory. It lives as long as the field dialog.
struct FactoryNumberFormatLink {
  HWND list = nullptr;
  CLSID editor{};
  VARIANT* format = nullptr;
  IVktDataFactory* factory = nullptr;
  LONG reserved = 0;
};
inline constexpr CLSID CLSID_FactoryNumberFormatEditor = MakeGuid("F0E26E7F-2D3D-4710-885A-755658EFDD2F");

// A parameter definition's number field chooses the numbering format, from the host's formats.
class CFactoryObjectFieldNumberParamDlg : public CFactoryObjectFieldComboDlg {
 public:
  explicit CFactoryObjectFieldNumberParamDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldComboDlg("IDD_FACTORY_NUMBER_FORMAT", parent) {}
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  std::wstring GetLabelText() override { return L"Format numeracji:"; }
  const FactoryNumberFormatLink& GetFormatLink() const { return m_link; }

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  _variant_t m_format;
  CComPtr<IVktDataFactory> m_factory;
  FactoryNumberFormatLink m_link;
};

class CFactoryObjectFieldSlownikDlg : public CFactoryObjectFieldSelectDlg {
 public:
  explicit CFactoryObjectFieldSlownikDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldSelectDlg(parent, "IDD_FACTORY_FIELD_SLOWNIK") {}
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  // A new entry through the dictionary's editor; chosen in the list when the editor answered OK.
  void OnAddDictionaryEntry();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CFactoryObjectFieldPersonelDlg : public CFactoryObjectFieldSelectDlg {
 public:
  explicit CFactoryObjectFieldPersonelDlg(CWnd* parent = nullptr);
  void LoadControl(CVktDataExchange& dx, const _variant_t& value) override;
  bool ShowsNullAsNothing() override { return false; }

 private:
  LONG m_nUserId = 0;
};

// The dialog class of a field's kind (and its definition's mode); null for a kind without one.
std::shared_ptr<CFactoryObjectFieldBaseDlg> CreateFieldDialog(IFactoryObjectField* field);
