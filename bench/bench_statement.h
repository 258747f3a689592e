// A Jednostka inna 1-2 statement written from the definition tables (every position of every table filled,
// user rows wherever the tables offer them, repeated lists, attachments), in recordsets and as a file.
#pragma once

#include <unistd.h>

#include <boost/property_tree/xml_parser.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "bench_must.h"
#include "definitions/inna/inna.h"
#include "platform/ado/ado.h"
#include "platform/base/clock.h"
#include "statement/statement_xml.h"
#include "statement/stored_xml.h"
#include "statement/xml_helpers.h"

namespace bench {

// How large the statement is.
struct Shape {
  int userRowsPerPlace = 3;  // user rows under every template of a position tree
  int listItems = 40;        // rows of every repeated list (policies, user items)
  // Counted within the rows of a list, so listItems is the upper limit for one list; the rows past
  // this number get a four-character content instead.
  int attachments = 3;       // attachments of the additional information
  // 1,536,000 bytes, which make 2,048,000 Base64 characters before line breaks.
  size_t attachmentBytes = 1500 * 1024;
  size_t longTextChars = 0;  // the length of each long text (policies), a short sentence when 0
};

// Must stay ahead of the two paths below, which are built from it during initialisation.
inline const std::string kSourceDir = ESF_SOURCE_DIR;
inline const std::string kMainSchema = kSourceDir + "/resources/xsd/JednostkaInnaWZlotych(1)_v1-2.xsd";
inline const std::string kCatalog = kSourceDir + "/resources/xsd/catalog.xml";

// The Base64 text (in lines) of an attachment of that many pseudo-random bytes.
inline std::wstring AttachmentText(size_t size) {
  std::vector<BYTE> bytes(size);
  uint32_t x = 12345;
  // The seed is fixed, so runs work on identical content. The top byte of the state is taken
  // because the low bits of such a generator repeat after short cycles.
  for (BYTE& b : bytes) b = BYTE((x = x * 1103515245u + 12345u) >> 24);
  return EncodeBase64Lines(bytes.data(), bytes.size());
}

// ---- a statement written from the definition tables ----------------------------------------------------
class PartWriter {
 public:
  // Keeps a reference to the shape, which therefore has to outlive the writer.
  explicit PartWriter(const Shape& shape) : shape_(shape) {}
  wptree doc;

  // The part of the element type, each record under the nearest preceding record one level up.
  void Part(const std::vector<XmlDef>& defs, const std::set<int32_t>& leaveOut = {}) {
    // Entry n is the element last written at level n, with the document itself at 0. For levels 1,
    // 2, 3, 2 the last record finds four entries, cuts them to two and lands under the level 1
    // element. Levels must start at 1 and go down one step at a time. The pointers stay valid
    // while siblings are added, since a property tree keeps its children in separate nodes.
    std::vector<wptree*> stack{&doc};
    int skipBelow = 0;
    for (const XmlDef& d : defs) {
      // A record left out takes its whole subtree along: after one at level 2, records are passed
      // over until the next at level 2 or above. Zero means nothing is being skipped.
      if (skipBelow && d.m_nLevel > skipBelow) continue;
      skipBelow = 0;
      if (d.m_nCondControlId && leaveOut.count(d.m_nCondControlId)) {
        skipBelow = d.m_nLevel;
        continue;
      }
      stack.resize(size_t(d.m_nLevel));
      wptree& parent = *stack.back();
      wptree* node = nullptr;
      // The node keeps the last row written, so records below a list go into its final row.
      if (d.m_nSource == ESF_SRC_ITEMS) {
        for (int i = 0; i < shape_.listItems; ++i) node = &Items(parent, d, i);
      } else if (d.m_nSource == ESF_SRC_AMOUNTS) {
        node = &Add(parent, d.m_strElement);
        // The table's first position is not written itself: its children go straight into the
        // element just added.
        for (int32_t id : d.m_pTable->m_positions.at(0).m_children) Position(*node, *d.m_pTable, id, 0);
      } else if (d.m_nSource == ESF_SRC_PKD || d.m_nSource == ESF_SRC_LONGTEXT) {
        for (int i = 0; i < (d.m_nSource == ESF_SRC_PKD ? 3 : shape_.listItems); ++i)
          node = &Add(parent, d.m_strElement, Value(d));
      } else {
        // A record of type VT_NULL becomes an element without text, unless it is a constant, whose
        // text is kept.
        node = &Add(parent, d.m_strElement, d.m_vt == VT_NULL && d.m_nSource != ESF_SRC_CONST ? L"" : Value(d));
      }
      stack.push_back(node);
    }
  }

 private:
  // Appends without looking for an existing element of that name, so repeated calls make repeated
  // siblings in call order.
  static wptree& Add(wptree& parent, const std::wstring& name, const std::wstring& text = L"") {
    return parent.push_back(wptree::value_type(name, wptree(text)))->second;
  }

  // A dotted path; leading steps continue the parent's last element when it has that name.
  static wptree& AddPath(wptree& parent, const std::wstring& path, const std::wstring& text = L"") {
    wptree* at = &parent;
    size_t start = 0;
    for (size_t dot; (dot = path.find(L'.', start)) != std::wstring::npos; start = dot + 1) {
      const std::wstring step = path.substr(start, dot - start);
      // Looks at the last child alone: "A.B" followed by "A.C" gives one A holding both, but with
      // another element written between them a second A starts. The final step is always added
      // anew, which is what lets rows repeat.
      at = !at->empty() && at->back().first == step ? &at->back().second : &Add(*at, step);
    }
    return Add(*at, path.substr(start), text);
  }

  // The order of the tests matters: a constant wins over its type, and the named elements come
  // before the general text. The Statement constructor validates the finished document, so a new
  // kind of element may need its own value here.
  std::wstring Value(const XmlDef& d) const {
    if (d.m_nSource == ESF_SRC_CONST) return d.m_strQuery;
    if (d.m_vt == VT_DATE) return L"2020-01-01";
    if (d.m_vt == VT_BOOL) return L"true";
    if (d.m_nSource == ESF_SRC_PKD) return L"0111Z";
    if (d.m_strElement == L"tns:P_1D") return L"5261040828";
    if (d.m_strElement == L"tns:P_1E") return L"0000012345";
    if (d.m_strElement == L"dtsf:KodKraju") return L"DE";
    if (d.m_nSource == ESF_SRC_LONGTEXT) return LongText();
    return L"Tekst";
  }

  // Lines of prose as an accountant writes them, to the length of the shape.
  std::wstring LongText() const {
    const std::wstring sentence =
        L"Zasady rachunkowości jednostki, opisane szczegółowo w polityce rachunkowości na rok 2020.";
    if (!shape_.longTextChars) return sentence;
    // Whole sentences are added until the length is reached, so the text may run over: for 200
    // characters, three sentences of 89 and two line breaks make 269.
    std::wstring text;
    while (text.size() < shape_.longTextChars) text += (text.empty() ? L"" : L"\n") + sentence;
    return text;
  }

  // Generated on first use and kept for the writer's later rows, since building it is costly at
  // full size.
  const std::wstring& Attachment() {
    if (attachment_.empty()) attachment_ = AttachmentText(shape_.attachmentBytes);
    return attachment_;
  }

  // The item is the row's index, in a repeated list or among the copies of a user row; it numbers
  // the titles and file names and decides which rows carry a full-size attachment.
  std::wstring ColumnValue(const XmlDefKolumna& c, int item) {
    switch (c.m_nType) {
      case ESF_COL_AMOUNT:
      case ESF_COL_VALUE:
        return L"123456.78";
      case ESF_COL_FILE:
        return item < shape_.attachments ? Attachment() : L"QUJD";
      case ESF_COL_TITLE:
        return L"Pozycja użytkownika " + std::to_wstring(item);
      default:
        if (c.m_strPath.ends_with(L"dtsf:Nazwa")) return L"zalacznik" + std::to_wstring(item) + L".pdf";
        if (c.m_strPath.ends_with(L"Opis")) return L"Opis załącznika " + std::to_wstring(item);
        return L"1";
    }
  }

  // Columns are written in table order, so neighbours whose paths begin alike end up in one shared
  // element.
  wptree& Items(wptree& parent, const XmlDef& d, int item) {
    wptree& row = Add(parent, d.m_strElement);
    for (const XmlDefKolumna& c : d.m_pTable->m_columns)
      if (c.m_bInXml) AddPath(row, c.m_strPath, ColumnValue(c, item));
    return row;
  }

  // Writes a position and, recursively, those below it. The nesting counts the user rows already
  // entered, which is what stops templates from multiplying at each depth.
  void Position(wptree& parent, const XmlDefTabela& t, int32_t id, int nesting) {
    const XmlDefPozycja* p = FindPozycja(t.m_positions, id);
    // The first alternative of a choice stands for the choice.
    if (!p || p->m_nAlternativeOf || (p->m_bUserPosition && nesting > 1)) return;
    // With 3 rows per place, an outer template gives 3 rows, a template inside them one row each,
    // and a template deeper still is not written.
    const int copies = p->m_bUserPosition && nesting == 0 ? shape_.userRowsPerPlace : 1;
    for (int copy = 0; copy < copies; ++copy) {
      wptree& node = AddPath(parent, p->m_strElement);
      if (p->m_bHasValues) {
        for (size_t i = 0; i < t.m_columns.size(); ++i) {
          const XmlDefKolumna& c = t.m_columns[i];
          // Bit i of the mask stands for column i: a mask of 5 lets columns 0 and 2 through. This
          // ties the mask to the order of the table's columns.
          if (!(p->m_nEditableColumns & (1u << i)) || !c.m_bInXml || c.m_nType == ESF_COL_TAG) continue;
          if (c.m_nType == ESF_COL_TITLE && !p->m_bUserPosition) continue;
          if (c.m_nType == ESF_COL_VALUE) {
            // This column is the text of the position's own element, not a child of it.
            node.data() = ColumnValue(c, copy);
            continue;
          }
          AddPath(node, p->m_bNestedValues ? c.m_strPath : c.m_strElement, ColumnValue(c, copy));
        }
      }
      // The children follow the position's own values in the document, and the nesting grows only
      // on passing through a user row.
      for (int32_t child : p->m_children) Position(node, t, child, nesting + (p->m_bUserPosition ? 1 : 0));
    }
  }

  const Shape& shape_;
  std::wstring attachment_;
};

// ---- recordsets ----------------------------------------------------------------------------------------
inline _RecordsetPtr NewRecordset(const std::vector<std::pair<const wchar_t*, DataTypeEnum>>& columns) {
  _RecordsetPtr rs;
  bench::Must(rs.CreateInstance(CLSID_AdoRecordset), "rs.CreateInstance(CLSID_AdoRecordset)");
  // The fields are appended while the recordset is still closed, as ADO requires of one that
  // defines its own columns.
  FieldsPtr fields = rs->GetFields();
  for (const auto& c : columns)
    fields->Append(c.first, c.second, c.second == adVarWChar ? 250 : -1, adFldIsNullable | adFldMayBeNull);
  // Opened without source or connection, so the rows live in memory alone.
  rs->Open(vtMissing, vtMissing, adOpenStatic, adLockBatchOptimistic, adCmdUnspecified);
  return rs;
}

inline _RecordsetPtr NewHeader() {
  _RecordsetPtr rs = NewRecordset({{L"sfn_Typ", adInteger},
                                   {L"sfn_Wariant", adInteger},
                                   {L"sfn_WersjaTechniczna", adInteger},
                                   {L"sfn_WersjaSchemy", adVarWChar},
                                   {L"sfn_Nazwa", adVarWChar},
                                   {L"sfn_OkresOd", adDate},
                                   {L"sfn_OkresDo", adDate},
                                   {L"sfn_DataZatwierdzenia", adDate},
                                   {L"sfn_Wyeksportowany", adBoolean},
                                   {L"sfn_Importowany", adBoolean},
                                   {L"sfn_WybraneRodzaje", adInteger},
                                   {L"sfn_MiejsceSkladania", adInteger}});
  // The header is a single row, left current so that the caller can put its values straight into
  // it.
  rs->AddNew();
  rs->Update();
  return rs;
}

inline _RecordsetPtr NewElements() {
  return NewRecordset({{L"sfe_IdWersja", adInteger},
                       {L"sfe_Rodzaj", adInteger},
                       {L"sfe_Zatwierdzony", adBoolean},
                       {L"sfe_IdSprawozdania", adInteger},
                       {L"sfe_XML", adLongVarBinary}});
}

struct Statement {
  _RecordsetPtr header = NewHeader();
  _RecordsetPtr elements = NewElements();
  std::string file;  // the built document, written once
  size_t bytes = 0;

  // Does all the work up front: fills the header, stores six parts as XML, builds the file from
  // them and validates the result. A failure in storing, building or validating ends the program,
  // so a benchmark never measures a broken statement.
  explicit Statement(const Shape& shape = Shape(), const std::string& name = "statement_xml_bench") {
    header->PutCollect(L"sfn_Typ", _variant_t(1));
    header->PutCollect(L"sfn_Wariant", _variant_t(1));
    header->PutCollect(L"sfn_WersjaTechniczna", _variant_t(2));
    header->PutCollect(L"sfn_WersjaSchemy", _variant_t(L"1-2"));
    header->PutCollect(L"sfn_Nazwa", _variant_t(L"Duże sprawozdanie"));
    header->PutCollect(L"sfn_OkresOd", _variant_t(EsfDate(2020, 1, 1), VT_DATE));
    header->PutCollect(L"sfn_OkresDo", _variant_t(EsfDate(2020, 12, 31), VT_DATE));
    header->PutCollect(L"sfn_DataZatwierdzenia", _variant_t(EsfDate(2021, 3, 31), VT_DATE));
    header->PutCollect(L"sfn_WybraneRodzaje", _variant_t(0x3F));
    header->Update();

    const XmlDefPrefiksy& namespaces = PrefiksyJednostkaInna12();
    XmlPrefixMap identity;
    BuildPrefixMap(namespaces, identity, wptree());
    struct Part {
      int type;
      const std::vector<XmlDef>& defs;
    };
    const Part parts[] = {{31, WprowadzenieJednostkaInna12()},      {32, RootBilansJednostkaInna12()},
                          {34, RootRZiSPorJednostkaInna12()},       {35, RootZestZmianWKapitaleJednostkaInna12()},
                          {37, RootPrzeplywyPosrJednostkaInna12()}, {38, DodatkoweInformacjeJednostkaInna12()}};
    for (const Part& p : parts) {
      // A fresh writer per part, so that each starts from an empty document.
      PartWriter w(shape);
      w.Part(p.defs, {7030});
      // The declarations go on the part's root element, so at least one record must have been
      // written before this.
      AddNamespaceDeclarations(w.doc.begin()->second, namespaces, identity);
      std::wostringstream out;
      // An indent of 0 writes the elements without whitespace between them.
      boost::property_tree::write_xml(out, w.doc,
                                      boost::property_tree::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
      elements->AddNew();
      elements->PutCollect(L"sfe_IdWersja", _variant_t(p.type));
      elements->PutCollect(L"sfe_Rodzaj", _variant_t(GetElementType(p.type)->m_nPart));
      if (FAILED(WriteStoredXml(elements, kStoredXmlColumn, out.str()))) {
        std::fprintf(stderr, "a part of the statement cannot be stored\n");
        std::exit(1);
      }
      elements->Update();
    }

    // The process id is the same for all statements of one program, so those alive together need
    // different names.
    file = (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".xml")).string();
    std::string error;
    if (FAILED(StatementXml::GenerujPlik(header, elements, _com_util::FromUtf8(file), &error))) {
      std::fprintf(stderr, "the statement does not build: %s\n", error.c_str());
      std::exit(1);
    }
    bytes = std::filesystem::file_size(file);
    // Built once more in memory, from the same recordsets as the file, to check it against the
    // schema.
    std::wstring xml;
    if (FAILED(StatementXml::BuildXml(nullptr, header, elements, xml)) ||
        FAILED(StatementXml::ValidateXml(header, xml, error))) {
      std::fprintf(stderr, "the statement is not valid: %s\n", error.c_str());
      std::exit(1);
    }
  }
  // The object owns the file, so it has to outlive whatever reads from that path.
  ~Statement() { std::filesystem::remove(file); }
};

}  // namespace bench
