// The cell controls of subtype-grid columns, chosen by the kind of the field a column shows: amounts,
// dates, pick lists (with the dictionary and personnel lists) and check boxes get their own; text and
// the other kinds keep the grid's default control.
#pragma once

#include "framework/extensions/factory_object.h"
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

// The field's control for a cell, or null for the grid's default one. A pick list holds the rows of the
// field's select SQL without its filter (the filter is the owner object's, not the position's); a list
// that cannot be read raises its COM error.
CGXControl* CreateFieldCellControl(IFactoryObjectField* field, CGXGridCore* grid);
