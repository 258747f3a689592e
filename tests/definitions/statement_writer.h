// Writes a whole e-statement from the definition tables alone: every record of each part's definition,
// every position of its trees and a user row in every place the children lists offer one (or only what the
// tables demand), with plausible values. A statement so written that the published schemas accept shows
// that the tables' elements, their order, their prefixes (through the prefix map) and the column paths fit
// the schemas as a whole.
#pragma once

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/comdef.h"
#include "statement/registry.h"

namespace deftest {

class StatementWriter {
 public:
  // requiredOnly: only what the tables demand (required records, mandatory positions, required columns);
  // otherwise everything. A record with a condition control is written exactly when the control is in
  // `ticked`, as the element dialog writes it.
  StatementWriter(const XmlDefSprawozdanie& def, bool requiredOnly, std::set<int32_t> ticked)
      : def_(def), doc_(xmlNewDoc(BAD_CAST "1.0")), requiredOnly_(requiredOnly), ticked_(std::move(ticked)) {
    root_ = xmlNewDocNode(doc_, nullptr, BAD_CAST Utf8(Local(def.m_strRootElement)).c_str(), nullptr);
    xmlDocSetRootElement(doc_, root_);
    for (const auto& [uri, prefix] : def.Prefiksy())
      ns_[prefix] = xmlNewNs(root_, BAD_CAST Utf8(uri).c_str(), BAD_CAST Utf8(prefix).c_str());
    xmlSetNs(root_, ns_.at(L"tns"));
    Header();
  }
  ~StatementWriter() { xmlFreeDoc(doc_); }
  StatementWriter(const StatementWriter&) = delete;
  StatementWriter& operator=(const StatementWriter&) = delete;

  // The part of an element type: its records, each under the nearest preceding record one level up.
  void Part(const std::vector<XmlDef>& defs) {
    std::vector<xmlNodePtr> stack{root_};
    int skipBelow = 0;
    for (const XmlDef& d : defs) {
      if (skipBelow && d.m_nLevel > skipBelow) continue;
      skipBelow = 0;
      const bool written = d.m_nCondControlId ? ticked_.count(d.m_nCondControlId) > 0 : d.m_bRequired || !requiredOnly_;
      if (!written) {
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

  // The parts of the element types with these indexes, in the order given.
  void Parts(const std::vector<int32_t>& types) {
    for (int32_t index : types) {
      const XmlDefTypElementu* type = GetElementType(index);
      ASSERT_NE(type, nullptr) << index;
      ASSERT_FALSE(type->Root().empty()) << index;
      Part(type->Root());
    }
  }

  std::wstring Xml() const {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_, &text, &size, "UTF-8");
    std::wstring out = _com_util::FromUtf8(std::string(reinterpret_cast<const char*>(text), size_t(size)));
    xmlFree(text);
    return out;
  }

 private:
  static std::string Utf8(const std::wstring& w) { return _com_util::ToUtf8(w); }
  static std::wstring Local(const std::wstring& qname) { return qname.substr(qname.find(L':') + 1); }

  xmlNodePtr Add(xmlNodePtr parent, const std::wstring& qname, const std::string& text = {}) {
    const size_t colon = qname.find(L':');
    const auto it = colon == std::wstring::npos ? ns_.end() : ns_.find(qname.substr(0, colon));
    if (it == ns_.end()) {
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

  static std::wstring QName(xmlNodePtr n) {
    return _com_util::FromUtf8(std::string(n->ns && n->ns->prefix ? reinterpret_cast<const char*>(n->ns->prefix) : "") +
                               ":" + reinterpret_cast<const char*>(n->name));
  }

  void Header() {
    xmlNodePtr h = Add(root_, L"tns:Naglowek");
    Add(h, L"dtsf:OkresOd", "2020-01-01");
    Add(h, L"dtsf:OkresDo", "2020-12-31");
    Add(h, L"dtsf:DataSporzadzenia", "2021-03-31");
    xmlNodePtr kod = Add(h, def_.m_strPrefix + L":KodSprawozdania", Utf8(def_.m_strKodSprawozdania));
    xmlNewProp(kod, BAD_CAST "kodSystemowy", BAD_CAST Utf8(def_.KodSystemowyAttribute()).c_str());
    xmlNewProp(kod, BAD_CAST "wersjaSchemy", BAD_CAST Utf8(def_.m_strWersjaSchemy).c_str());
    Add(h, def_.m_strPrefix + L":WariantSprawozdania", std::to_string(def_.m_nSystemCodeNumber));
  }

  static std::string Value(const XmlDef& d) {
    if (d.m_nSource == ESF_SRC_CONST) return Utf8(d.m_strQuery);
    if (d.m_vt == VT_DATE) return "2020-01-01";
    if (d.m_vt == VT_BOOL) return "true";
    if (d.m_nSource == ESF_SRC_PKD) return "0111Z";
    if (d.m_strHostField == L"adr_NIP") return "5261040828";
    if (d.m_strHostField == L"Krs") return "0000012345";
    if (Local(d.m_strElement) == L"KodKraju") return "DE";
    if (Local(d.m_strElement) == L"KodPocztowy") return "00-916";
    return "Tekst";
  }

  static std::string ColumnValue(const XmlDefKolumna& c, VARTYPE valueKind) {
    switch (c.m_nType) {
      case ESF_COL_AMOUNT:
        return "1.00";
      case ESF_COL_VALUE:
        return valueKind == VT_I8 ? "1" : "1.00";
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
      if (c.m_bInXml && (c.m_bRequired || !requiredOnly_)) AddPath(item, c.m_strPath, ColumnValue(c, VT_NULL));
    return item;
  }

  // A position with its values and children; user rows nest one level below each user row.
  void Position(xmlNodePtr parent, const XmlDefTabela& t, int32_t id, int nesting) {
    const XmlDefPozycja* p = FindPozycja(t.m_positions, id);
    ASSERT_NE(p, nullptr) << id;
    // The first alternative of a choice stands for the choice.
    if (p->m_nAlternativeOf || (p->m_bUserPosition && nesting > 1) || (requiredOnly_ && !p->m_bMandatory)) return;
    xmlNodePtr node = AddPath(parent, p->m_strElement);
    if (p->m_bHasValues) {
      for (size_t i = 0; i < t.m_columns.size(); ++i) {
        const XmlDefKolumna& c = t.m_columns[i];
        if (!(p->m_nEditableColumns & (1u << i)) || !c.m_bInXml || c.m_nType == ESF_COL_TAG ||
            (requiredOnly_ && !c.m_bRequired))
          continue;
        if (c.m_nType == ESF_COL_TITLE && !p->m_bUserPosition) continue;  // a schema position has a fixed name
        if (c.m_nType == ESF_COL_VALUE) {
          xmlNodeAddContent(node, BAD_CAST ColumnValue(c, p->m_nValueCellKind).c_str());
          continue;
        }
        AddPath(node, p->m_bNestedValues ? c.m_strPath : c.m_strElement, ColumnValue(c, p->m_nValueCellKind));
      }
    }
    for (int32_t child : p->m_children) Position(node, t, child, nesting + (p->m_bUserPosition ? 1 : 0));
  }

  const XmlDefSprawozdanie& def_;
  xmlDocPtr doc_;
  bool requiredOnly_;
  std::set<int32_t> ticked_;
  xmlNodePtr root_;
  std::map<std::wstring, xmlNsPtr> ns_;
};

}  // namespace deftest
