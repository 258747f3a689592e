// Compares a position tree with the one a rule derives, record by record and field by field.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "definitions/xmldef.h"
#include "platform/com/comdef.h"

namespace deftest {

inline void ExpectSameTree(const std::vector<XmlDefPozycja>& actual, const std::vector<XmlDefPozycja>& expected) {
  // Fatal, unlike the field checks: those go on after a mismatch, so one run reports each
  // differing field of each record.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const XmlDefPozycja& a = actual[i];
    const XmlDefPozycja& e = expected[i];
    SCOPED_TRACE(testing::Message() << "record " << i << " id " << e.m_nId << " " << _com_util::ToUtf8(e.m_strElement));
    EXPECT_EQ(a.m_nId, e.m_nId);
    EXPECT_EQ(a.m_strElement, e.m_strElement);
    EXPECT_TRUE(a.m_strLabel == e.m_strLabel)
        << _com_util::ToUtf8(a.m_strLabel) << " vs " << _com_util::ToUtf8(e.m_strLabel);
    EXPECT_EQ(a.m_children, e.m_children);
    EXPECT_EQ(a.m_bMandatory, e.m_bMandatory);
    EXPECT_EQ(a.m_nValueCellKind, e.m_nValueCellKind);
    // Bit i stands for the column at index i, so a mask of 4 opens only the column at index 2.
    EXPECT_EQ(a.m_nEditableColumns, e.m_nEditableColumns);
    EXPECT_EQ(a.m_bUserPosition, e.m_bUserPosition);
    // Decides whether StatementWriter puts a value under the column's m_strPath or directly under
    // its m_strElement.
    EXPECT_EQ(a.m_bNestedValues, e.m_bNestedValues);
    EXPECT_EQ(a.m_bHasValues, e.m_bHasValues);
    // Non-zero makes StatementWriter::Position skip the record.
    EXPECT_EQ(a.m_nAlternativeOf, e.m_nAlternativeOf);
  }
}

}  // namespace deftest
