// The element printout of every part, kind, version and element type over a whole statement written from
// the definition tables: the report type, the data sources and parameters, and rows that begin with the
// list's first position and name every position of the list. The additional information read through the
// compact tree prints exactly as through the property tree, in every form of its text the compact tree
// reads; a text in any other form is left to the property tree.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/variant_util.h"
#include "printing/print_defs.h"
#include "printing/print_xml.h"
#include "printing/printouts.h"
#include "statement/schema_facts.h"
#include "statement/xml_tree_io.h"
#include "tests/definitions/statement_writer.h"

namespace {

// The stored XML of the element of that type in a statement written with everything.
std::wstring ElementXml(const XmlDefSprawozdanie& def, int32_t typeIndex) {
  deftest::StatementWriter writer(def, false, {});
  writer.Parts({typeIndex});
  wptree doc;
  std::string why;
  EXPECT_TRUE(ParseXml(writer.Xml(), doc, why)) << why;
  XmlPrefixMap prefixes;
  BuildPrefixMap(def.Prefiksy(), prefixes, doc);
  const XmlDefTypElementu* type = GetElementType(typeIndex);
  const wptree* part = FindElementSubtree(doc, type, prefixes);
  EXPECT_NE(nullptr, part);
  if (!part) return std::wstring();
  std::wstring name = ReplacePrefixes(prefixes, type->Root()[0].m_strElement);
  name = name.substr(name.rfind(L'.') + 1);
  wptree element;
  wptree& root = element.add_child(wptree::path_type(name, L'\x1'), *part);
  AddNamespaceDeclarations(root, def.Prefiksy(), prefixes);
  std::string xml;
  (void)WriteXml(element, {}, xml);
  return _com_util::FromUtf8(xml);
}

LONG RowCount(_Recordset* rs) { return rs->GetBOF() && rs->GetadoEOF() ? 0 : rs->GetRecordCount(); }

std::wstring Text(const _variant_t& v) {
  return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<null>";
}

std::wstring Trimmed(const _variant_t& v) {
  std::wstring s = Text(v);
  return s.substr(std::min(s.size(), s.find_first_not_of(L' ')));
}

std::string Name(const XmlDefSprawozdanie& def, const XmlDefTypElementu& type) {
  return _com_util::ToUtf8(def.m_strKodSystemowy) + " " + _com_util::ToUtf8(def.m_strWersjaSchemy) + " " +
         std::to_string(type.m_nTypeCode);
}

// The note the additional information prints above its amounts: the kind's own forms name the kind, the
// Jednostka inna form says when its amounts are in thousands, as the schemas type its income-tax element (a
// whole number of thousands, not an amount in złoty and grosze), in whichever kind it stands.
std::wstring ExpectedInformation(const XmlDefSprawozdanie& def, const XmlDefTypElementu& type) {
  switch (type.m_nTypeCode) {
    case 601: {
      std::wstring tax;
      for (const XmlDef& node : type.Root())
        if (node.m_nSource == ESF_SRC_AMOUNTS) tax = node.m_strElement;
      const SchemaFacts* year =
          FindSchemaFacts(def, type.Root()[0].m_strElement + L"." + tax + L".dtsf:P_ID_1.dtsf:RB");
      EXPECT_NE(nullptr, year);
      return year && year->builtin == "integer" ? L"(kwoty wyrażone w tysiącach)" : L"";
    }
    case 602:
      return L"Jednostka mała";
    case 603:
      return L"Jednostka mikro";
    case 604:
      return L"Jednostka organizacji pozarządowych";
    default:
      ADD_FAILURE() << type.m_nTypeCode;
      return L"";
  }
}

TEST(ElementPrintout, EveryPartKindVersionAndType) {
  int printed = 0;
  for (const XmlDefSprawozdanie& def : XmlDefSprawozdania()) {
    for (const XmlDefCzesc& part : def.m_parts) {
      for (int32_t index : part.m_allowedTypes) {
        const XmlDefTypElementu& type = *GetElementType(index);
        SCOPED_TRACE(Name(def, type));
        ElementPrintout p;
        const std::wstring xml = ElementXml(def, index);
        ASSERT_EQ(S_OK, BuildElementPrintout(def, part.m_nPart, type, xml, p));
        ++printed;
        if (part.m_nPart == RE_WPROWADZENIE) {
          ASSERT_EQ(437, p.reportType);
          ASSERT_EQ(2u, p.sources.size());
          EXPECT_EQ(L"SF_userfields", p.sources[1].name);
          EXPECT_EQ(L"Subreport1", p.sources[1].subreport);
          EXPECT_TRUE(p.parameters.empty());
          _Recordset* main = p.sources[0].recordset;
          ASSERT_EQ(1, RowCount(main));
          int filled = 0;
          for (LONG f = 0; f < main->GetFields()->GetCount(); ++f)
            filled += VariantIsNull(main->GetFields()->GetItem(_variant_t(f))->GetValue()) ? 0 : 1;
          EXPECT_GT(filled, 20);
          // The codes print for the types 101, 103 and 106 only.
          EXPECT_EQ(IntroductionTypeBit(type.m_nTypeCode) & kPrintAnyInna ? L"0111Z" : L"<null>",
                    Text(main->GetCollect(_variant_t(L"KodPKD"))));
          // The writer gives every type two user items.
          _Recordset* items = p.sources[1].recordset;
          ASSERT_EQ(2, RowCount(items));
          items->MoveFirst();
          EXPECT_FALSE(VariantIsNull(items->GetCollect(_variant_t(L"NazwaPozycji"))));
          continue;
        }
        if (part.m_nPart == RE_DODATKOWE_INFORMACJE) {
          ASSERT_EQ(439, p.reportType);
          ASSERT_EQ(2u, p.sources.size());
          EXPECT_EQ(L"SF_opis", p.sources[1].name);
          ASSERT_EQ(1u, p.parameters.size());
          EXPECT_EQ(L"Informacje", p.parameters[0].first);
          EXPECT_EQ(_com_util::ToUtf8(ExpectedInformation(def, type)), _com_util::ToUtf8(p.parameters[0].second));
          EXPECT_GT(RowCount(p.sources[0].recordset), 0);
          EXPECT_EQ(2, RowCount(p.sources[1].recordset));
          continue;
        }
        ASSERT_EQ(438, p.reportType);
        ASSERT_EQ(1u, p.sources.size());
        ASSERT_EQ(2u, p.parameters.size());
        EXPECT_EQ(L"Ustawa", p.parameters[0].first);
        const PrintPositionSelection selection = SelectPrintPositions(part.m_nPart, type.m_nTypeCode, def.m_nKind);
        const std::vector<PrintPositionDef>& list = *selection.positions;
        _Recordset* main = p.sources[0].recordset;
        ASSERT_GT(RowCount(main), 0);
        std::set<std::wstring> names;
        std::wstring first;
        for (main->MoveFirst(); !main->GetadoEOF(); main->MoveNext()) {
          const std::wstring name = Trimmed(main->GetCollect(_variant_t(L"Nazwa")));
          if (first.empty() && name != L"Pozycja") first = name;
          names.insert(name);
        }
        // The first position row is the list's first position: the walk starts at the part's root.
        EXPECT_EQ(list[1].m_strLabel, first);
        main->MoveLast();
        EXPECT_EQ(L"1.00", Text(main->GetCollect(_variant_t(L"KwotaA"))));
        // Every position of the list that the element holds prints, labelled as the list says (en dashes
        // and all).
        for (size_t i = 1; i < list.size(); ++i) {
          const std::wstring& e = list[i].m_strElement;
          if (list[i].m_bUserPosition ||
              (xml.find(L"<" + e + L">") == std::wstring::npos && xml.find(L"<" + e + L"/>") == std::wstring::npos))
            continue;
          EXPECT_TRUE(names.count(list[i].m_strLabel)) << _com_util::ToUtf8(list[i].m_strLabel);
        }
        EXPECT_TRUE(names.count(L"Pozycja")) << "user rows print with their own names";
      }
    }
  }
  EXPECT_GT(printed, 40);
}

TEST(ElementPrintout, DamagedOrEmptyXmlAndAMissingRootFailWithInformation) {
  const XmlDefSprawozdanie& def = *FindDefinition(TJ_MALA, ESF_WERSJA_1_0E);
  const XmlDefTypElementu& bilans = *GetElementType(def.FindPart(RE_BILANS)->m_allowedTypes[0]);
  ElementPrintout p;
  for (const std::wstring& xml : {std::wstring(), std::wstring(L"<tns:Bilans"), std::wstring(L"<a/>")}) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(E_FAIL, BuildElementPrintout(def, RE_BILANS, bilans, xml, p));
    CComPtr<IErrorInfo> info;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
    CComBSTR text;
    EXPECT_EQ(S_OK, info->GetDescription(&text));
    EXPECT_GT(text.Length(), 10u);
  }
}

// A part the parser would read though it is no XML (as approval and export find) is not printed: the reason
// names the part and what is wrong, in the part read through the property tree and through the compact one.
// References XML defines, and such text in a comment or a CDATA section, print.
TEST(ElementPrintout, APartThatIsNoXmlIsRefusedNamingItsPart) {
  const XmlDefSprawozdanie& def = *FindDefinition(TJ_MALA, ESF_WERSJA_1_0E);
  const struct {
    LONG part;
    const char* name;
  } kParts[] = {{RE_BILANS, "Bilans"}, {RE_DODATKOWE_INFORMACJE, "Dodatkowe informacje"}};
  const struct {
    const char* text;
    HRESULT hr;
    const char* reason;
  } kCases[] = {
      {"&bogus;", E_FAIL, "nieznane odwołanie &bogus;"},
      {"&#0;", E_FAIL, "odwołanie &#0; do znaku"},
      {"&#x1;", E_FAIL, "odwołanie &#x1; do znaku"},
      {"&#xD800;", E_FAIL, "odwołanie &#xD800; do znaku"},
      {"&#99999999999;", E_FAIL, "odwołanie &#99999999999; do znaku"},
      {"a & b", E_FAIL, "znak & niezapisany"},
      {"\x01", E_FAIL, "znak sterujący U+0001"},
      {"&amp;&lt;&#x105;&#261;&apos;", S_OK, nullptr},
      {"<!-- &bogus; --><![CDATA[&#0;]]>", S_OK, nullptr},
  };
  for (const auto& p : kParts) {
    const XmlDefTypElementu& type = *GetElementType(def.FindPart(p.part)->m_allowedTypes[0]);
    const std::string stored = _com_util::ToUtf8(ElementXml(def, def.FindPart(p.part)->m_allowedTypes[0]));
    // At the end of the part's first text.
    const size_t at = stored.find("</");
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(p.name) + ": " + c.text);
      const std::string xml = stored.substr(0, at) + c.text + stored.substr(at);
      ElementPrintout printout;
      SetErrorInfo(0, nullptr);
      ASSERT_EQ(c.hr, BuildElementPrintout(def, p.part, type, xml, printout));
      if (!c.reason) continue;
      CComPtr<IErrorInfo> info;
      ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
      CComBSTR description;
      ASSERT_EQ(S_OK, info->GetDescription(&description));
      const std::string reason = _com_util::ToUtf8(std::wstring(description, description.Length()));
      EXPECT_NE(std::string::npos,
                reason.find("Zapisany XML elementu \"" + std::string(p.name) + "\" nie jest poprawny: " + c.reason))
          << reason;
    }
  }
}

// Every field with its size and every value of every row of every source, in order.
std::vector<std::wstring> Cells(const ElementPrintout& p) {
  std::vector<std::wstring> cells;
  for (const ElementPrintout::Source& s : p.sources) {
    cells.push_back(L"[" + s.name + L"]");
    _Recordset* rs = s.recordset;
    FieldsPtr fields = rs->GetFields();
    for (LONG i = 0; i < fields->GetCount(); ++i) {
      FieldPtr field = fields->GetItem(_variant_t(i));
      cells.push_back(std::wstring(field->GetName()) + L"(" + std::to_wstring(field->GetDefinedSize()) + L")");
    }
    if (rs->GetBOF() && rs->GetadoEOF()) continue;
    for (rs->MoveFirst(); !rs->GetadoEOF(); rs->MoveNext())
      for (LONG i = 0; i < fields->GetCount(); ++i) {
        const _variant_t v = fields->GetItem(_variant_t(i))->GetValue();
        cells.push_back(v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<null>");
      }
  }
  for (const auto& [name, value] : p.parameters) cells.push_back(name + L"=" + value);
  return cells;
}

// Each text (what follows a '>' up to the next '<', but the line break after the declaration) given what
// prefix says before it.
std::string PrefixTexts(const std::string& xml, const std::string& prefix) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    if (xml[i] == '>' && i + 1 < xml.size() && xml[i + 1] != '<' && xml[i + 1] != '\n') out += prefix;
  }
  return out;
}

// A line break and an indentation before every tag but the first.
std::string Indented(const std::string& xml) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) out += (xml[i] == '<' && i ? "\n\t  <" : std::string(1, xml[i]));
  return out;
}

std::string AfterRootTag(const std::string& xml, const std::string& what) {
  std::string out = xml;
  out.insert(out.find('>', out.find("?>") + 2) + 1, what);
  return out;
}

TEST(PrintXml, TheAdditionalInformationPrintsAsFromThePropertyTree) {
  const struct {
    const char* form;
    std::string (*make)(const std::string&);
  } kForms[] = {
      {"as stored", [](const std::string& x) { return x; }},
      {"references", [](const std::string& x) { return PrefixTexts(x, "&lt;&#x105;&#261;&amp;&quot;&apos;&gt; "); }},
      {"texts with blanks", [](const std::string& x) { return PrefixTexts(x, "  \t"); }},
      {"layout", Indented},
      {"a text after a child", [](const std::string& x) { return AfterRootTag(x, "<a:x xmlns:a=\"u\"/>z"); }},
  };
  int compared = 0;
  for (const XmlDefSprawozdanie& def : XmlDefSprawozdania()) {
    const XmlDefCzesc* part = def.FindPart(RE_DODATKOWE_INFORMACJE);
    if (!part) continue;
    for (int32_t index : part->m_allowedTypes) {
      const XmlDefTypElementu& type = *GetElementType(index);
      const std::string stored = _com_util::ToUtf8(ElementXml(def, index));
      ASSERT_FALSE(stored.empty());
      for (const auto& form : kForms) {
        SCOPED_TRACE(_com_util::ToUtf8(def.m_strKodSystemowy) + " " + std::to_string(type.m_nTypeCode) + " " +
                     form.form);
        const std::string xml = form.make(stored);
        PrintXml compact;
        ASSERT_TRUE(compact.Read(xml));
        // A comment is no content, and not of the plain form: the same text through the property tree.
        const std::string commented = AfterRootTag(xml, "<!-- x -->");
        ASSERT_FALSE(compact.Read(commented));
        ElementPrintout fast, reference;
        ASSERT_EQ(S_OK, BuildElementPrintout(def, RE_DODATKOWE_INFORMACJE, type, xml, fast));
        ASSERT_EQ(S_OK, BuildElementPrintout(def, RE_DODATKOWE_INFORMACJE, type, commented, reference));
        EXPECT_EQ(Cells(reference), Cells(fast));
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 20);
}

TEST(PrintXml, FormsItDoesNotReadAreLeftToTheParser) {
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += "<a>";
  for (int i = 0; i < 300; ++i) nested += "</a>";
  const struct {
    const char* form;
    std::string xml;
  } kCases[] = {
      {"empty", ""},
      {"carriage return", "<r>a\r\nb</r>"},
      {"comment", "<r><!-- c --></r>"},
      {"CDATA", "<r><![CDATA[x]]></r>"},
      {"processing instruction", "<r><?p x?></r>"},
      {"document type", "<!DOCTYPE r><r/>"},
      {"entity of a document type", "<r>&nbsp;</r>"},
      {"bare ampersand", "<r>a & b</r>"},
      {"reference to nothing", "<r>&#0;</r>"},
      {"reference to a surrogate", "<r>&#xD800;</r>"},
      {"reference past Unicode", "<r>&#x110000;</r>"},
      {"reference in an attribute", "<r a='1' b=\"&quot;\"/>"},
      {"tab in an attribute", "<r a=\"x\ty\"/>"},
      {"two texts of one element", "<r>a<b/>c</r>"},
      {"end tag of another element", "<r><b></c></r>"},
      {"unclosed", "<r><b></b>"},
      {"text outside the root", "<r/>x"},
      {"two roots", "<r/><s/>"},
      {"attribute without a value", "<r a/>"},
      {"too deep", nested},
  };
  for (const auto& c : kCases) {
    PrintXml compact;
    EXPECT_FALSE(compact.Read(c.xml)) << c.form;
  }
  const std::string plain = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r a='1'> <b>&#x105;</b> </r>\n";
  PrintXml compact;
  ASSERT_TRUE(compact.Read(plain));
  PrintXml::Node b{};
  ASSERT_TRUE(compact.Find(compact.Top(), L"r.b", b));
  EXPECT_EQ(L"\x0105", b.Data());
}

}  // namespace
