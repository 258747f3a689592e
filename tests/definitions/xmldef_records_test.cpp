// The record types the definition tables are made of: the children scan of an XmlDef vector, the path
// default of a column and the position look-up.
#include <gtest/gtest.h>

#include "definitions/xmldef.h"

namespace {

XmlDef Node(int32_t level) { return XmlDef({.level = level, .element = L"tns:X"}); }

TEST(XmlDefRecords, ChildrenAreTheNextLevelUpToTheFirstNodeNotDeeper) {
  const std::vector<XmlDef> tree{Node(1), Node(2), Node(3), Node(3), Node(2), Node(3)};
  EXPECT_EQ(XmlDefChildren(tree, 0), (std::vector<size_t>{1, 4}));
  EXPECT_EQ(XmlDefChildren(tree, 1), (std::vector<size_t>{2, 3}));
  EXPECT_EQ(XmlDefChildren(tree, 4), (std::vector<size_t>{5}));
  EXPECT_TRUE(XmlDefChildren(tree, 2).empty());
  EXPECT_TRUE(XmlDefChildren(tree, 6).empty());  // past the end

  // A single grid record (the root of a financial part) has no children.
  const std::vector<XmlDef> single{XmlDef({.level = 1,
                                           .element = L"tns:Bilans",
                                           .page = 26237,
                                           .control = 26001,
                                           .source = ESF_SRC_AMOUNTS,
                                           .required = true})};
  EXPECT_TRUE(XmlDefChildren(single, 0).empty());
}

TEST(XmlDefRecords, ColumnPathDefaultsToItsElement) {
  // What a column leaves out is none: its element for its path, no source column, optional, in the XML.
  const XmlDefKolumna bare({.type = ESF_COL_TAG, .caption = L"Tag", .element = L"Tag"});
  EXPECT_EQ(bare.m_strPath, L"Tag");
  EXPECT_EQ(bare.m_strSourceColumn, L"");
  EXPECT_FALSE(bare.m_bRequired);
  EXPECT_TRUE(bare.m_bInXml);
  const XmlDefKolumna given({.type = ESF_COL_AMOUNT,
                             .caption = L"A",
                             .element = L"dtsf:KwotaA",
                             .path = L"dtsf:KwotyPozycji.dtsf:KwotaA",
                             .sourceColumn = L"W2",
                             .required = true,
                             .inXml = false});
  EXPECT_EQ(given.m_nType, ESF_COL_AMOUNT);
  EXPECT_EQ(given.m_strCaption, L"A");
  EXPECT_EQ(given.m_strElement, L"dtsf:KwotaA");
  EXPECT_EQ(given.m_strPath, L"dtsf:KwotyPozycji.dtsf:KwotaA");
  EXPECT_EQ(given.m_strSourceColumn, L"W2");
  EXPECT_TRUE(given.m_bRequired);
  EXPECT_FALSE(given.m_bInXml);
}

TEST(XmlDefRecords, TemplatesAreFoundLikeAnyPosition) {
  const std::vector<XmlDefPozycja> tree{
      {0, 1, L"Root", L"Root", true, 255, false, false, true, {1, 1001}},
      {1, 6, L"Rok bieżący", L"dtsf:RB", true, 4, false, false, true, {}},
      {1001, 1, L"Pozycja użytkownika", L"dtsf:PozycjaUszczegolawiajaca", false, 255, true, true, true, {1000}},
  };
  ASSERT_NE(FindPozycja(tree, 1001), nullptr);
  EXPECT_TRUE(FindPozycja(tree, 1001)->m_bUserPosition);
  EXPECT_EQ(FindPozycja(tree, 1000), nullptr);  // named, but missing: skipped by walkers
  // Editable columns 4: only the column at index 2 (the value column), edited as an amount.
  const XmlDefPozycja* rb = FindPozycja(tree, 1);
  EXPECT_EQ(rb->m_nEditableColumns, 1u << 2);
  EXPECT_EQ(rb->m_nValueCellKind, 6);
}

}  // namespace
