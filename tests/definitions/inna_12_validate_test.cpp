// Jednostka inna, schema 1-2: a statement written from the tables with every record, every position and a
// user row in every place the children lists offer one is valid against the published schemas. This is
// the check that the tables' elements, their order, their prefixes (through the prefix map) and the
// column paths fit the schemas as a whole.
#include <gtest/gtest.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "definitions/inna/inna.h"
#include "platform/com/com.h"
#include "tests/definitions/inna_12_support.h"

namespace {

using namespace inna12test;

#if LIBXML_VERSION >= 21200
using ErrorArg = const xmlError*;
#else
using ErrorArg = xmlErrorPtr;
#endif

// ---- Schema set: every import resolved to the module's copy by the last segment of its address ----

xmlExternalEntityLoader g_previousLoader = nullptr;

xmlParserInputPtr LocalLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  std::string name = url ? url : "";
  name = name.substr(name.find_last_of('/') + 1);
  if (name.empty() || name.find("..") != std::string::npos) return nullptr;
  const std::string path = XsdDir() + name;
  (void)id;
  return xmlNewInputFromFile(ctxt, path.c_str());
}

class Validator {
 public:
  Validator() {
    g_previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(LocalLoader);
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt((XsdDir() + "JednostkaInnaWZlotych(1)_v1-2.xsd").c_str());
    xmlSchemaSetParserStructuredErrors(pctx, Collect, this);
    schema_ = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    xmlSetExternalEntityLoader(g_previousLoader);
  }
  ~Validator() { xmlSchemaFree(schema_); }
  Validator(const Validator&) = delete;
  Validator& operator=(const Validator&) = delete;

  bool ok() const { return schema_ != nullptr; }

  // Empty when valid; the schema's complaints otherwise.
  std::string Validate(xmlDocPtr doc) {
    errors_.clear();
    count_ = 0;
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema_);
    xmlSchemaSetValidStructuredErrors(vctx, Collect, this);
    const int rc = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    if (rc != 0 && errors_.empty()) errors_ = "validation failed (" + std::to_string(rc) + ")";
    return errors_;
  }

 private:
  // The first few complaints, each with the path of the offending node.
  static void Collect(void* self, ErrorArg e) {
    auto* v = static_cast<Validator*>(self);
    if (!e || !e->message || ++v->count_ > 3) return;
    if (e->node) {
      xmlChar* path = xmlGetNodePath(static_cast<xmlNodePtr>(e->node));
      if (path) v->errors_ += reinterpret_cast<const char*>(path) + std::string(": ");
      xmlFree(path);
    }
    v->errors_ += e->message;
  }
  xmlSchemaPtr schema_ = nullptr;
  std::string errors_;
  int count_ = 0;
};

Validator& SharedValidator() {
  static Validator v;
  return v;
}

// ---- Document writer over the definition records ----

class Writer {
 public:
  // requiredOnly: only what the tables demand (required records, positions and columns); otherwise everything.
  explicit Writer(bool requiredOnly = false) : doc_(xmlNewDoc(BAD_CAST "1.0")), requiredOnly_(requiredOnly) {
    root_ = xmlNewDocNode(doc_, nullptr, BAD_CAST "JednostkaInna", nullptr);
    xmlDocSetRootElement(doc_, root_);
    for (const auto& [uri, prefix] : PrefiksyJednostkaInna12())
      ns_[prefix] = xmlNewNs(root_, BAD_CAST Utf8(uri).c_str(), BAD_CAST Utf8(prefix).c_str());
    xmlSetNs(root_, ns_.at(L"tns"));
  }
  ~Writer() { xmlFreeDoc(doc_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  xmlDocPtr doc() const { return doc_; }
  xmlNodePtr root() const { return root_; }

  xmlNodePtr Add(xmlNodePtr parent, const std::wstring& qname, const std::string& text = {}) {
    const size_t colon = qname.find(L':');
    const std::wstring prefix = qname.substr(0, colon);
    const auto it = ns_.find(prefix);
    if (colon == std::wstring::npos || it == ns_.end()) {
      ADD_FAILURE() << "element without a prefix of the map: " << Utf8(qname);
      return xmlNewChild(parent, nullptr, BAD_CAST Utf8(qname).c_str(), nullptr);
    }
    xmlNodePtr n = xmlNewChild(parent, it->second, BAD_CAST Utf8(qname.substr(colon + 1)).c_str(), nullptr);
    if (!text.empty()) xmlNodeAddContent(n, BAD_CAST text.c_str());
    return n;
  }

  // A dotted path of elements; leading segments continue the parent's last element when it has that name.
  xmlNodePtr AddPath(xmlNodePtr parent, const std::wstring& path, const std::string& text = {}) {
    size_t start = 0;
    for (size_t dot; (dot = path.find(L'.', start)) != std::wstring::npos; start = dot + 1) {
      const std::wstring segment = path.substr(start, dot - start);
      xmlNodePtr last = xmlGetLastChild(parent);
      while (last && last->type != XML_ELEMENT_NODE) last = last->prev;
      parent = last && QName(last) == segment ? last : Add(parent, segment);
    }
    return Add(parent, path.substr(start), text);
  }

  // The records of a part's definition, each under the nearest preceding record one level up.
  // Records switched on by a control in leaveOut are left out with everything below them.
  void Part(const std::vector<XmlDef>& defs, const std::set<int32_t>& leaveOut = {}) {
    std::vector<xmlNodePtr> stack{root_};
    int skipBelow = 0;
    for (const XmlDef& d : defs) {
      if (skipBelow && d.m_nLevel > skipBelow) continue;
      skipBelow = 0;
      if ((d.m_nCondControlId && leaveOut.count(d.m_nCondControlId)) || (requiredOnly_ && !d.m_bRequired)) {
        skipBelow = d.m_nLevel;
        continue;
      }
      stack.resize(d.m_nLevel);
      xmlNodePtr parent = stack.back();
      xmlNodePtr node = nullptr;
      if (d.m_nSource == ESF_SRC_ITEMS) {
        for (int item = 0; item < 2; ++item) node = Items(parent, d);
      } else if (d.m_nSource == ESF_SRC_AMOUNTS) {
        node = Add(parent, d.m_strElement);
        const XmlDefTabela& t = *d.m_pTable;
        for (int32_t id : t.m_positions.at(0).m_children) Position(node, t, id, 0);
      } else {
        node = Add(parent, d.m_strElement, d.m_vt == VT_NULL && d.m_nSource != ESF_SRC_CONST ? "" : Value(d));
      }
      stack.push_back(node);
    }
  }

 private:
  static std::wstring QName(xmlNodePtr n) {
    return Wide(std::string(n->ns && n->ns->prefix ? reinterpret_cast<const char*>(n->ns->prefix) : "") + ":" +
                reinterpret_cast<const char*>(n->name));
  }

  static std::string Value(const XmlDef& d) {
    if (d.m_nSource == ESF_SRC_CONST) return Utf8(d.m_strQuery);
    if (d.m_vt == VT_DATE) return "2020-01-01";
    if (d.m_vt == VT_BOOL) return "true";
    if (d.m_nSource == ESF_SRC_PKD) return "0111Z";
    if (d.m_strElement == L"tns:P_1D") return "5261040828";
    if (d.m_strElement == L"tns:P_1E") return "0000012345";
    if (d.m_strElement == L"dtsf:KodKraju") return "DE";
    return "Tekst";
  }

  static std::string ColumnValue(const XmlDefKolumna& c) {
    switch (c.m_nType) {
      case ESF_COL_AMOUNT:
      case ESF_COL_VALUE:
        return "1.00";
      case ESF_COL_FILE:
        return "QUJD";
      case ESF_COL_TITLE:
        return "Pozycja";
      default:
        return c.m_strPath.ends_with(L"dtsf:Nazwa") ? "plik.txt" : "1";
    }
  }

  // One item of a list: the repeated element with its columns.
  xmlNodePtr Items(xmlNodePtr parent, const XmlDef& d) {
    xmlNodePtr item = Add(parent, d.m_strElement);
    for (const XmlDefKolumna& c : d.m_pTable->m_columns)
      if (c.m_bInXml && (c.m_bRequired || !requiredOnly_)) AddPath(item, c.m_strPath, ColumnValue(c));
    return item;
  }

  // A position with its values and children; user rows nest one level below each user row.
  void Position(xmlNodePtr parent, const XmlDefTabela& t, int32_t id, int nesting) {
    const XmlDefPozycja* p = FindPozycja(t.m_positions, id);
    ASSERT_NE(p, nullptr) << id;
    if ((p->m_bUserPosition && nesting > 1) || (requiredOnly_ && !p->m_bMandatory)) return;
    xmlNodePtr node = AddPath(parent, p->m_strElement);
    if (p->m_bHasValues) {
      for (size_t i = 0; i < t.m_columns.size(); ++i) {
        const XmlDefKolumna& c = t.m_columns[i];
        if (!(p->m_nEditableColumns & (1u << i)) || !c.m_bInXml || c.m_nType == ESF_COL_TAG ||
            (requiredOnly_ && !c.m_bRequired))
          continue;
        if (c.m_nType == ESF_COL_TITLE && !p->m_bUserPosition) continue;  // a schema position has a fixed name
        if (c.m_nType == ESF_COL_VALUE) {
          xmlNodeAddContent(node, BAD_CAST ColumnValue(c).c_str());
          continue;
        }
        AddPath(node, p->m_bNestedValues ? c.m_strPath : c.m_strElement, ColumnValue(c));
      }
    }
    for (int32_t child : p->m_children) Position(node, t, child, nesting + (p->m_bUserPosition ? 1 : 0));
  }

  xmlDocPtr doc_;
  bool requiredOnly_;
  xmlNodePtr root_;
  std::map<std::wstring, xmlNsPtr> ns_;
};

void Header(Writer& w) {
  xmlNodePtr h = w.Add(w.root(), L"tns:Naglowek");
  w.Add(h, L"dtsf:OkresOd", "2020-01-01");
  w.Add(h, L"dtsf:OkresDo", "2020-12-31");
  w.Add(h, L"dtsf:DataSporzadzenia", "2021-03-31");
  xmlNodePtr kod = w.Add(h, L"jin:KodSprawozdania", "SprFinJednostkaInnaWZlotych");
  xmlNewProp(kod, BAD_CAST "kodSystemowy", BAD_CAST "SFJINZ (1)");
  xmlNewProp(kod, BAD_CAST "wersjaSchemy", BAD_CAST "1-2");
  w.Add(h, L"jin:WariantSprawozdania", "1");
}

// The balance sheet is not among these tables; its two required totals suffice here.
void MinimalBalanceSheet(Writer& w) {
  xmlNodePtr b = w.Add(w.root(), L"tns:Bilans");
  for (const wchar_t* side : {L"jin:Aktywa", L"jin:Pasywa"}) {
    xmlNodePtr s = w.Add(b, side);
    w.Add(s, L"dtsf:KwotaA", "1.00");
    w.Add(s, L"dtsf:KwotaB", "1.00");
  }
}

struct Variant {
  const char* name;
  const std::vector<XmlDef>& (*rzis)();
  const std::vector<XmlDef>& (*przeplywy)();
  int32_t leaveOut;  // the radio button of one member of the P_2 choice
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class InnaDocument12 : public ::testing::TestWithParam<Variant> {};

TEST_P(InnaDocument12, FullyPopulatedStatementIsValid) {
  Validator& v = SharedValidator();
  ASSERT_TRUE(v.ok());
  const Variant& c = GetParam();
  Writer w;
  Header(w);
  w.Part(WprowadzenieJednostkaInna12(), {c.leaveOut});
  MinimalBalanceSheet(w);
  w.Part(c.rzis());
  w.Part(RootZestZmianWKapitaleJednostkaInna12());
  w.Part(c.przeplywy());
  w.Part(DodatkoweInformacjeJednostkaInna12());
  EXPECT_EQ(v.Validate(w.doc()), "");
}

INSTANTIATE_TEST_SUITE_P(
    All, InnaDocument12,
    ::testing::Values(Variant{"KalkBezp", RootRZiSKalkJednostkaInna12, RootPrzeplywyBezpJednostkaInna12, 7030},
                      Variant{"PorPosr", RootRZiSPorJednostkaInna12, RootPrzeplywyPosrJednostkaInna12, 7029}),
    [](const auto& info) { return std::string(info.param.name); });

// What the tables demand is enough for the schemas: required records, positions and columns alone make a
// valid statement, each tree's required positions written with nothing else in them.
TEST_P(InnaDocument12, RequiredContentAloneIsValid) {
  Validator& v = SharedValidator();
  ASSERT_TRUE(v.ok());
  const Variant& c = GetParam();
  Writer w(true);
  Header(w);
  w.Part(WprowadzenieJednostkaInna12());
  MinimalBalanceSheet(w);
  w.Part(c.rzis());
  w.Part(RootZestZmianWKapitaleJednostkaInna12());
  w.Part(c.przeplywy());
  w.Part(DodatkoweInformacjeJednostkaInna12());
  EXPECT_EQ(v.Validate(w.doc()), "");
}

// The harness itself: a statement that misses a required part is refused.
TEST(InnaDocument12Harness, MissingPartIsRefused) {
  Validator& v = SharedValidator();
  ASSERT_TRUE(v.ok());
  Writer w;
  Header(w);
  w.Part(WprowadzenieJednostkaInna12(), {7030});
  MinimalBalanceSheet(w);
  w.Part(RootZestZmianWKapitaleJednostkaInna12());  // no profit and loss account
  w.Part(DodatkoweInformacjeJednostkaInna12());
  EXPECT_NE(v.Validate(w.doc()), "");
}

}  // namespace
