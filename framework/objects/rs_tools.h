// Tools over ADO recordsets for walking an object's rows without disturbing it: keeping and restoring
// a position, walking the rows from the first, walking the fields of a row. ADO failures are raised
// as _com_error.
#pragma once

#include "platform/ado/ado.h"

// Keeps a recordset's position (AbsolutePosition, or adPosBOF / adPosEOF / adPosUnknown) to put it
// back after a walk.
class CRsPosition {
 public:
  explicit CRsPosition(_RecordsetPtr& recordset);
  void Restore();
  LONG Kept() const { return position_; }

 private:
  _RecordsetPtr& recordset_;
  LONG position_ = adPosUnknown;
};

namespace Tools::RS {

// What a walk calls for every element: function(context, element, argument).
struct CRsFunctor {
  void (*function)(void* context, IDispatch* element, void* argument) = nullptr;
  void* context = nullptr;
  void* argument = nullptr;
  void operator()(IDispatch* element) const {
    if (function) function(context, element, argument);
  }
};

// Base of the row iterators: the recordset (reference held) and a position counter.
class CRsIterator {
 public:
  CRsIterator(_Recordset* recordset, LONG counter) : recordset_(recordset), counter_(counter) {}
  virtual ~CRsIterator() = default;
  virtual void Advance();             // MoveNext unless at EOF; the counter goes up with it
  virtual FieldsPtr Current() const;  // the current row's Fields, none at EOF
  LONG Counter() const { return counter_; }
  _Recordset* Recordset() const { return recordset_; }

 protected:
  _RecordsetPtr recordset_;
  LONG counter_;
};

// Forward iterator over the rows of a recordset; its element is the current row's Fields.
class CRsFieldsForwardInputIterator : public CRsIterator {
 public:
  using CRsIterator::CRsIterator;
  CRsFieldsForwardInputIterator& operator++() {
    Advance();
    return *this;
  }
  FieldsPtr operator*() const { return Current(); }
  bool operator==(const CRsFieldsForwardInputIterator& other) const { return counter_ == other.counter_; }
  bool operator!=(const CRsFieldsForwardInputIterator& other) const { return !(*this == other); }
  bool AtEnd() const;
};

// Row range: begin (counter 0; moveFirst moves a recordset with rows to its first row) and end
// (counter RecordCount).
CRsFieldsForwardInputIterator RowsBegin(_Recordset* recordset, bool moveFirst = true);
CRsFieldsForwardInputIterator RowsEnd(_Recordset* recordset);
// Calls the functor with the Fields of every row from begin to end (or to EOF).
void WalkRows(CRsFieldsForwardInputIterator begin, const CRsFieldsForwardInputIterator& end, const CRsFunctor& functor);

// (collection, index) over an ADO collection such as Fields; the element is Item(index).
class CRsCollectionIterator {
 public:
  CRsCollectionIterator(Fields* collection, LONG index) : collection_(collection), index_(index) {}
  FieldPtr operator*() const { return collection_->GetItem(index_); }
  CRsCollectionIterator& operator++() {
    ++index_;
    return *this;
  }
  bool operator==(const CRsCollectionIterator& other) const { return index_ == other.index_; }
  bool operator!=(const CRsCollectionIterator& other) const { return !(*this == other); }
  LONG Index() const { return index_; }
  Fields* Collection() const { return collection_; }

 private:
  FieldsPtr collection_;
  LONG index_;
};

class CRsCollectionRange {
 public:
  explicit CRsCollectionRange(Fields* collection) : collection_(collection) {}
  CRsCollectionIterator Begin() const { return CRsCollectionIterator(collection_, 0); }
  CRsCollectionIterator End() const { return CRsCollectionIterator(collection_, collection_->GetCount()); }

 private:
  FieldsPtr collection_;
};

// Calls the functor with every Field from begin while the index is below the collection's Count,
// read again after each step.
void WalkFields(CRsCollectionIterator begin, const CRsFunctor& functor);

}  // namespace Tools::RS
