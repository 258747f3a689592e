/*
 * Walks the rows and fields of an ADO recordset for a functor and puts the recordset's position
 * back afterwards. Row iterators over one recordset share its cursor while each counts for itself,
 * so advancing one moves the row under the others. To keep the current row, make a CRsPosition
 * before RowsBegin and call Restore after WalkRows.
 */
#include "framework/objects/rs_tools.h"

CRsPosition::CRsPosition(_RecordsetPtr& recordset) : recordset_(recordset) {
  if (recordset_) position_ = recordset_->GetAbsolutePosition();
}

void CRsPosition::Restore() {
  if (!recordset_) return;
  switch (position_) {
    case adPosEOF:
      // An empty recordset is at BOF and EOF at once, and MoveLast would raise there.
      if (recordset_->GetadoEOF() && recordset_->GetBOF()) return;
      recordset_->MoveLast();
      recordset_->MoveNext();
      return;
    case adPosBOF:
      if (recordset_->GetadoEOF() && recordset_->GetBOF()) return;
      recordset_->MoveFirst();
      recordset_->MovePrevious();
      return;
    case adPosUnknown:
      return;
    default:
      recordset_->PutAbsolutePosition(position_);
      return;
  }
}

namespace Tools::RS {

void CRsIterator::Advance() {
  if (!recordset_->GetadoEOF()) {
    recordset_->MoveNext();
    ++counter_;
  }
}

FieldsPtr CRsIterator::Current() const {
  if (recordset_->GetadoEOF()) return FieldsPtr();
  return recordset_->GetFields();
}

bool CRsFieldsForwardInputIterator::AtEnd() const { return recordset_->GetadoEOF() != VARIANT_FALSE; }

CRsFieldsForwardInputIterator RowsBegin(_Recordset* recordset, bool moveFirst) {
  if (moveFirst && !(recordset->GetBOF() && recordset->GetadoEOF())) recordset->MoveFirst();
  return CRsFieldsForwardInputIterator(recordset, 0);
}

CRsFieldsForwardInputIterator RowsEnd(_Recordset* recordset) {
  // ADO answers -1 when the cursor cannot count its rows; the walk then ends at EOF instead.
  return CRsFieldsForwardInputIterator(recordset, recordset->GetRecordCount());
}

void WalkRows(CRsFieldsForwardInputIterator begin, const CRsFieldsForwardInputIterator& end,
              const CRsFunctor& functor) {
  while (begin != end) {
    FieldsPtr fields = *begin;
    functor(fields.GetInterfacePtr());
    // Advance leaves the counter alone at EOF, so without these checks a counter short of the end
    // would loop forever.
    if (begin.AtEnd()) break;
    ++begin;
    if (begin.AtEnd()) break;
  }
}

void WalkFields(CRsCollectionIterator begin, const CRsFunctor& functor) {
  Fields* collection = begin.Collection();
  for (LONG i = begin.Index(); i < collection->GetCount(); ++i) {
    FieldPtr field = collection->GetItem(i);
    functor(field.GetInterfacePtr());
  }
}

}  // namespace Tools::RS
