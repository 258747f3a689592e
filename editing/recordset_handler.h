// The in-memory recordsets behind an element dialog's position trees and item lists, and every
// structural change on them. The recordsets are fabricated and never connected; pages see clones,
// which share the rows.
//
// A tree row carries "Id", "Position", "IdXmlDef", "ParentId", "Level" and "UserPos" before its column
// fields; a list row carries "Id" (key and display order) before them. After every operation the Ids
// are unique, the Positions (of a list: the Ids) run 1..n without gaps and every ParentId names a row
// or is 0. Failures are raised as _com_error.
#pragma once

#include <cassert>
#include <string>
#include <unordered_map>
#include <vector>

#include "definitions/xmldef.h"
#include "platform/ado/ado.h"

// Bookkeeping fields.
inline constexpr wchar_t kRsId[] = L"Id";
inline constexpr wchar_t kRsPosition[] = L"Position";
inline constexpr wchar_t kRsIdXmlDef[] = L"IdXmlDef";
inline constexpr wchar_t kRsParentId[] = L"ParentId";
inline constexpr wchar_t kRsLevel[] = L"Level";
inline constexpr wchar_t kRsUserPos[] = L"UserPos";

// "   " per level below 1, then the label.
std::wstring IndentCaption(int32_t level, const XmlDefPozycja& position);
// "<" + element + ">".
std::wstring AngleCaption(const XmlDefPozycja& position);

// A client-side recordset to which fields are appended before OpenFabricated opens it empty.
_RecordsetPtr NewFabricatedRecordset();
void OpenFabricated(_Recordset* rs);

// The position tree of one XmlDefTabela.
class CRecordsetHandler {
 public:
  // Field indexes of the tree recordset.
  enum { kId, kPosition, kIdXmlDef, kParentId, kLevel, kUserPos, kFirstColumn };

  CRecordsetHandler(bool allPositions, const XmlDefTabela* table);
  virtual ~CRecordsetHandler();
  CRecordsetHandler(const CRecordsetHandler&) = delete;
  CRecordsetHandler& operator=(const CRecordsetHandler&) = delete;

  // A new empty recordset; with allPositions, one row for every position that is not a user-row
  // template, in pre-order.
  void CreateRecordset(bool allPositions);
  // Adds a row for the position at that Position (the rows from there on move down) under the parent
  // row (0: the root); defaults fills the required cells in the position's mask; withChildren adds
  // rows for its non-template children right after it. Returns the new row's Id.
  int32_t AddPositionRow(int32_t position, int32_t parentId, const XmlDefPozycja* pozycja, bool defaults,
                         bool withChildren);
  int32_t AppendPositionRow(int32_t parentId, const XmlDefPozycja* pozycja, bool defaults, bool withChildren);
  // Appends a row without children through a clone of this holder's recordset (see Clone) and leaves
  // the clone on the new row, so that a builder fills its cells without looking for it.
  int32_t AppendPositionRow(_Recordset* clone, int32_t parentId, const XmlDefPozycja* pozycja, bool defaults);
  // A fresh clone of the holder's recordset, unsorted.
  _RecordsetPtr Clone();
  // Deletes the row and its descendants; false when no row has that Id.
  bool DeleteSubtree(int32_t id);
  // The position of a row (0: the root), or null.
  const XmlDefPozycja* GetRowPosition(int32_t id);
  // A clone sorted by "Position".
  _RecordsetPtr GetRecordset();
  // The same, on the row with that Id (-1: the last row; an unknown Id: at its end).
  _RecordsetPtr GetRecordsetAtRow(int32_t id);
  // The holder's recordset becomes a clone of the given one.
  void ReplaceRecordset(_Recordset* recordset);

  const XmlDefTabela* Table() const { return table_; }
  // The field index of column i of the column set, or -1 when the column has no field.
  int ColumnField(size_t column) const {
    assert(column < columnFields_.size());
    return columnFields_[column];
  }

 private:
  // Brings the Id -> Level index up to date with the rows (rebuilt when rows came or went elsewhere).
  void Sync(_Recordset* clone);
  int32_t AddRow(_Recordset* clone, int32_t position, int32_t parentId, const XmlDefPozycja& pozycja, bool defaults);

  const XmlDefTabela* table_;
  _RecordsetPtr recordset_;
  std::vector<int> columnFields_;
  // Id -> Level of every row, the highest Id and the row count they were taken at.
  std::unordered_map<int32_t, int32_t> levels_;
  int32_t maxId_ = 0;
  LONG rows_ = 0;
};

// The list of one item node (source kind ESF_SRC_ITEMS): its column set alone.
class CListHandler {
 public:
  // longTexts: the text columns (by element) whose element may stand several times, so that a cell holds
  // a description of any length, written as several elements.
  explicit CListHandler(const XmlDef* node, std::vector<std::wstring> longTexts = {});
  virtual ~CListHandler();
  CListHandler(const CListHandler&) = delete;
  CListHandler& operator=(const CListHandler&) = delete;

  void CreateRecordset();
  // Adds a row with that Id; the rows from there on move down. Returns the Id.
  int32_t AddRowAt(int32_t id);
  int32_t AppendRow();
  // Deletes the row and closes the gap; false when no row has that Id.
  bool DeleteRow(int32_t id);
  // A clone, unsorted.
  _RecordsetPtr GetRecordset();
  // A clone sorted by "Id" on the row with that Id (-1: the last row).
  _RecordsetPtr GetRecordsetAtRow(int32_t id);
  void ReplaceRecordset(_Recordset* recordset);

  const XmlDef* Node() const { return node_; }

 private:
  const XmlDef* node_;
  std::vector<std::wstring> longTexts_;
  _RecordsetPtr recordset_;
};
