// The largest balance sheet element (every position with its amounts, 500 user rows): loading it into
// the position grid and saving it back, each against parsing plus serialising the same XML with the
// property tree alone.
#include <benchmark/benchmark.h>

#include <boost/property_tree/xml_parser.hpp>
#include <sstream>

#include "editing/xml_dialog_adapter.h"
#include "tests/editing/fake_element_dlg.h"

namespace {

// Measures loading one large generated balance sheet element into the position grid and saving it
// back, next to a plain property tree round trip of the same text. Largest picks the element type,
// ElementWriter builds its XML from the table definition, and Element() and ElementXml() keep both
// in function statics, so the benchmarks share one text made on first use. Loading starts from a
// new dialog and adapter in each iteration, while saving loads once and repeats SaveXml on the
// same adapter.
constexpr int kUserRows = 500;

// The balance sheet type whose tree has the most positions, and its statement definition.
struct Largest {
  // These point into the definitions and own nothing. They are set together, and stay null if no
  // balance sheet type qualifies.
  const XmlDefTypElementu* type = nullptr;
  const XmlDef* grid = nullptr;
  const XmlDefSprawozdanie* def = nullptr;
  Largest() {
    for (int32_t i = 0; i < int32_t(XmlDefTypyElementow().size()); ++i) {
      const XmlDefTypElementu* t = GetElementType(i);
      if (t->m_nPart != RE_BILANS) continue;
      const XmlDef* g = FindGridDef(t, ESF_PAGE_GRID);
      // A tie keeps the type found first: of 80, 120 and 120 positions the second type stays. A
      // larger type still replaces it only if some statement allows it, and def ends as the last
      // statement that does.
      if (!g || !g->m_pTable || (grid && grid->m_pTable->m_positions.size() >= g->m_pTable->m_positions.size()))
        continue;
      for (const XmlDefSprawozdanie& d : XmlDefSprawozdania())
        for (const XmlDefCzesc& p : d.m_parts)
          for (int32_t allowed : p.m_allowedTypes)
            if (allowed == i) type = t, grid = g, def = &d;
    }
  }
};

class ElementWriter {
 public:
  explicit ElementWriter(const XmlDefTabela& table) : table_(table) {}

  // Good for one call per writer, since places_ and written_ are not reset.
  std::wstring Xml(const Largest& l) {
    wptree doc;
    wptree& root = doc.push_back(wptree::value_type(l.type->Root()[0].m_strElement, wptree()))->second;
    for (const auto& [uri, prefix] : l.def->Prefiksy())
      root.put(wptree::path_type(L"<xmlattr>/xmlns:" + prefix, L'/'), uri);
    // The places that offer user rows, so that the rows spread over the tree.
    CountPlaces(table_.m_positions.at(0));
    // Rounded up so that the places can hold all the rows: with 7 places each gets 72, and the
    // last only 68 because Children stops at 500. There must be at least one place to divide by.
    perPlace_ = (kUserRows + places_ - 1) / places_;
    // The table is the part's own element or stands below the records before it.
    wptree* table = &root;
    // Each pass adds the next record below the last until the one just added holds the amounts. If
    // Root()[0] does, the loop adds nothing and the root is the table.
    for (size_t i = 1; l.type->Root()[i - 1].m_nSource != ESF_SRC_AMOUNTS; ++i)
      table = &table->push_back(wptree::value_type(l.type->Root()[i].m_strElement, wptree()))->second;
    Children(*table, table_.m_positions.at(0));
    std::wostringstream out;
    boost::property_tree::write_xml(out, doc,
                                    boost::property_tree::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
    return out.str();
  }

 private:
  void CountPlaces(const XmlDefPozycja& p) {
    for (int32_t id : p.m_children) {
      const XmlDefPozycja* c = FindPozycja(table_.m_positions, id);
      if (!c) continue;
      if (c->m_bUserPosition)
        ++places_;
      else
        CountPlaces(*c);
    }
  }
  // Adds a new element at the end of a dotted path. A step before the last is reused only if it is
  // the parent's latest child: "sum.now" and then "sum.before" give one sum with both inside, but
  // an element added between them would start a second sum.
  static wptree& AddPath(wptree& parent, const std::wstring& path) {
    wptree* at = &parent;
    size_t start = 0;
    for (size_t dot; (dot = path.find(L'.', start)) != std::wstring::npos; start = dot + 1) {
      const std::wstring step = path.substr(start, dot - start);
      at = !at->empty() && at->back().first == step ? &at->back().second
                                                    : &at->push_back(wptree::value_type(step, wptree()))->second;
    }
    return at->push_back(wptree::value_type(path.substr(start), wptree()))->second;
  }
  void Values(wptree& e, const XmlDefPozycja& p) {
    if (!p.m_bHasValues) return;
    for (size_t i = 0; i < table_.m_columns.size(); ++i) {
      const XmlDefKolumna& c = table_.m_columns[i];
      // Bit i of the mask stands for column i, so a mask of 5 lets only columns 0 and 2 through.
      if (!c.m_bInXml || c.m_nType == ESF_COL_TAG || !(p.m_nEditableColumns & (1u << i))) continue;
      if (c.m_nType == ESF_COL_TITLE && !p.m_bUserPosition) continue;
      AddPath(e, p.m_bNestedValues ? c.m_strPath : c.m_strElement).data() =
          c.m_nType == ESF_COL_TITLE ? L"Pozycja użytkownika " + std::to_wstring(written_) : L"12345.67";
    }
  }
  void Children(wptree& e, const XmlDefPozycja& p) {
    for (int32_t id : p.m_children) {
      const XmlDefPozycja* c = FindPozycja(table_.m_positions, id);
      if (!c) continue;
      if (c->m_bUserPosition) {
        // written_ goes up after Values has used it in the title, so the rows are numbered from 0
        // to 499 across all places.
        for (int n = 0; n < perPlace_ && written_ < kUserRows; ++n, ++written_) Values(AddPath(e, c->m_strElement), *c);
        continue;
      }
      wptree& child = AddPath(e, c->m_strElement);
      Values(child, *c);
      Children(child, *c);
    }
  }

  const XmlDefTabela& table_;
  int places_ = 0, perPlace_ = 1, written_ = 0;
};

const Largest& Element() {
  static const Largest l;
  return l;
}

const std::wstring& ElementXml() {
  static const std::wstring xml = ElementWriter(*Element().grid->m_pTable).Xml(Element());
  return xml;
}

void BM_PropertyTreeParseAndWrite(benchmark::State& state) {
  // The element is made before the clock starts: a short run may time a single iteration.
  const std::wstring& xml = ElementXml();
  for (auto _ : state) {
    std::wistringstream in(xml);
    wptree tree;
    boost::property_tree::read_xml(in, tree);
    std::wostringstream out;
    boost::property_tree::write_xml(out, tree,
                                    boost::property_tree::xml_writer_make_settings<std::wstring>(L' ', 0, L"utf-8"));
    benchmark::DoNotOptimize(out.str());
  }
  state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_PropertyTreeParseAndWrite)->Unit(benchmark::kMillisecond);

void BM_LoadIntoGrid(benchmark::State& state) {
  const Largest& l = Element();
  long rows = 0;
  for (auto _ : state) {
    // Built anew so that no load finds rows of the one before; making and destroying both objects
    // is part of the measured time.
    edit_test::FakeElementDlg dlg;
    CEsfXmlDialogAdapter adapter(l.type, &dlg, nullptr);
    dlg.Show(ESF_PAGE_GRID);
    if (!adapter.LoadXml(ElementXml(), l.def->Prefiksy()) || !adapter.LoadPage(ESF_PAGE_GRID))
      state.SkipWithError("load failed");
    rows = dlg.Recordset(ESF_PAGE_GRID, ESF_GRID_CONTROL)->GetRecordCount();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LoadIntoGrid)->Unit(benchmark::kMillisecond);

void BM_SaveFromGrid(benchmark::State& state) {
  const Largest& l = Element();
  edit_test::FakeElementDlg dlg;
  CEsfXmlDialogAdapter adapter(l.type, &dlg, nullptr);
  dlg.Show(ESF_PAGE_GRID);
  // Loading stays outside the loop, so only SaveXml is timed, on a grid in which nothing has been
  // edited.
  if (!adapter.LoadXml(ElementXml(), l.def->Prefiksy()) || !adapter.LoadPage(ESF_PAGE_GRID))
    state.SkipWithError("load failed");
  std::wstring text;
  for (auto _ : state) {
    EsfFieldErrors errors;
    if (!adapter.SaveXml(errors, text)) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_SaveFromGrid)->Unit(benchmark::kMillisecond);

}  // namespace
