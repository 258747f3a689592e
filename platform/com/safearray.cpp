// SAFEARRAY: arrays of automation values with their bounds.
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/large_block.h"
#include "platform/com/com.h"
#include "platform/com/variant_util.h"

namespace {
// Elements that own nothing: copied as one block, freed without a walk.
bool IsPlain(VARTYPE vt) { return vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH && vt != VT_VARIANT; }
// Bounds of 2 and 3 give 6; one empty dimension makes the whole product 0.
size_t ElementCount(const SAFEARRAY* psa) {
  size_t n = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
  return n;
}

// Every data block starts with a count of the arrays that read it: VariantCopy lets a copy of plain
// elements share the block, and a write through the API first takes a block of its own.
struct alignas(16) DataHeader {
  // Starts at 1 for the array that allocates the block. The alignment pads the header to 16 bytes,
  // so the elements after it keep the alignment of the block itself.
  std::atomic<uint32_t> readers{1};
};
// Zeroed memory reads as null strings, null interfaces and empty variants, so a partly filled
// array can be released. An empty array still gets room for one element: with 8-byte elements that
// is 16 + 8 bytes, and pvData is never null on success.
void* AllocData(size_t n, ULONG size) {
  const size_t bytes = sizeof(DataHeader) + (n ? n : 1) * size;
  void* block = std::calloc(1, bytes);
  if (!block) return nullptr;
  AdviseLargeBlock(block, bytes);
  new (block) DataHeader();
  return static_cast<char*>(block) + sizeof(DataHeader);
}
// Valid only for a pvData pointer, which has a DataHeader directly before it.
DataHeader* HeaderOf(void* data) {
  return reinterpret_cast<DataHeader*>(static_cast<char*>(data) - sizeof(DataHeader));
}
// Drops one reader, and the last one frees the block. The acquire-release order makes the other
// readers' accesses finish before the free. Elements are not released here; callers do that first.
void FreeData(void* data) {
  DataHeader* header = HeaderOf(data);
  if (header->readers.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    header->~DataHeader();
    std::free(header);
  }
}
// A block of the array's own before its elements change.
[[nodiscard]] HRESULT Unshare(SAFEARRAY* psa) {
  // Arrays whose elements own something are never shared, because SafeArrayShare copies them, so
  // they need no check of the count.
  if (!IsPlain(psa->vt) || HeaderOf(psa->pvData)->readers.load(std::memory_order_acquire) == 1) return S_OK;
  const size_t n = ElementCount(psa);
  void* own = AllocData(n, psa->cbElements);
  if (!own) return E_OUTOFMEMORY;
  std::memcpy(own, psa->pvData, n * psa->cbElements);
  // Gives up only this array's share; the other readers keep the old block. Pointers into it taken
  // through this array must be computed again.
  FreeData(psa->pvData);
  psa->pvData = own;
  return S_OK;
}
// Releases from index from to the end, which lets SafeArrayRedim drop just the tail. String and
// interface slots are not set to null, so the caller must discard them next.
void ReleaseElements(SAFEARRAY* psa, size_t from = 0) {
  const size_t n = ElementCount(psa);
  for (size_t i = from; i < n; ++i) {
    char* p = static_cast<char*>(psa->pvData) + i * psa->cbElements;
    switch (psa->vt) {
      case VT_BSTR:
        SysFreeString(*reinterpret_cast<BSTR*>(p));
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (*reinterpret_cast<IUnknown**>(p)) (*reinterpret_cast<IUnknown**>(p))->Release();
        break;
      case VT_VARIANT:
        VariantClear(reinterpret_cast<VARIANT*>(p));
        break;
      default:
        break;
    }
  }
}
}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  const ULONG size = VariantTypeSize(vt);
  if (!size || dims == 0 || !bounds || dims > 64) return nullptr;
  // SAFEARRAY already holds one bound, so three dimensions need two more. The check for zero
  // dimensions above keeps dims - 1 from wrapping.
  const size_t header = sizeof(SAFEARRAY) + sizeof(SAFEARRAYBOUND) * (dims - 1);
  SAFEARRAY* psa = static_cast<SAFEARRAY*>(std::calloc(1, header));
  if (!psa) return nullptr;
  psa->cDims = USHORT(dims);
  psa->cbElements = size;
  psa->vt = vt;
  // Windows keeps the bounds in reverse order; callers here only read them through the API.
  for (UINT i = 0; i < dims; ++i) psa->rgsabound[i] = bounds[i];
  psa->pvData = AllocData(ElementCount(psa), size);
  if (!psa->pvData) {
    std::free(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND b{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  // Must come before FreeData, because the walk reads the elements out of the block.
  if (!IsPlain(psa->vt)) ReleaseElements(psa);
  FreeData(psa->pvData);
  std::free(psa);
  return S_OK;
}

HRESULT SafeArrayShare(SAFEARRAY* psa, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  // A locked array's data may be written through the pointer handed out: it is copied.
  if (!psa || !IsPlain(psa->vt) || psa->cLocks) return SafeArrayCopy(psa, out);
  const size_t header = sizeof(SAFEARRAY) + sizeof(SAFEARRAYBOUND) * (psa->cDims - 1);
  SAFEARRAY* copy = static_cast<SAFEARRAY*>(std::malloc(header));
  if (!copy) return E_OUTOFMEMORY;
  // Copies the bounds and the pvData pointer, so both arrays now read one block while each has its
  // own header.
  std::memcpy(copy, psa, header);
  copy->cLocks = 0;
  // Relaxed order is enough: the source array is itself a reader, so the count cannot reach zero
  // meanwhile. It goes from 1 to 2 here, and the first write through either array splits the block
  // again.
  HeaderOf(psa->pvData)->readers.fetch_add(1, std::memory_order_relaxed);
  *out = copy;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!psa) return S_OK;
  SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  const size_t n = ElementCount(psa);
  if (IsPlain(psa->vt)) {
    std::memcpy(copy->pvData, psa->pvData, n * psa->cbElements);
    *out = copy;
    return S_OK;
  }
  for (size_t i = 0; i < n; ++i) {
    const char* src = static_cast<const char*>(psa->pvData) + i * psa->cbElements;
    char* dst = static_cast<char*>(copy->pvData) + i * psa->cbElements;
    switch (psa->vt) {
      case VT_BSTR: {
        BSTR s = *reinterpret_cast<const BSTR*>(src);
        *reinterpret_cast<BSTR*>(dst) = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        break;
      }
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        IUnknown* u = *reinterpret_cast<IUnknown* const*>(src);
        if (u) u->AddRef();
        *reinterpret_cast<IUnknown**>(dst) = u;
        break;
      }
      case VT_VARIANT: {
        // Slots not reached yet are zeroed, thus empty variants, so the half-filled copy can be
        // destroyed on failure.
        const HRESULT hr = VariantCopy(reinterpret_cast<VARIANT*>(dst), reinterpret_cast<const VARIANT*>(src));
        if (FAILED(hr)) {
          // A copy with an element missing would pass for the whole array.
          SafeArrayDestroy(copy);
          return hr;
        }
        break;
      }
      default:
        std::memcpy(dst, src, psa->cbElements);
    }
  }
  *out = copy;
  return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* bound) {
  if (!psa || !bound || psa->cDims != 1) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  // Comes before realloc, which could move or free a block that other arrays still read.
  HRESULT hr = Unshare(psa);
  if (FAILED(hr)) return hr;
  const size_t old = psa->rgsabound[0].cElements, n = bound->cElements;
  // Keeps the byte count passed to realloc, header included, from wrapping around size_t.
  if (n > old && n > (SIZE_MAX - sizeof(DataHeader)) / psa->cbElements) return E_OUTOFMEMORY;
  // The tail is released while it still exists: shrinking from 10 to 4 releases indices 4 to 9,
  // then realloc cuts them off.
  if (n < old && !IsPlain(psa->vt)) ReleaseElements(psa, n);
  void* block = std::realloc(HeaderOf(psa->pvData), sizeof(DataHeader) + (n ? n : 1) * psa->cbElements);
  if (!block) {
    // A failed realloc leaves the old block intact, so the array stays valid at its old size.
    if (n > old) return E_OUTOFMEMORY;
    block = HeaderOf(psa->pvData);  // fewer elements fit in the block as it is
  }
  // A count of 1 is right because this array is the only reader after Unshare.
  new (block) DataHeader();
  psa->pvData = static_cast<char*>(block) + sizeof(DataHeader);
  // realloc leaves added bytes undefined, and they must read as empty elements. Growing from 3 to
  // 5 elements of 8 bytes clears 16 bytes from offset 24.
  if (n > old) std::memset(static_cast<char*>(psa->pvData) + old * psa->cbElements, 0, (n - old) * psa->cbElements);
  // Takes the new lower bound as well. Elements keep their place in the block, so their indices
  // shift if that bound differs.
  psa->rgsabound[0] = *bound;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
  if (!psa || !data) return E_INVALIDARG;
  // The caller may write through the pointer, so the block must be the array's own first. The lock
  // then keeps the pointer valid, since destroying and resizing are refused and sharing makes a
  // copy.
  const HRESULT hr = Unshare(psa);
  if (FAILED(hr)) return hr;
  ++psa->cLocks;
  *data = psa->pvData;
  return S_OK;
}
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // Each access needs one matching call; a surplus one is refused so the count cannot go below
  // zero.
  if (!psa->cLocks) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  // Dimensions count from 1, so dimension 1 is rgsabound[0].
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  *bound = psa->rgsabound[dim - 1].lLbound;
  return S_OK;
}
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  // The bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty dimension gives
  // one less than its lower bound.
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  *bound = psa->rgsabound[dim - 1].lLbound + LONG(psa->rgsabound[dim - 1].cElements) - 1;
  return S_OK;
}
UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
  if (!psa || !vt) return E_INVALIDARG;
  *vt = psa->vt;
  return S_OK;
}

namespace {
// The first index varies fastest. With bounds of 2 and 3 starting at 0, indices {1, 2} give 1*1 +
// 2*2 = 5, the last of 6 elements. A dimension without elements refuses every index.
[[nodiscard]] HRESULT ElementPointer(SAFEARRAY* psa, LONG* indices, char** out) {
  if (!psa || !indices) return E_INVALIDARG;
  size_t offset = 0, stride = 1;
  for (USHORT i = 0; i < psa->cDims; ++i) {
    const LONG rel = indices[i] - psa->rgsabound[i].lLbound;
    if (rel < 0 || ULONG(rel) >= psa->rgsabound[i].cElements) return DISP_E_BADINDEX;
    offset += size_t(rel) * stride;
    stride *= psa->rgsabound[i].cElements;
  }
  // Every index is inside its bound, so the element lies inside the data block.
  assert(psa->pvData && offset < ElementCount(psa));
  *out = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
  return S_OK;
}
}  // namespace

// What is handed out belongs to the caller: strings are copied, interfaces get a reference and
// variants go through VariantCopy.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* out) {
  char* p = nullptr;
  HRESULT hr = ElementPointer(psa, indices, &p);
  if (FAILED(hr)) return hr;
  if (!out) return E_INVALIDARG;
  switch (psa->vt) {
    case VT_BSTR: {
      BSTR s = *reinterpret_cast<BSTR*>(p);
      *static_cast<BSTR*>(out) = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = *reinterpret_cast<IUnknown**>(p);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(out) = u;
      return S_OK;
    }
    case VT_VARIANT:
      // out may be raw memory, and VariantCopy clears its target first, so it must hold a valid
      // variant.
      VariantInit(static_cast<VARIANT*>(out));
      return VariantCopy(static_cast<VARIANT*>(out), reinterpret_cast<VARIANT*>(p));
    default:
      std::memcpy(out, p, psa->cbElements);
      return S_OK;
  }
}

// For strings and interfaces value is the BSTR or interface pointer itself; for variants and plain
// types it points to the value.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value) {
  char* p = nullptr;
  HRESULT hr = ElementPointer(psa, indices, &p);
  if (FAILED(hr)) return hr;
  switch (psa->vt) {
    case VT_BSTR: {
      BSTR s = static_cast<BSTR>(value);
      // Copied before the old string is freed, so running out of memory leaves the element as it
      // was.
      BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      if (s && !copy) return E_OUTOFMEMORY;
      SysFreeString(*reinterpret_cast<BSTR*>(p));
      *reinterpret_cast<BSTR*>(p) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = static_cast<IUnknown*>(value);
      // Added before the old reference is released, so storing the pointer already in the slot
      // cannot destroy the object.
      if (u) u->AddRef();
      IUnknown*& slot = *reinterpret_cast<IUnknown**>(p);
      if (slot) slot->Release();
      slot = u;
      return S_OK;
    }
    case VT_VARIANT:
      return VariantCopy(reinterpret_cast<VARIANT*>(p), static_cast<VARIANT*>(value));
    default:
      if (!value) return E_INVALIDARG;
      hr = Unshare(psa);
      if (FAILED(hr)) return hr;
      // Unshare may have replaced the block, and p would still point into the one other arrays
      // read.
      hr = ElementPointer(psa, indices, &p);
      if (FAILED(hr)) return hr;
      std::memcpy(p, value, psa->cbElements);
      return S_OK;
  }
}

[[nodiscard]] HRESULT MakeByteArrayVariant(const void* data, size_t size, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  // The element count is a 32-bit ULONG; without this check a size of 0x100000001 would be cut to
  // 1. On failure out stays empty.
  if (size > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
  if (!psa) return E_OUTOFMEMORY;
  // Written without Unshare, as a new block has one reader. With size 0, data may be null.
  if (size) std::memcpy(psa->pvData, data, size);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = psa;
  return S_OK;
}

// Lends a pointer into the array without copying or locking it, so it lasts only while the array
// keeps that block. The block may be shared with other arrays and must not be written through it.
[[nodiscard]] HRESULT ReadByteArrayVariant(const VARIANT* v, const BYTE** data, size_t* size) {
  if (!v || !data || !size) return E_POINTER;
  if (v->vt != (VT_ARRAY | VT_UI1) || !v->parray || v->parray->cDims != 1) return DISP_E_TYPEMISMATCH;
  *data = static_cast<const BYTE*>(v->parray->pvData);
  *size = v->parray->rgsabound[0].cElements;
  return S_OK;
}
