// MFC's collection classes over the standard containers: CArray, CMap and the typed arrays.
#pragma once

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/mfc/winuser.h"

// Opaque to callers; null means that there is no further element.
typedef void* POSITION;

// A growable array; indexes outside the array raise CInvalidArgException as MFC does.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;

  INT_PTR GetSize() const { return INT_PTR(v_.size()); }
  INT_PTR GetCount() const { return INT_PTR(v_.size()); }
  // -1 when empty, so a loop from 0 up to and including it does not run.
  INT_PTR GetUpperBound() const { return INT_PTR(v_.size()) - 1; }
  bool IsEmpty() const { return v_.empty(); }
  // A negative size empties the array. Added elements are value-initialised: 0 for numbers, null
  // for pointers.
  void SetSize(INT_PTR size, INT_PTR /*growBy*/ = -1) { v_.resize(size_t(size < 0 ? 0 : size)); }
  void RemoveAll() { v_.clear(); }
  void FreeExtra() { v_.shrink_to_fit(); }

  TYPE& GetAt(INT_PTR i) { return v_[Check(i)]; }
  const TYPE& GetAt(INT_PTR i) const { return v_[Check(i)]; }
  void SetAt(INT_PTR i, ARG_TYPE value) { v_[Check(i)] = value; }
  TYPE& ElementAt(INT_PTR i) { return v_[Check(i)]; }
  TYPE& operator[](INT_PTR i) { return v_[Check(i)]; }
  const TYPE& operator[](INT_PTR i) const { return v_[Check(i)]; }
  // The pointer, like references from GetAt, is invalid once the array reallocates, for example in
  // Add or SetAtGrow.
  TYPE* GetData() { return v_.data(); }
  const TYPE* GetData() const { return v_.data(); }

  void SetAtGrow(INT_PTR i, ARG_TYPE value) {
    // Tested while still signed, since -1 as size_t would be a huge size. With 2 elements, setting
    // index 5 grows the array to 6 and leaves 2 to 4 at their default.
    if (i < 0) AfxThrowInvalidArgException();
    if (size_t(i) >= v_.size()) v_.resize(size_t(i) + 1);
    v_[size_t(i)] = value;
  }
  INT_PTR Add(ARG_TYPE value) {
    v_.push_back(value);
    return INT_PTR(v_.size()) - 1;
  }
  INT_PTR Append(const CArray& other) {
    INT_PTR first = GetSize();
    v_.insert(v_.end(), other.v_.begin(), other.v_.end());
    return first;
  }
  void Copy(const CArray& other) { v_ = other.v_; }
  void InsertAt(INT_PTR i, ARG_TYPE value, INT_PTR count = 1) {
    if (i < 0 || count < 0) AfxThrowInvalidArgException();
    // An index past the end pads first: with 2 elements, inserting one at 4 fills 2 and 3 with
    // defaults and gives size 5.
    if (size_t(i) > v_.size()) v_.resize(size_t(i));
    v_.insert(v_.begin() + i, size_t(count), value);
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    // The range must lie wholly inside the array; it is not cut short. With 5 elements, i = 3 and
    // count = 2 pass, count = 3 raises.
    if (i < 0 || count < 0 || size_t(i + count) > v_.size()) AfxThrowInvalidArgException();
    v_.erase(v_.begin() + i, v_.begin() + i + count);
  }

  typename std::vector<TYPE>::iterator begin() { return v_.begin(); }
  typename std::vector<TYPE>::iterator end() { return v_.end(); }
  typename std::vector<TYPE>::const_iterator begin() const { return v_.begin(); }
  typename std::vector<TYPE>::const_iterator end() const { return v_.end(); }

 private:
  size_t Check(INT_PTR i) const {
    if (i < 0 || size_t(i) >= v_.size()) AfxThrowInvalidArgException();
    return size_t(i);
  }
  std::vector<TYPE> v_;
};

// The second argument is what Add, SetAt and InsertAt accept: here plain text, converted to a
// CString when stored.
typedef CArray<CString, const char*> CStringArray;
typedef CArray<void*, void*> CPtrArray;
typedef CArray<DWORD, DWORD> CDWordArray;
typedef CArray<UINT, UINT> CUIntArray;
typedef CArray<WORD, WORD> CWordArray;
typedef CArray<BYTE, BYTE> CByteArray;

// A map with MFC's operations; iteration runs in key order (MFC's order is unspecified).
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 public:
  INT_PTR GetCount() const { return INT_PTR(m_.size()); }
  INT_PTR GetSize() const { return INT_PTR(m_.size()); }
  bool IsEmpty() const { return m_.empty(); }
  // Leaves value untouched when the key is missing.
  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    auto it = m_.find(KEY(key));
    if (it == m_.end()) return FALSE;
    value = it->second;
    return TRUE;
  }
  // Adds a default value for a missing key; use Lookup to ask without changing the map.
  VALUE& operator[](ARG_KEY key) { return m_[KEY(key)]; }
  void SetAt(ARG_KEY key, ARG_VALUE value) { m_[KEY(key)] = value; }
  BOOL RemoveKey(ARG_KEY key) { return m_.erase(KEY(key)) ? TRUE : FALSE; }
  void RemoveAll() { m_.clear(); }
  POSITION GetStartPosition() const { return m_.empty() ? nullptr : Encode(0); }
  // pos must not be null. It holds an ordinal, not an iterator, so the map must not change during
  // a walk: with keys 1, 2, 3, removing 1 after reading it puts 3 at index 1, and 2 is passed
  // over. Each step counts from the beginning, so a full walk takes quadratic time.
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    size_t i = Decode(pos);
    auto it = m_.begin();
    std::advance(it, i);
    key = it->first;
    value = it->second;
    pos = (i + 1 < m_.size()) ? Encode(i + 1) : nullptr;
  }

 private:
  // Shifted by one so that index 0 does not look like the null that ends a walk.
  static POSITION Encode(size_t i) { return reinterpret_cast<POSITION>(i + 1); }
  static size_t Decode(POSITION p) { return reinterpret_cast<size_t>(p) - 1; }
  std::map<KEY, VALUE> m_;
};
