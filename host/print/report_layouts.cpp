// The layouts of the report types: the statement header with its signatures, the introduction, the
// financial tables, the additional information, and a list grid as it is shown. Captions are the
// printout's own; texts are printed as handed over, amounts as Polish statements print them and
// yes-or-no elements as Tak or Nie.
#include <algorithm>
#include <memory>
#include <utility>

#include "host/print/pdf_canvas.h"
#include "host/print/report.h"

namespace esf::host::print {

namespace {

typedef ReportTable::Row Row;

const std::string kNone;

std::string Value(const Row& row, std::string_view field) { return row.Value(field); }

const ReportTable& Rows(const Report& r, const std::string& source) {
  static const ReportTable none;
  auto it = r.sources.find(source);
  return it == r.sources.end() ? none : it->second;
}

const std::string& Parameter(const Report& r, const std::string& name) {
  auto it = r.parameters.find(name);
  return it == r.parameters.end() ? kNone : it->second;
}

// An amount as Polish statements print it: a decimal comma, at least two decimals, the thousands set
// apart by a no-break space (an amount never wraps inside), a minus before a negative one. A text that is
// no decimal number stays as it is, and no digit is dropped.
std::string Amount(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return text;
  const std::string s = text.substr(first, last - first + 1);
  size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '-' || s[0] == '+') i = 1;
  const size_t dot = s.find('.', i);
  std::string whole = s.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
  std::string fraction = dot == std::string::npos ? std::string() : s.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return text;
  for (const std::string* part : {&whole, &fraction})
    for (char c : *part)
      if (c < '0' || c > '9') return text;
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  fraction.resize(std::max<size_t>(fraction.size(), 2), '0');
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string grouped;
  for (size_t k = 0; k < whole.size(); ++k) {
    if (k > 0 && (whole.size() - k) % 3 == 0) grouped += "\u00a0";
    grouped += whole[k];
  }
  return (negative && !zero ? "-" : "") + grouped + "," + fraction;
}

// An xsd:boolean as the printout says it.
std::string YesNo(const std::string& text) {
  if (text == "true" || text == "1") return "Tak";
  if (text == "false" || text == "0") return "Nie";
  return text;
}

// ---- 436: the statement header ----

void Header(const Report& r, PdfCanvas& c) {
  c.Heading("Sprawozdanie finansowe", 18);
  if (!r.objectName.empty()) c.LabelValue("Nazwa", r.objectName);
  const ReportTable& sf = Rows(r, "SF");
  const Row h = sf.empty() ? Row() : sf.front();
  // The date given at the approval is the date the statement was drawn up on, and it outlives a withdrawn
  // approval: a statement that is not approved is marked so, whatever date it carries.
  const std::string& drawnUp = Value(h, "sfn_DataZatwierdzenia");
  const bool approved = r.approved >= 0 ? r.approved == 1 : !drawnUp.empty();
  if (!approved) c.Paragraph("Sprawozdanie niezatwierdzone", 12, true);
  c.LabelValue("Okres sprawozdawczy", Value(h, "sfn_OkresOd") + " – " + Value(h, "sfn_OkresDo"));
  c.LabelValue("Data sporządzenia", drawnUp.empty() ? "nie podano" : drawnUp);
  c.LabelValue("Kod sprawozdania", Value(h, "sf_KodSpr"));
  c.LabelValue("Kod systemowy", Value(h, "sf_KodSys"));
  c.LabelValue("Wersja schematu", Value(h, "sfn_WersjaSchemy"));
  c.LabelValue("Wariant", Value(h, "sfn_Wariant"));
  c.Space(8);
  c.Heading("Podpisy", 13);
  const ReportTable& signatures = Rows(r, "Podpisy");
  // A statement whose signed data could not be read is signed all the same: why it shows no signatures is said.
  if (const std::string& unread = Parameter(r, "PodpisyNieodczytane"); !unread.empty()) {
    c.Paragraph(unread, 10, true);
    return;
  }
  if (signatures.empty()) {
    c.Paragraph("Sprawozdanie nie zostało podpisane.", 10, true);
    return;
  }
  std::vector<PdfRow> rows;
  for (size_t i = 0; i < signatures.size(); ++i)
    rows.push_back({{Value(signatures[i], "SimpleName"), Value(signatures[i], "SigningTime")}});
  c.Table({{"Podpisujący", 0.6, false}, {"Czas złożenia podpisu", 0.4, false}}, rows);
}

// ---- 437: the introduction ----

struct Field {
  const char* column;
  const char* caption;  // for a yes-or-no element, the statement whose truth Tak affirms
  bool yesNo = false;
};

struct Section {
  const char* title;
  std::vector<Field> fields;
};

const std::vector<Section>& IntroductionSections() {
  static const std::vector<Section> s = {
      {"Dane jednostki", {{"NazwaFirmy", "Nazwa"}, {"NIP", "NIP"}, {"Krs", "KRS"}, {"KodPKD", "Kody PKD"}}},
      {"Siedziba",
       {{"di_Wojewodztwo", "Województwo"},
        {"di_Powiat", "Powiat"},
        {"di_Gmina", "Gmina"},
        {"di_Miejscowosc", "Miejscowość"}}},
      {"Adres",
       {{"adr_KodKraju", "Kraj"},
        {"adr_Wojewodztwo", "Województwo"},
        {"adr_Powiat", "Powiat"},
        {"adr_Gmina", "Gmina"},
        {"adr_Ulica", "Ulica"},
        {"adr_NrDomu", "Nr domu"},
        {"adr_NrLokalu", "Nr lokalu"},
        {"adr_Miejscowosc", "Miejscowość"},
        {"adr_KodPocztowy", "Kod pocztowy"},
        {"adr_Poczta", "Poczta"}}},
      {"Adres przedsiębiorcy zagranicznego",
       {{"zg_KodKraju", "Kraj"},
        {"zg_KodPocztowy", "Kod pocztowy"},
        {"zg_Miejscowosc", "Miejscowość"},
        {"zg_Ulica", "Ulica"},
        {"zg_NrDomu", "Nr domu"},
        {"zg_NrLokalu", "Nr lokalu"}}},
      {"Czas trwania działalności jednostki", {{"DataOd", "Od"}, {"DataDo", "Do"}, {"DataOpis", "Opis"}}},
      {"Okres objęty sprawozdaniem finansowym", {{"OkresOd", "Od"}, {"OkresDo", "Do"}}},
      {"Zasady sporządzenia sprawozdania",
       {{"DaneLaczne", "Sprawozdanie zawiera dane łączne", true},
        {"Uproszczenia", "Uproszczenia"},
        {"Kontynuacja", "Sprawozdanie sporządzone przy założeniu kontynuowania działalności", true},
        // The element says that there are no threats: true is good news.
        {"Zagrozenia", "Brak okoliczności wskazujących na zagrożenie kontynuowania działalności", true},
        {"OpisZagrozenia", "Opis zagrożeń"},
        {"Polaczenie", "Sprawozdanie sporządzone po połączeniu spółek", true},
        {"MetodaRozliczenia", "Metoda rozliczenia połączenia"},
        {"Zasady", "Zasady (polityka) rachunkowości"},
        {"Wycena", "Metody wyceny aktywów i pasywów"},
        {"Wynik", "Ustalenie wyniku finansowego"},
        {"Sposob", "Sposób sporządzenia sprawozdania"},
        {"Pozostale", "Pozostałe zasady"}}},
  };
  return s;
}

void Introduction(const Report& r, PdfCanvas& c) {
  c.Heading("Wprowadzenie do sprawozdania finansowego", 18);
  const ReportTable& main = Rows(r, "SF_main");
  const Row v = main.empty() ? Row() : main.front();
  std::map<std::string, std::string> rest;
  v.ForEach([&](const std::string& field, std::string_view text) { rest[field] = text; });
  for (const Section& s : IntroductionSections()) {
    bool titled = false;
    for (const Field& f : s.fields) {
      rest.erase(f.column);
      const std::string& text = Value(v, f.column);
      if (text.empty()) continue;
      if (!titled) c.Heading(s.title, 12);
      titled = true;
      // A yes-or-no element's caption is a whole statement: it takes the line, the answer stands after it.
      if (f.yesNo)
        c.LabelValue(f.caption, YesNo(text), 0.88);
      else
        c.LabelValue(f.caption, text);
    }
  }
  // Columns that no section names still print, under their own names.
  if (!rest.empty()) c.Heading("Pozostałe informacje", 12);
  for (const auto& [field, text] : rest) c.LabelValue(field, text);
  const ReportTable& items = Rows(r, "SF_userfields");
  if (items.empty()) return;
  c.Heading("Informacje uzupełniające", 12);
  c.Table({{"Pozycja", 0.35, false}, {"Opis", 0.65, false}}, items.size(), [&](size_t i) {
    return PdfRow{{Value(items[i], "NazwaPozycji"), Value(items[i], "Opis")}};
  });
}

// ---- 438: balance sheet, profit and loss, changes in equity, cash flow ----

// The printout indents a position's name with blanks, one more for each level below the first; bold
// marks the positions at the top.
PdfRow PositionRow(const std::string& name, std::vector<std::string> amounts, bool boldTop) {
  const size_t blanks = name.find_first_not_of(' ');
  PdfRow row;
  row.cells.push_back(blanks == std::string::npos ? std::string() : name.substr(blanks));
  for (std::string& a : amounts) row.cells.push_back(std::move(a));
  row.indent = (blanks == std::string::npos ? 0 : static_cast<double>(blanks)) * 6;
  row.bold = boldTop && blanks == 0;
  return row;
}

void Positions(const Report& r, PdfCanvas& c) {
  const std::string& title = Parameter(r, "Ustawa");
  c.Heading(title.empty() ? "Sprawozdanie finansowe" : title, 16);
  const std::string& info = Parameter(r, "Informacje");
  if (!info.empty()) c.Paragraph(info, 10, true);
  const ReportTable& main = Rows(r, "SF_main");
  bool restated = false;
  for (size_t i = 0; i < main.size() && !restated; ++i) restated = !Value(main[i], "KwotaB1").empty();
  std::vector<PdfColumn> columns;
  if (restated)
    columns = {{"Pozycja", 0.49, false},
               {"Rok bieżący", 0.17, true},
               {"Rok poprzedni", 0.17, true},
               {"Rok poprzedni (dane przekształcone)", 0.17, true}};
  else
    columns = {{"Pozycja", 0.6, false}, {"Rok bieżący", 0.2, true}, {"Rok poprzedni", 0.2, true}};
  c.Table(columns, main.size(), [&](size_t i) {
    const Row p = main[i];
    std::vector<std::string> amounts = {Amount(Value(p, "KwotaA")), Amount(Value(p, "KwotaB"))};
    if (restated) amounts.push_back(Amount(Value(p, "KwotaB1")));
    return PositionRow(Value(p, "Nazwa"), std::move(amounts), true);
  });
}

// ---- 439: additional information ----

// A year's amount: the amount itself, or the total and its parts.
std::string TaxAmount(const Row& p, const char* whole, const char* prefix) {
  const std::string& own = Value(p, whole);
  if (!own.empty()) return Amount(own);
  const std::string base = prefix;
  std::string text = Amount(Value(p, base + "KwotaA"));
  const std::pair<const char*, const char*> parts[] = {{"KwotaB", "z zysków kapitałowych: "},
                                                       {"KwotaC", "z innych źródeł przychodów: "}};
  for (const auto& [field, caption] : parts) {
    const std::string& part = Value(p, base + field);
    if (!part.empty()) text += (text.empty() ? "" : "\n") + std::string(caption) + Amount(part);
  }
  return text;
}

std::string LegalBasis(const Row& p) {
  std::string text;
  const std::pair<const char*, const char*> parts[] = {
      {"Artykul", "art. "}, {"Ustep", "ust. "}, {"Punkt", "pkt "}, {"Litera", "lit. "}};
  for (const auto& [field, caption] : parts) {
    const std::string& part = Value(p, field);
    if (!part.empty()) text += (text.empty() ? "" : " ") + std::string(caption) + part;
  }
  return text;
}

void AdditionalInformation(const Report& r, PdfCanvas& c) {
  c.Heading("Dodatkowe informacje i objaśnienia", 16);
  const std::string& info = Parameter(r, "Informacje");
  if (!info.empty()) c.Paragraph(info, 10, true);
  const ReportTable& descriptions = Rows(r, "SF_opis");
  if (!descriptions.empty()) c.Heading("Informacje i objaśnienia", 12);
  for (size_t i = 0; i < descriptions.size(); ++i) {
    const std::string description = Value(descriptions[i], "Opis"), file = Value(descriptions[i], "Plik");
    if (!description.empty()) c.Paragraph(description);
    if (!file.empty()) c.LabelValue("Załącznik", file);
  }
  const ReportTable& tax = Rows(r, "SF_main");
  if (tax.empty()) return;
  c.Heading(
      "Rozliczenie różnicy pomiędzy podstawą opodatkowania podatkiem dochodowym a wynikiem finansowym "
      "(zyskiem, stratą) brutto",
      12);
  c.Table({{"Pozycja", 0.4, false},
           {"Rok bieżący", 0.18, true},
           {"Rok poprzedni", 0.18, true},
           {"Podstawa prawna", 0.24, false}},
          tax.size(), [&](size_t i) {
            const Row p = tax[i];
            return PositionRow(Value(p, "NazwaPola"),
                               {TaxAmount(p, "RokBiezacy", "RB"), TaxAmount(p, "RokPoprzedni", "RP"), LegalBasis(p)},
                               false);
          });
}

// Every page names the entity and its balance-sheet date, as the printout hands them over; the
// introduction holds both itself.
PdfPageFrame FrameOf(const Report& r) {
  PdfPageFrame frame;
  const ReportTable& main = Rows(r, "SF_main");
  const Row intro = r.type == 437 && !main.empty() ? main.front() : Row();
  frame.headLeft = Parameter(r, "Jednostka");
  if (frame.headLeft.empty()) frame.headLeft = Value(intro, "NazwaFirmy");
  std::string day = Parameter(r, "DzienBilansowy");
  if (day.empty()) day = Value(intro, "OkresDo");
  if (!day.empty()) frame.headRight = "Dzień bilansowy: " + day;
  if (!r.printDate.empty()) frame.footLeft = "Data wydruku: " + r.printDate;
  return frame;
}

// ---- 450: a list grid as it is shown ----

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    out.push_back(text.substr(from, at - from));
  if (from < text.size()) out.push_back(text.substr(from));
  return out;
}

void Grid(const Report& r, PdfCanvas& c) {
  const std::string& title = Parameter(r, "Tytul");
  if (!title.empty()) c.Heading(title, 14);
  const std::vector<std::string> fields = Lines(Parameter(r, "Pola"));
  std::vector<std::string> captions = Lines(Parameter(r, "Naglowki"));
  captions.resize(fields.size());
  if (fields.empty()) {
    c.Paragraph("Lista nie ma kolumn.", 10, true);
    return;
  }
  std::vector<PdfColumn> columns;
  for (const std::string& caption : captions) columns.push_back({caption, 1.0 / double(fields.size()), false});
  const ReportTable& grid = Rows(r, "Grid");
  c.Table(columns, grid.size(), [&](size_t i) {
    PdfRow shown;
    for (const std::string& field : fields) shown.cells.push_back(Value(grid[i], field));
    return shown;
  });
}

typedef void (*Layout)(const Report&, PdfCanvas&);

Layout LayoutOf(long type) {
  switch (type) {
    case 436:
      return Header;
    case 437:
      return Introduction;
    case 438:
      return Positions;
    case 439:
      return AdditionalInformation;
    case 450:
      return Grid;
    default:
      return nullptr;
  }
}

}  // namespace

// The renderer's entry points, which the host's report.h functions reach once they have loaded it.
extern "C" __attribute__((visibility("default"))) bool EsfPdfHasLayout(long type) { return LayoutOf(type) != nullptr; }

extern "C" [[nodiscard]] __attribute__((visibility("default"))) int EsfPdfRenderReport(const Report* report, int copies,
                                                                                       bool exactCount,
                                                                                       const PdfSink* sink,
                                                                                       std::string* error) {
  const Layout layout = LayoutOf(report->type);
  if (!layout) {
    *error = "no layout for report type " + std::to_string(report->type);
    return static_cast<int>(Rendered::kFailed);
  }
  const PdfPageFrame frame = FrameOf(*report);
  // The pages are counted first by a canvas that keeps nothing, so that each page can be drawn as soon as it
  // is full and still name the count.
  const auto measure = [&](bool compact) {
    PdfCanvas canvas(frame, compact, !exactCount);
    layout(*report, canvas);
    return std::make_pair(canvas.Pages(), canvas.LastPageFill());
  };
  auto [pages, fill] = measure(false);
  bool compact = false;
  // A few lines left alone on a last page go on the page before when the tighter layout makes room for them.
  if (pages > 1 && fill < 0.25) {
    const int tight = measure(true).first;
    if (tight < pages) {
      compact = true;
      pages = tight;
    }
  }
  PdfCanvas canvas(frame, compact, pages, *sink);
  for (int copy = 0; copy < std::max(copies, 1); ++copy) {
    layout(*report, canvas);
    // Every foot named the count: the pages drawn must be as many.
    if (canvas.Pages() != pages) {
      *error = "the pages were miscounted";
      return static_cast<int>(exactCount ? Rendered::kFailed : Rendered::kMiscounted);
    }
    canvas.EndCopy();
  }
  return static_cast<int>(canvas.Finish(error) ? Rendered::kDone : Rendered::kFailed);
}

}  // namespace esf::host::print
