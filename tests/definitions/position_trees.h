// Checks shared by the position-tree tests of every kind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/xmldef.h"

namespace deftest {

// The tables against what a rule derives from the schema, record for record and field for field.
inline std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t wc : w) {
    // Encodes by hand as UTF-8, the lead byte marking the length: U+017C gives 0xC0 | 5 and 0x80 |
    // 0x3C, the bytes C5 BC.
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Sixteen bits split 4-6-6, so U+2013 becomes E2 80 93.
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

// Records are paired by index, not looked up by id, so the same records in another order fail.
inline void ExpectSameTree(const std::vector<XmlDefPozycja>& actual, const std::vector<XmlDefPozycja>& expected) {
  // A size mismatch ends this function here, which keeps expected[i] below in range; the calling
  // test itself runs on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const XmlDefPozycja& a = actual[i];
    const XmlDefPozycja& e = expected[i];
    SCOPED_TRACE(testing::Message() << "record " << i << " id " << e.m_nId << " " << Narrow(e.m_strElement));
    EXPECT_EQ(a.m_nId, e.m_nId);
    EXPECT_EQ(a.m_strElement, e.m_strElement);
    // Compared as a bool so that a failure prints both labels through Narrow as readable text.
    EXPECT_TRUE(a.m_strLabel == e.m_strLabel) << Narrow(a.m_strLabel) << " vs " << Narrow(e.m_strLabel);
    EXPECT_EQ(a.m_children, e.m_children);
    EXPECT_EQ(a.m_bMandatory, e.m_bMandatory);
    EXPECT_EQ(a.m_nValueCellKind, e.m_nValueCellKind);
    EXPECT_EQ(a.m_nEditableColumns, e.m_nEditableColumns);
    EXPECT_EQ(a.m_bUserPosition, e.m_bUserPosition);
    EXPECT_EQ(a.m_bNestedValues, e.m_bNestedValues);
    EXPECT_EQ(a.m_bHasValues, e.m_bHasValues);
  }
}

}  // namespace deftest
