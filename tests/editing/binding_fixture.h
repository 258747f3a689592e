// The binding engine's world: the statement tests' host database with a few dictionary rows, a fake
// element dialog, and element XML as the module stores it, made from the definition tables.
#pragma once

#include <set>

#include "editing/xml_dialog_adapter.h"
#include "tests/definitions/statement_writer.h"
#include "tests/editing/fake_element_dlg.h"
#include "tests/statement/header_fixture.h"
#include "tests/statement/statement_xml_fixture.h"

namespace edit_test {

// Condition controls of a fully populated statement, as the definition tests tick them, except the
// threats check box 7048: the writer states "no threats" in the element that 7048 negates, so a
// description of threats beside it would contradict it.
inline const std::set<int32_t> kTickedAll{7010, 7029, 7018, 16620, 7014};

// The statement definition that offers the element type, or null.
inline const XmlDefSprawozdanie* DefinitionOf(int32_t typeIndex) {
  for (const XmlDefSprawozdanie& def : XmlDefSprawozdania())
    for (const XmlDefCzesc& part : def.m_parts)
      for (int32_t t : part.m_allowedTypes)
        if (t == typeIndex) return &def;
  return nullptr;
}

// Element types with definition tables that some statement definition offers.
inline std::vector<int32_t> OfferedTypes() {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < int32_t(XmlDefTypyElementow().size()); ++i)
    if (!GetElementType(i)->Root().empty() && DefinitionOf(i)) out.push_back(i);
  return out;
}

class BindingTest : public stmt_test::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    esf::host::ExecuteSql(Plain(), L"INSERT INTO sl_Wojewodztwo (woj_Nazwa) VALUES ('mazowieckie'), ('Tekst')");
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO sl_KrajPochodzenia (krp_Kod, krp_Nazwa) VALUES ('PL', 'Polska'), "
                          L"('DE', 'Niemcy')");
    esf::host::ExecuteSql(Plain(),
                          L"INSERT INTO sl_KodPKD (pkd_Kod, pkd_Opis) VALUES ('6201Z', 'Programowanie'), "
                          L"('0111Z', 'Uprawa zbóż')");
  }

  // A statement written from the tables with the type in its part (every record, position and user row)
  // and the other mandatory parts, imported as the module imports a filing: the header row and the
  // element rows with their stored XML.
  void ImportStatement(int32_t typeIndex, _RecordsetPtr& header, _RecordsetPtr& elements) {
    const XmlDefSprawozdanie* def = DefinitionOf(typeIndex);
    ASSERT_NE(def, nullptr);
    const int32_t part = GetElementType(typeIndex)->m_nPart;
    deftest::StatementWriter w(*def, false, kTickedAll);
    for (const XmlDefCzesc& p : def->m_parts) {
      const int32_t chosen = p.m_nPart == part ? typeIndex : p.m_bMandatory ? p.m_allowedTypes.front() : -1;
      if (chosen >= 0) w.Part(GetElementType(chosen)->Root());
    }
    esfxmltest::TempFile file("statement.xml", _com_util::ToUtf8(w.Xml()));
    header = esfxmltest::NewHeader();
    elements = esfxmltest::NewElements();
    StatementXml::ImportHooks hooks;
    hooks.confirmInvalid = [](const std::string& why) {
      ADD_FAILURE() << why;
      return true;
    };
    std::string why;
    ASSERT_EQ(S_OK, StatementXml::ImportujPlik(file.path(), header, elements, hooks, &why)) << why;
  }

  // Moves the element rows onto the row of the part.
  static bool FindPart(_Recordset* elements, int32_t part) {
    for (elements->MoveFirst(); !elements->GetadoEOF(); elements->MoveNext())
      if (long(elements->GetCollect(L"sfe_Rodzaj")) == part) return true;
    return false;
  }

  // The stored XML of the element type, from an imported own filing.
  std::wstring StoredElement(int32_t typeIndex) {
    _RecordsetPtr header, elements;
    ImportStatement(typeIndex, header, elements);
    if (!elements || !FindPart(elements, GetElementType(typeIndex)->m_nPart)) return std::wstring();
    return esfxmltest::StoredText(elements);
  }

  // The saved element in its part of a statement written from the tables: the statement builds and the
  // schemas accept it.
  void ExpectValidInStatement(int32_t typeIndex, const std::wstring& saved) {
    _RecordsetPtr header, elements;
    ImportStatement(typeIndex, header, elements);
    ASSERT_TRUE(FindPart(elements, GetElementType(typeIndex)->m_nPart));
    ASSERT_EQ(S_OK, WriteStoredXml(elements, kStoredXmlColumn, saved));
    elements->Update();
    std::wstring statement;
    std::string why;
    ASSERT_EQ(S_OK, StatementXml::BuildXml(nullptr, header, elements, statement, &why)) << why;
    EXPECT_EQ(S_OK, StatementXml::ValidateXml(*DefinitionOf(typeIndex), statement, why)) << why;
  }

  // Loads every page of the type into the dialog, as a user who opens each tab.
  static void ShowAllPages(const XmlDefTypElementu* type, FakeElementDlg& dlg, CEsfXmlDialogAdapter& adapter) {
    for (int32_t page : GetDefPages(type)) {
      dlg.Show(page);
      EXPECT_TRUE(adapter.LoadPage(page)) << "page " << page;
    }
  }
};

}  // namespace edit_test
