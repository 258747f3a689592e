// The connector's listing of a signed file's signatures, as the tests read it.
#pragma once

#include <string>
#include <vector>

#include "tests/connector/connector_fixture.h"

namespace connector_test {

// Flattens the signature objects a connector returns into plain structs that tests can compare
// field by field. Listing starts from a file path and ListingOf from bytes wrapped by Bytes; both
// hand the resulting array to Rows, which queries each element's interfaces, copies their values
// out and destroys the array. A failed call is recorded as a test failure and the helper carries
// on.
struct Listed {
  std::string id, name;
  bool trusted;
  // An empty problem does not imply trusted: a signature that holds, by a signer no set authority
  // vouches for, has neither.
  std::string problem, distrust;
  DATE time;
  std::string counterSigns;  // the signature a counter-signature counter-signs
  bool checked;
  std::string lapse, validTo;  // its certificate ended after the signing time it states
};

// The rows of a listing's array, which it frees.
inline std::vector<Listed> Rows(SAFEARRAY* array) {
  std::vector<Listed> out;
  // The upper bound is inclusive, so -1 makes a null array give no rows, while a single signature
  // gives 0 and one pass.
  LONG upper = -1;
  if (array) {
    EXPECT_EQ(S_OK, SafeArrayGetUBound(array, 1, &upper));
  }
  for (LONG i = 0; i <= upper; ++i) {
    CComPtr<IUnknown> item;
    EXPECT_EQ(S_OK, SafeArrayGetElement(array, &i, &item));
    CComQIPtr<IEsfSignatureInfo> info(item);
    CComQIPtr<IEsfSignatureTrust> trust(item);
    CComQIPtr<IEsfSignatureProblem> rules(item);
    CComQIPtr<IEsfSignatureDistrust> doubt(item);
    CComQIPtr<IEsfSignatureStanding> standing(item);
    CComQIPtr<IEsfSignatureLapse> ended(item);
    // An element lacking one of the six interfaces gives no row, so the result can be shorter than
    // the array.
    if (!info || !trust || !rules || !doubt || !standing || !ended) continue;
    CComBSTR id, name, problem, distrust, counterSigns, lapse, validTo;
    VARIANT_BOOL trusted = VARIANT_FALSE, checked = VARIANT_FALSE;
    DATE time = 0;
    EXPECT_EQ(S_OK, info->get_SignatureId(&id));
    EXPECT_EQ(S_OK, info->get_SimpleName(&name));
    EXPECT_EQ(S_OK, info->get_SigningTime(&time));
    EXPECT_EQ(S_OK, trust->get_Trusted(&trusted));
    EXPECT_EQ(S_OK, rules->get_Problem(&problem));
    EXPECT_EQ(S_OK, doubt->get_Distrust(&distrust));
    EXPECT_EQ(S_OK, standing->get_CounterSigns(&counterSigns));
    EXPECT_EQ(S_OK, standing->get_Checked(&checked));
    EXPECT_EQ(S_OK, ended->get_Lapse(&lapse));
    EXPECT_EQ(S_OK, ended->get_ValidTo(&validTo));
    // The values follow the field order of Listed, and a null BSTR becomes an empty string.
    out.push_back({_com_util::ToUtf8(id.m_str ? id.m_str : L""), _com_util::ToUtf8(name.m_str ? name.m_str : L""),
                   trusted == VARIANT_TRUE, _com_util::ToUtf8(problem.m_str ? problem.m_str : L""),
                   _com_util::ToUtf8(distrust.m_str ? distrust.m_str : L""), time,
                   _com_util::ToUtf8(counterSigns.m_str ? counterSigns.m_str : L""), checked == VARIANT_TRUE,
                   _com_util::ToUtf8(lapse.m_str ? lapse.m_str : L""),
                   _com_util::ToUtf8(validTo.m_str ? validTo.m_str : L"")});
  }
  if (array) SafeArrayDestroy(array);
  return out;
}

inline std::vector<Listed> Listing(IEsfConnector* c, const std::string& path) {
  // Stays null if the call fails without setting it, and Rows then returns an empty list.
  SAFEARRAY* array = nullptr;
  EXPECT_EQ(c->SignatureInfo(CComBSTR(path.c_str()), &array), S_OK);
  return Rows(array);
}

inline _variant_t Bytes(const std::string& text) {
  _variant_t v;
  EXPECT_EQ(MakeByteArrayVariant(text.data(), text.size(), &v), S_OK);
  return v;
}

// The listing of bytes held in memory, as taking in a signed file reads it.
inline std::vector<Listed> ListingOf(IEsfSignedData* data, const std::string& bytes) {
  SAFEARRAY* array = nullptr;
  EXPECT_EQ(data->SignatureInfoOfData(Bytes(bytes), &array), S_OK);
  return Rows(array);
}

}  // namespace connector_test
