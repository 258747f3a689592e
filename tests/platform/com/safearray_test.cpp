/*
 * Checks the SAFEARRAY functions and the byte-array variant helpers: creation, bounds, element
 * access, copying, locking and resizing. Elements are stored and returned as copies, so a test
 * frees its own string after putting it in and also frees what it reads out. Copies of a byte
 * array may share storage until one side is written, and a lock makes destroying or resizing fail.
 * Arrays held by a _variant_t go with it, while those created directly are destroyed by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/comdef.h"

TEST(SafeArray, ByteArrayVariantRoundTrip) {
  const unsigned char bytes[] = {1, 2, 3, 250};
  _variant_t v;
  ASSERT_EQ(MakeByteArrayVariant(bytes, sizeof bytes, &v), S_OK);
  EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
  _variant_t copy;
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  // Points into the array held by the variant, so it is not freed here and must not outlive that
  // variant.
  const BYTE* data;
  size_t size;
  ASSERT_EQ(ReadByteArrayVariant(&copy, &data, &size), S_OK);
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(data[3], 250);
  // Four elements from lower bound 0 have indices 0 to 3, so 4 is the first one outside.
  LONG idx = 4;
  BYTE b;
  EXPECT_EQ(SafeArrayGetElement(v.parray, &idx, &b), DISP_E_BADINDEX);
  _variant_t text(L"x");
  EXPECT_EQ(ReadByteArrayVariant(&text, &data, &size), DISP_E_TYPEMISMATCH);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  LONG i = 1;
  BSTR s = SysAllocString(L"x");
  ASSERT_EQ(SafeArrayPutElement(psa, &i, s), S_OK);
  // The array holds its own copy of the text, so the caller's string is still the caller's to
  // free.
  SysFreeString(s);
  void* data;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  // The refusal must leave the array whole, since it is unlocked and destroyed properly right
  // after.
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(psa);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

namespace {
// An object that counts its references.
class Counted : public IUnknown {
 public:
  // No interface is ever granted, so the array code has to work with the pointer as given, through
  // AddRef and Release alone.
  [[nodiscard]] HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Does not delete at zero, because the test keeps the object on the stack.
  ULONG Release() override { return --refs; }
  // Starts at 1 for the test's own reference; anything above that is held by an array or a reader.
  ULONG refs = 1;
};
}  // namespace

// Every element type: its size, its bounds over two dimensions, an element put and read back, and a copy
// that owns its elements (texts allocated anew, objects referenced once more, nested variants copied).
TEST(SafeArray, ElementTypesTable) {
  // A size of 0 marks a type that cannot be an element: creating the array must then return null.
  struct Case {
    VARTYPE vt;
    ULONG size;
  } cases[] = {{VT_I1, 1},
               {VT_UI1, 1},
               {VT_I2, 2},
               {VT_UI2, 2},
               {VT_BOOL, 2},
               {VT_I4, 4},
               {VT_UI4, 4},
               {VT_INT, 4},
               {VT_UINT, 4},
               {VT_R4, 4},
               {VT_ERROR, 4},
               {VT_I8, 8},
               {VT_UI8, 8},
               {VT_R8, 8},
               {VT_CY, 8},
               {VT_DATE, 8},
               {VT_BSTR, sizeof(BSTR)},
               {VT_UNKNOWN, sizeof(IUnknown*)},
               {VT_DISPATCH, sizeof(IDispatch*)},
               {VT_VARIANT, sizeof(VARIANT)},
               {VT_EMPTY, 0},
               {VT_NULL, 0},
               {VT_DECIMAL, 0}};
  // Shared by all rounds, so a reference leaked for one type would also upset the counts of the
  // next.
  Counted object;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vt);
    // Each pair is element count, then lower bound: the first dimension runs from -1 to 1 and the
    // second from 5 to 6, six elements in all.
    SAFEARRAYBOUND bounds[] = {{3, -1}, {2, 5}};
    SAFEARRAY* psa = SafeArrayCreate(c.vt, 2, bounds);
    if (!c.size) {
      EXPECT_EQ(psa, nullptr);
      continue;
    }
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(psa->cbElements, c.size);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
    LONG lower = 0, upper = 0;
    // Dimensions are numbered from 1, so 2 is the {2, 5} pair: lower 5, upper 5 + 2 - 1 = 6.
    // Asking for dimension 3 is an error.
    EXPECT_EQ(SafeArrayGetLBound(psa, 2, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &upper), S_OK);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 6);
    EXPECT_EQ(SafeArrayGetUBound(psa, 3, &upper), DISP_E_BADINDEX);

    // The last element, so that a copy that stops short of the whole block shows.
    LONG last[] = {1, 6};
    // Just the first index is out of range (2 against an upper bound of 1), so indices have to be
    // checked per dimension.
    LONG outside[] = {2, 6};
    _variant_t nested(L"zagnieżdżony");
    BSTR text = SysAllocString(L"tekst");
    // Types narrower than eight bytes use the first c.size of these. The values differ, so a wrong
    // width or order shows; the content is treated as raw bits, also for VT_BOOL and the floating
    // types.
    unsigned char bytes[8] = {0x81, 2, 3, 4, 5, 6, 7, 0x88};
    // Strings and interface pointers are passed as the pointer itself, other types as the address
    // of the value. Passing the address of a BSTR variable would store the wrong thing.
    void* value = c.vt == VT_BSTR                             ? static_cast<void*>(text)
                  : c.vt == VT_UNKNOWN || c.vt == VT_DISPATCH ? static_cast<void*>(&object)
                  : c.vt == VT_VARIANT                        ? static_cast<void*>(static_cast<VARIANT*>(&nested))
                                                              : static_cast<void*>(bytes);
    ASSERT_EQ(SafeArrayPutElement(psa, last, value), S_OK);
    EXPECT_EQ(SafeArrayPutElement(psa, outside, value), DISP_E_BADINDEX);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    ASSERT_NE(copy, nullptr);
    // Separate blocks are expected here even for byte elements, unlike copies made through
    // variants.
    EXPECT_NE(copy->pvData, psa->pvData);
    const size_t offset = (2 + 1 * 3) * size_t(c.size);  // column-major: (1 - -1) + (6 - 5) * 3
    const char* original = static_cast<const char*>(psa->pvData) + offset;
    const char* copied = static_cast<const char*>(copy->pvData) + offset;
    switch (c.vt) {
      case VT_BSTR:
        EXPECT_NE(*reinterpret_cast<const BSTR*>(copied), *reinterpret_cast<const BSTR*>(original));
        EXPECT_STREQ(*reinterpret_cast<const BSTR*>(copied), L"tekst");
        break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        EXPECT_EQ(*reinterpret_cast<IUnknown* const*>(copied), &object);
        // One reference from the test, one from the original array and one from its copy.
        EXPECT_EQ(object.refs, 3u);
        break;
      case VT_VARIANT: {
        const VARIANT* v = reinterpret_cast<const VARIANT*>(copied);
        ASSERT_EQ(v->vt, VT_BSTR);
        EXPECT_NE(v->bstrVal, reinterpret_cast<const VARIANT*>(original)->bstrVal);
        EXPECT_STREQ(v->bstrVal, L"zagnieżdżony");
        break;
      }
      default:
        EXPECT_EQ(std::memcmp(copied, bytes, c.size), 0);
        // Covers all six elements, including the five that were never set.
        EXPECT_EQ(std::memcmp(copy->pvData, psa->pvData, 6 * size_t(c.size)), 0);
    }
    // Read back through the copy: the caller owns what it gets.
    union {
      unsigned char raw[8];
      BSTR text;
      IUnknown* object;
      VARIANT variant;
    } got{};
    // For an object this adds a fourth reference, which the Release below gives back.
    ASSERT_EQ(SafeArrayGetElement(copy, last, &got), S_OK);
    if (c.vt == VT_BSTR) {
      EXPECT_STREQ(got.text, L"tekst");
      SysFreeString(got.text);
    } else if (c.vt == VT_UNKNOWN || c.vt == VT_DISPATCH) {
      EXPECT_EQ(got.object, &object);
      got.object->Release();
    } else if (c.vt == VT_VARIANT) {
      EXPECT_STREQ(got.variant.bstrVal, L"zagnieżdżony");
      VariantClear(&got.variant);
    } else {
      EXPECT_EQ(std::memcmp(got.raw, bytes, c.size), 0);
    }
    SysFreeString(text);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    // Destroying both arrays must drop exactly the references they took, back to the initial 1.
    EXPECT_EQ(object.refs, 1u);
  }
}

TEST(SafeArray, CopyOfNothingAndOfAnEmptyArray) {
  // A junk start value proves that copying a null array writes null to the output.
  SAFEARRAY* copy = reinterpret_cast<SAFEARRAY*>(1);
  EXPECT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(SafeArrayCopy(nullptr, nullptr), E_INVALIDARG);
  SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
  ASSERT_EQ(SafeArrayCopy(empty, &copy), S_OK);
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(copy, 1, &upper), S_OK);
  // With no elements the upper bound is one below the lower: 0 + 0 - 1 = -1.
  EXPECT_EQ(upper, -1);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

// A copied byte array shares its bytes until one side is written through the API; the other side keeps
// what it had, whichever is freed first.
TEST(SafeArray, VariantCopySharesBytesUntilWritten) {
  const unsigned char bytes[] = {1, 2, 3};
  // The two ways to write: through the pointer from SafeArrayAccessData, or through
  // SafeArrayPutElement.
  for (const bool throughAccess : {true, false}) {
    SCOPED_TRACE(throughAccess);
    _variant_t original;
    ASSERT_EQ(MakeByteArrayVariant(bytes, sizeof bytes, &original), S_OK);
    // The third variant is never written; it is the witness that the change stays in copy.
    _variant_t copy(original), third(original);
    EXPECT_EQ(copy.parray->pvData, original.parray->pvData);
    LONG at = 1;
    BYTE changed = 9;
    if (throughAccess) {
      void* data = nullptr;
      // The sharing has to end by the time this returns, since the write below goes through a bare
      // pointer that the API cannot see.
      ASSERT_EQ(SafeArrayAccessData(copy.parray, &data), S_OK);
      static_cast<BYTE*>(data)[1] = changed;
      // A locked array is copied, not shared: its bytes may be written through the pointer handed out.
      _variant_t ofLocked(copy);
      EXPECT_NE(ofLocked.parray->pvData, copy.parray->pvData);
      SafeArrayUnaccessData(copy.parray);
    } else {
      ASSERT_EQ(SafeArrayPutElement(copy.parray, &at, &changed), S_OK);
    }
    BYTE got = 0;
    ASSERT_EQ(SafeArrayGetElement(copy.parray, &at, &got), S_OK);
    EXPECT_EQ(got, changed);
    // Frees one sharer first, so the read through third also shows that the bytes outlive it.
    original.Clear();
    ASSERT_EQ(SafeArrayGetElement(third.parray, &at, &got), S_OK);
    EXPECT_EQ(got, 2);
  }
}

// A vector cut keeps its first elements and lets the rest go (texts freed); one grown gets empty elements;
// an array shared with a copy is cut alone; a locked array or one of two dimensions is refused.
TEST(SafeArray, RedimCutsAndGrowsAVector) {
  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  _variant_t v, shared;
  ASSERT_EQ(MakeByteArrayVariant(bytes, sizeof bytes, &v), S_OK);
  shared = v;
  // Count first, then lower bound: {2, 0} keeps indices 0 and 1.
  SAFEARRAYBOUND two{2, 0}, four{4, 0};
  ASSERT_EQ(SafeArrayRedim(v.parray, &two), S_OK);
  const BYTE* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(ReadByteArrayVariant(&v, &data, &size), S_OK);
  EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{1, 2}));
  ASSERT_EQ(ReadByteArrayVariant(&shared, &data, &size), S_OK);
  EXPECT_EQ(size, 5u);
  // Growing back from 2 to 4 must give zeros at indices 2 and 3, not the old values 3 and 4. The
  // data pointer is fetched again after each resize because the block may have moved.
  ASSERT_EQ(SafeArrayRedim(v.parray, &four), S_OK);
  ASSERT_EQ(ReadByteArrayVariant(&v, &data, &size), S_OK);
  EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{1, 2, 0, 0}));

  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    BSTR s = SysAllocString(L"tekst");
    ASSERT_EQ(SafeArrayPutElement(texts, &i, s), S_OK);
    SysFreeString(s);
  }
  SAFEARRAYBOUND one{1, 0};
  // Drops the texts at indices 1 and 2. Index 1 then returns on growing and must read as null; a
  // leftover pointer there would refer to a freed string.
  ASSERT_EQ(SafeArrayRedim(texts, &one), S_OK);
  ASSERT_EQ(SafeArrayRedim(texts, &two), S_OK);
  LONG at = 1;
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts, &at, &got), S_OK);
  EXPECT_EQ(got, nullptr);
  void* locked = nullptr;
  ASSERT_EQ(SafeArrayAccessData(texts, &locked), S_OK);
  // Resizing now could move or free the memory that locked points to.
  EXPECT_EQ(SafeArrayRedim(texts, &one), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(texts);
  SafeArrayDestroy(texts);

  SAFEARRAYBOUND square[] = {{2, 0}, {2, 0}};
  SAFEARRAY* matrix = SafeArrayCreate(VT_I4, 2, square);
  EXPECT_EQ(SafeArrayRedim(matrix, &one), E_INVALIDARG);
  SafeArrayDestroy(matrix);
}
