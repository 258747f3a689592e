// Jednostka inna, schema 1-2: the position trees and the introduction tree agree with the published schemas
// (the module's copy in resources/xsd), by the rules that derive them: numbering, elements, labels,
// required flags, children lists and values flags. What the tables fix beyond the rules (the roots) is
// checked by the table tests.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "definitions/inna/inna.h"
#include "platform/com/com.h"
#include "tools/xsdtables/xsdtables.h"

namespace {

using namespace xsdtables;

std::string XsdPath(const char* file) { return std::string(ESF_SOURCE_DIR) + "/resources/xsd/" + file; }

// The schema text of a declaration, empty where it has none.
std::wstring Documentation(const xmlNode* decl) { return DocumentationOf(decl).value_or(L""); }

// Parsed once for all trees: the structure schema is large.
const SchemaDoc& Struktury() {
  static const SchemaDoc doc(XsdPath("JednostkaInnaStrukturyDanychSprFin_v1-2.xsd"));
  return doc;
}

// One position as the rule derives it from the structure schema.
struct Derived {
  int32_t id;
  std::wstring element;
  std::wstring label;
  bool required;
  std::vector<int32_t> children;
  bool hasValues;
};

// Element declarations of a declaration's content model, through sequences, choices and extensions.
void ContentDecls(const xmlNode* n, std::vector<xmlNode*>& out) {
  for (xmlNode* c : ElementChildren(n)) {
    if (IsXsd(c, "element"))
      out.push_back(c);
    else if (IsXsd(c, "sequence") || IsXsd(c, "choice") || IsXsd(c, "complexType") || IsXsd(c, "complexContent") ||
             IsXsd(c, "extension"))
      ContentDecls(c, out);
  }
}

std::vector<xmlNode*> ContentDecls(const xmlNode* n) {
  std::vector<xmlNode*> out;
  ContentDecls(n, out);
  return out;
}

int SlotNumber(const std::string& name) {
  static const std::regex slot("PozycjaUszczegolawiajaca_([0-9]+)");
  std::smatch m;
  return std::regex_match(name, m, slot) ? std::stoi(m[1]) : 0;
}

class Deriver {
 public:
  // Numbers every declaration inside the complex type, depth first, leaving out the user slots.
  explicit Deriver(const xmlNode* complexType) { Number(complexType); }

  int32_t IdOf(const xmlNode* decl) const { return ids_.at(decl); }

  std::vector<int32_t> ChildList(const xmlNode* decl) const {
    if (Attr(decl, "type") == "dtsf:TPozycjaSprawozdania") return {1001};
    std::vector<int32_t> list;
    for (xmlNode* c : ContentDecls(decl)) {
      const int slot = SlotNumber(Attr(c, "name"));
      list.push_back(slot ? 1001 + slot : IdOf(c));
    }
    return list;
  }

  static bool HasValues(const xmlNode* decl) {
    if (Attr(decl, "type") == "dtsf:TPozycjaSprawozdania") return true;
    for (xmlNode* ct : ElementChildren(decl))
      if (IsXsd(ct, "complexType"))
        for (xmlNode* cc : ElementChildren(ct))
          if (IsXsd(cc, "complexContent"))
            for (xmlNode* ext : ElementChildren(cc))
              if (IsXsd(ext, "extension") && Attr(ext, "base") == "dtsf:TKwotyPozycji") return true;
    return false;
  }

  // The positions below a declaration (not the declaration itself), in document order.
  void Below(const xmlNode* decl, std::vector<Derived>& out) const {
    for (xmlNode* c : ContentDecls(decl)) {
      if (SlotNumber(Attr(c, "name"))) continue;
      out.push_back({IdOf(c), L"jin:" + FromUtf8(Attr(c, "name")), Documentation(c), Attr(c, "minOccurs") != "0",
                     ChildList(c), HasValues(c)});
      Below(c, out);
    }
  }

 private:
  void Number(const xmlNode* n) {
    for (xmlNode* c : ContentDecls(n)) {
      if (SlotNumber(Attr(c, "name"))) continue;
      ids_[c] = ++next_;
      Number(c);
    }
  }
  std::map<const xmlNode*, int32_t> ids_;
  int32_t next_ = 0;
};

struct TreeCase {
  const char* name;
  const char* complexType;
  const char* variant;  // the choice member that is the root, or empty: the complex type is the root
  const std::vector<XmlDefPozycja>& (*tree)();
};

void PrintTo(const TreeCase& t, std::ostream* os) { *os << t.name; }

class InnaSchemaTree12 : public ::testing::TestWithParam<TreeCase> {};

TEST_P(InnaSchemaTree12, PositionsFollowTheStructureSchema) {
  const TreeCase& c = GetParam();
  const SchemaDoc& schema = Struktury();
  ASSERT_TRUE(schema.ok());
  const xmlNode* type = schema.Global("complexType", c.complexType);
  ASSERT_NE(type, nullptr);
  Deriver rule(type);

  const xmlNode* top = type;
  if (*c.variant) {
    top = nullptr;
    for (xmlNode* d : ContentDecls(type))
      if (Attr(d, "name") == c.variant) top = d;
    ASSERT_NE(top, nullptr);
  }
  std::vector<Derived> derived;
  rule.Below(top, derived);

  const auto& tree = c.tree();
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0].m_children, rule.ChildList(top));
  if (!*c.variant) {
    EXPECT_EQ(tree[0].m_strLabel, Documentation(type));  // the equity root stands for the type
  } else if (std::string(c.complexType) == "RachPrzeplywowJednostkaInna") {
    EXPECT_EQ(tree[0].m_strLabel, Documentation(top));
  }

  int32_t highestSlot = 1001;
  for (size_t i = 0; i < derived.size(); ++i) {
    const Derived& d = derived[i];
    SCOPED_TRACE(std::string(c.name) + " id " + std::to_string(d.id));
    ASSERT_LT(i + 1, tree.size());
    const XmlDefPozycja& p = tree[i + 1];  // stored in document order right after the root
    EXPECT_EQ(p.m_nId, d.id);
    EXPECT_EQ(p.m_strElement, d.element);
    EXPECT_EQ(p.m_strLabel, d.label);
    EXPECT_EQ(p.m_bMandatory, d.required);
    EXPECT_EQ(p.m_children, d.children);
    EXPECT_EQ(p.m_bHasValues, d.hasValues);
    for (int32_t k : d.children) highestSlot = std::max(highestSlot, k);
  }
  for (int32_t k : tree[0].m_children) highestSlot = std::max(highestSlot, k);
  // After the schema positions: one template for 1000, 1001 and every slot up to the highest one named.
  EXPECT_EQ(tree.size(), 1 + derived.size() + static_cast<size_t>(highestSlot - 1000 + 1));
  EXPECT_EQ(tree.back().m_nId, highestSlot);
}

INSTANTIATE_TEST_SUITE_P(
    All, InnaSchemaTree12,
    ::testing::Values(
        TreeCase{"RZiSKalk", "RZiSJednostkaInna", "RZiSKalk", RZiSKalkJednostkaInna12},
        TreeCase{"RZiSPor", "RZiSJednostkaInna", "RZiSPor", RZiSPorJednostkaInna12},
        TreeCase{"ZestZmian", "ZestZmianWKapitaleJednostkaInna", "", ZestZmianWKapitaleJednostkaInna12},
        TreeCase{"PrzeplywyBezp", "RachPrzeplywowJednostkaInna", "PrzeplywyBezp", PrzeplywyBezpJednostkaInna12},
        TreeCase{"PrzeplywyPosr", "RachPrzeplywowJednostkaInna", "PrzeplywyPosr", PrzeplywyPosrJednostkaInna12}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Introduction: one record per declaration inside WprowadzenieDoSprawozdaniaFinansowego ----

struct IntroDecl {
  int32_t level;
  std::wstring element;
  bool required;
  std::string type;  // empty for an inline or complex group
  bool group;
};

class IntroWalker {
 public:
  explicit IntroWalker(const SchemaDoc& types) : types_(types) {}

  void Walk(const xmlNode* content, int level, const char* prefix, bool inChoice, std::vector<IntroDecl>& out) {
    for (xmlNode* c : ElementChildren(content)) {
      if (IsXsd(c, "sequence") || IsXsd(c, "complexContent") || IsXsd(c, "extension")) {
        Walk(c, level, prefix, inChoice, out);
      } else if (IsXsd(c, "choice")) {
        Walk(c, level, prefix, true, out);
      } else if (IsXsd(c, "element")) {
        const std::string name = Attr(c, "name");
        const std::string type = Attr(c, "type");
        const bool required = Attr(c, "minOccurs") != "0" && !inChoice;
        const xmlNode* inlineType = nullptr;
        for (xmlNode* t : ElementChildren(c))
          if (IsXsd(t, "complexType")) inlineType = t;
        const xmlNode* namedType = type.rfind("dtsf:", 0) == 0 ? types_.Global("complexType", type.substr(5)) : nullptr;
        const bool group = inlineType || namedType;
        out.push_back({level, FromUtf8(std::string(prefix) + ":" + name), required, group ? "" : type, group});
        // The items of P_8 are the columns of the user-item set, not records.
        if (type == "dtsf:TPozycjaUzytkownika") continue;
        if (inlineType) Walk(inlineType, level + 1, prefix, false, out);
        if (namedType) Walk(namedType, level + 1, "dtsf", false, out);
      }
    }
  }

 private:
  const SchemaDoc& types_;
};

TEST(InnaSchemaWprowadzenie12, RecordsFollowTheStatementSchema) {
  SchemaDoc main(XsdPath("JednostkaInnaWZlotych(1)_v1-2.xsd"));
  SchemaDoc types(XsdPath("StrukturyDanychSprFin_v1-2.xsd"));
  ASSERT_TRUE(main.ok());
  ASSERT_TRUE(types.ok());
  const xmlNode* part = nullptr;
  for (xmlNode* d : ContentDecls(main.Global("element", "JednostkaInna")))
    if (Attr(d, "name") == "WprowadzenieDoSprawozdaniaFinansowego") part = d;
  ASSERT_NE(part, nullptr);

  std::vector<IntroDecl> decls{{1, L"tns:WprowadzenieDoSprawozdaniaFinansowego", true, "", true}};
  IntroWalker walker(types);
  for (xmlNode* t : ElementChildren(part))
    if (IsXsd(t, "complexType")) walker.Walk(t, 2, "tns", false, decls);

  const auto& tree = WprowadzenieJednostkaInna12();
  ASSERT_EQ(tree.size(), decls.size());
  for (size_t i = 0; i < tree.size(); ++i) {
    const XmlDef& r = tree[i];
    const IntroDecl& d = decls[i];
    SCOPED_TRACE(std::to_string(i + 1) + " " + ToUtf8(r.m_strElement));
    EXPECT_EQ(r.m_strElement, d.element);
    EXPECT_EQ(r.m_nLevel, d.level);
    // Stated departure: P_6B is left to its condition control.
    const bool required = d.element == L"tns:P_6B" ? false : d.required;
    EXPECT_EQ(r.m_bRequired, required);
    VARTYPE vt = VT_BSTR;
    if (d.group || r.m_nSource == ESF_SRC_CONST)
      vt = VT_NULL;
    else if (d.type == "xsd:boolean")
      vt = VT_BOOL;
    else if (d.type == "etd:TData" || d.type == "dtsf:TDataSF")
      vt = VT_DATE;
    EXPECT_EQ(r.m_vt, vt);
  }
}

}  // namespace
