// The data sets an object describes, checked, and the rows they hold: what the data factory's reading,
// writing and deleting share.
#pragma once

#include <string>
#include <vector>

#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"

namespace esf::host::sets {

// Names from the descriptors are pasted into SQL, so they must be plain identifiers.
bool IsIdentifier(const wchar_t* text);

// Raises hr with text as the data factory's error information.
void Raise(HRESULT hr, const wchar_t* text);

struct SetInfo {
  VKT_RECORDSET_DESC* desc = nullptr;
  bool loaded = false;
};

// The descriptors of an object, checked.
std::vector<SetInfo> ReadSets(IVktDataSetup* object);

// The column of a set that is kept in pieces (interfaces/stored_parts.h), when the set's rows carry it;
// null when they do not.
const AdoPiecedColumn* PiecedColumn(const VKT_RECORDSET_DESC& d);
// "SELECT columns FROM table" of a set. A column kept in pieces comes as its first piece, typed as the
// pieces are declared; FillPieces completes the rows read.
std::wstring SelectFrom(const VKT_RECORDSET_DESC& d);
// Rows of a set read with SelectFrom: a value of more than one piece is read whole into its row. Pieces
// that do not make a value are refused (ADO_E_PIECESDAMAGED).
void FillPieces(_Connection* cn, const VKT_RECORDSET_DESC& d, _Recordset* rs);

// n bound-parameter markers, comma-separated.
std::wstring Placeholders(size_t n);
std::vector<_variant_t> AsParams(const std::vector<LONG>& keys);

// Keys of the stored rows of a set hanging on parent rows with the given keys.
std::vector<LONG> StoredKeys(_Connection* cn, const VKT_RECORDSET_DESC& d, const VKT_RECORDSET_DESC& parent,
                             const std::vector<LONG>& parentKeys);

void DeleteKeys(_Connection* cn, const VKT_RECORDSET_DESC& d, const std::vector<LONG>& keys);

// Deletes the stored rows of the sets hanging on the given rows of set, deepest first. As in memory, a
// row of the main set or of a set of kind 1 or 2 takes its linked rows with it, one of kind 3 does not.
void DeleteBelow(_Connection* cn, const std::vector<SetInfo>& sets, LONG set, const std::vector<LONG>& keys);

// A client-side recordset of the query's rows, let go of the connection.
_RecordsetPtr OpenClient(_Connection* cn, const std::wstring& sql, const std::vector<_variant_t>& values,
                         LockTypeEnum lock);

// A copy of rows that hold what the database holds (just read or just written), for the object's aux
// recordset: their large values are shared, not read again.
_RecordsetPtr CopyOf(_Recordset* rows);

// A walk over every row of an object's recordset that leaves the object's cursor where it is.
_RecordsetPtr Rows(_Recordset* rs);

bool HasRows(_Recordset* rs);

// The object's recordset of a set; raises when it holds none.
_RecordsetPtr ObjectRecordset(IVktDataSet* data, LONG set);

}  // namespace esf::host::sets
