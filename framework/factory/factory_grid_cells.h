// The cell controls of subtype-grid columns, chosen by the kind of the field a column shows: amounts,
// dates, pick lists (with the dictionary and personnel lists), check boxes and the lookup-while-typing
// kinds get their own; text and the other kinds keep the grid's default control.
#pragma once

#include <memory>

#include "framework/factory/factory_object.h"
#include "framework/factory/factory_trafnik_dlg.h"
#include "platform/grid/gxcore.h"

// A date typed into a cell.
class CFactoryObjectDateCell : public CGXEditControl {
 public:
  using CGXEditControl::CGXEditControl;
};

// A check box whose state is the record's boolean, whatever text the column shows for it.
class CFactoryObjectCheckCell : public CGXCheckBox {
 public:
  using CGXCheckBox::CGXCheckBox;
  BOOL GetValue(CString& text) override;
};

// A cell holding the id of a record of the host and showing the record's text. Its editor holds either
// the id of a record chosen from its list or window, or a text typed, which stands only for the one
// record whose whole text it is, as in a lookup field: never for the record whose id the digits make.
class CFactoryObjectRecordCell {
 public:
  virtual ~CFactoryObjectRecordCell() = default;
  // The id the editor holds because a record was chosen, in digits; empty when what it holds was typed.
  virtual std::wstring ChosenId() = 0;
  // The id of the record the editor's text stands for, in digits (empty for an empty text): the chosen one's
  // when the text is its id (chosen as ChosenId answered before the edit ended); false with the reason in the
  // person's words when it names no record, or several.
  [[nodiscard]] virtual bool RecordOfText(const std::wstring& text, const std::wstring& chosen, std::wstring* id,
                                          std::wstring* why) = 0;
};

// A pick list's cell: the entries are the rows of the field's select SQL.
class CFactoryObjectPickCell : public CGXComboBox, public CFactoryObjectRecordCell {
 public:
  using CGXComboBox::CGXComboBox;
  std::wstring ChosenId() override;
  [[nodiscard]] bool RecordOfText(const std::wstring& text, const std::wstring& chosen, std::wstring* id,
                                  std::wstring* why) override;
};

// A lookup-while-typing field's cell: the host's lookup window of the field's record kind fills it. The
// window lists the field's select SQL without its filter (the filter is the owner object's, not the
// position's), with the cell's record chosen; a typed text is looked for as the field's search finds it.
class CFactoryObjectLookupCell : public CGXEditControl, public CFactoryObjectRecordCell {
 public:
  CFactoryObjectLookupCell(CGXGridCore* grid, IFactoryObjectField* field, const FactoryLookupKind& kind)
      : CGXEditControl(grid), m_pField(field), m_kind(kind) {}
  // Opens the window for the grid's current cell, when this control edits it and it may be edited. A
  // chosen record's id is stored as a typed value is (TransferCurrentCell); S_OK then, S_FALSE when
  // nothing was chosen or the cell is not this control's, else the failure (already shown).
  [[nodiscard]] HRESULT ShowLookup();
  CString GetDisplayText(const CGXStyle& style) override;
  void SetCurrentText(const CString& text) override;
  void Reset() override;
  std::wstring ChosenId() override;
  [[nodiscard]] bool RecordOfText(const std::wstring& text, const std::wstring& chosen, std::wstring* id,
                                  std::wstring* why) override;

 private:
  // The field's search over its SQL without the filter, made when first needed.
  CPelSenseSubExtFilter& Search();

  IFactoryObjectField* m_pField;
  const FactoryLookupKind& m_kind;
  std::unique_ptr<CPelSenseSubExtFilter> m_search;
  // The id the editor holds because it was chosen in the window (Empty otherwise).
  _variant_t m_chosen;
};

// The grid whose current cell a lookup column's field fills when asked to (IFactoryObjectFieldTrafnik
// takes no grid, and one field serves every grid that shows it), for the life of the scope.
class CFactoryObjectLookupScope {
 public:
  explicit CFactoryObjectLookupScope(CGXGridCore* grid);
  ~CFactoryObjectLookupScope();
  CFactoryObjectLookupScope(const CFactoryObjectLookupScope&) = delete;
  CFactoryObjectLookupScope& operator=(const CFactoryObjectLookupScope&) = delete;
  // The lookup of the current cell of the grid in scope; nothing outside a scope or when the cell
  // has no lookup control.
  static void ShowLookupInCurrentCell();

 private:
  CGXGridCore* m_pPrevious;
};

// The field's control for a cell, or null for the grid's default one. A pick list holds the rows of the
// field's select SQL without its filter (the filter is the owner object's, not the position's); a list
// that cannot be read raises its COM error.
CGXControl* CreateFieldCellControl(IFactoryObjectField* field, CGXGridCore* grid);

// The text typed into a cell as the value of its recordset column, read as every typed value is, by the
// column's type: an amount, a date, a whole number in the column's bounds, a flag, a text within the
// column's size; an empty text is Null. False, with the reason in the person's words, for a text the
// column cannot take; a column of another type takes the text for the recordset to convert.
[[nodiscard]] bool TypedCellValue(_Recordset* rs, short field, const std::wstring& text, _variant_t* value,
                                  std::wstring* why);
// A value given for a recordset column (a script's, of any type) read as a typed text is: the same reader,
// the same rule and the same reasons.
[[nodiscard]] bool TypedColumnValue(Field* column, const VARIANT& given, _variant_t* value, std::wstring* why);
