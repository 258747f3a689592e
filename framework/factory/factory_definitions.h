// Definitions of definable objects as the host keeps them: rows of fo_Definicja, fo_Zakladka and
// fo_Pole. Each row of fo_Pole becomes a field that offers the interfaces of its kind; a field's value
// goes into its column of the object's main recordset, and its "{filtr}" condition names the object's
// columns as :column, each replaced by the column's value written as a literal. A grid field shows the
// rows of its select SQL (fop_Podsumowanie: with a summary row); a subtype grid field (fop_IdPodtypu)
// shows the object's positions of that subtype, whose fields are the definition carrying the subtype
// id in fod_IdPodtypu. An editable list grid field (kind 15) of the host's own objects shows the rows the
// object keeps for it in fo_Wiersz; on another object, the rows of its select SQL.
#pragma once

#include <memory>
#include <string>

#include "framework/factory/factory_object.h"

// The definition with the code, with its tab pages and fields (and the subtype definitions of its
// subtype grids); null when there is none. Failures of the connection are raised as COM errors.
std::shared_ptr<CFactoryObjectDefinition> LoadFactoryDefinition(_Connection* connection, const std::wstring& code);
// The same by the definition's id.
std::shared_ptr<CFactoryObjectDefinition> LoadFactoryDefinition(_Connection* connection, LONG id);

// What the positions object of a subtype (IFactoryObjectPositions) of the host's definable objects also
// offers: the rows a subtype grid shows, field 0 the position id. Reached by a checked cast.
class IFactoryPositionRows {
 public:
  virtual _RecordsetPtr GetRows() = 0;

 protected:
  ~IFactoryPositionRows() = default;
};

// What the host's definable object also offers through its object data (IFactoryObjectData): the rows
// it keeps for its editable list grid fields (kind 15), stored with it. Reached by a checked cast.
class IFactoryGridRows {
 public:
  // The object's rows of the field (its fo_Pole id), through a cursor of their own that shares them: a
  // row changed, added or deleted through it is the object's.
  virtual _RecordsetPtr GetGridRows(LONG fieldId) = 0;
  // The current row of rows, just added, becomes the object's row of the field: a key of its own, the
  // object, the field and the next number. Failures are raised as COM errors.
  virtual void LinkGridRow(LONG fieldId, _Recordset* rows) = 0;

 protected:
  ~IFactoryGridRows() = default;
};

// What an editable list grid field (kind 15) of the host's definitions offers the grid that shows it:
// a row added in the grid belongs to the object before it goes into the rows. Reached by a checked cast.
class IFactoryGridNewRow {
 public:
  // The current row of rows is new; object is the grid's business object. COM errors are raised.
  virtual void PrepareNewRow(IVktItem* object, _Recordset* rows) = 0;

 protected:
  ~IFactoryGridNewRow() = default;
};

// The filter text with every :column replaced by the literal of that column of the object's current
// row (the object reached through its data interface); a name the row lacks raises its COM error.
std::wstring ResolveFilterColumns(const std::wstring& filter, IUnknown* objectData);
