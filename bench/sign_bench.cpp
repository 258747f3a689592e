// Printing, signing and taking in a signed statement as whole processes, each beside its floor: the same job
// done by the standard tools.
// - `esf print --part 5` (the additional information, its attachments' file names but not their contents)
//   against the part read from its stored pieces by SQLite, parsed by libxml2's streaming reader and the
//   same text laid out into a PDF by pango: each position the printout's row of four cells (its name, each
//   year's amounts with their captions, the legal basis written out) in the same fonts and column widths,
//   on pages with a running head, the table's header and a foot (this program's own `--floor-print-table`,
//   a process of its own); and, a line "(texts only)" below, the same runs against the earlier floor that
//   sets only the part's texts as they are stored, a paragraph each (`--floor-print`), far fewer glyphs;
// - `esf sign` of an approved statement against sqlite3 reading the statement, `xmlsec1 --sign` of a
//   template of the very signature esf makes (the same references, transforms and signed properties) and
//   sqlite3 storing the signed file;
// - `esf import-signed` of the signed file (which reads and verifies its signatures and compares its
//   content with the statement) against `xmlsec1 --verify` of it, trusting the signer's authority, and
//   sqlite3 storing it.
// The statements are Jednostka inna ones grown to 1, 16 and 96 MiB (or the sizes given) by copies of a note or
// of a user row (distinct-rows: each row with amounts and a name of its own, so that no two cells print the
// same text), imported, approved and exported as the main job's road does; each esf run works in a fresh copy
// of the approved database. The table gives medians of the processor time (user and system), the medians of each run's
// time over that of its floor run just before it, and the peaks (a floor of several processes: the sum of
// their times, the largest of their peaks).
//
//   bench_sign_bench [--runs N] [--keep] [--mib 1,16,96] [LABEL...]   (labels: notes, attachments, user-rows,
//                                                                        distinct-rows)
//   ESF_BENCH_BIN=/other/build/bin/esf LD_LIBRARY_PATH=/other/build/lib bench_sign_bench   (another esf)
#include <cairo-pdf.h>
#include <libxml/xmlreader.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pango/pangocairo.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_runs.h"
#include "bench_statement.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

const std::string kEsf = EsfBinary();

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A test authority and a signer's RSA key with its certificate from it, as PEM files; the signer's key and
// certificate together in the certificate folder, as the connector reads them.
struct Keys {
  std::string ca, key, cert, folder;
};

Keys MakeKeys(const fs::path& dir) {
  const auto certificate = [](EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ca ? 1 : 2);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(issuer ? issuer : cert));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         ca ? std::vector<std::pair<int, const char*>>{{NID_basic_constraints, "critical,CA:TRUE"},
                                                       {NID_key_usage, "critical,keyCertSign"}}
            : std::vector<std::pair<int, const char*>>{{NID_key_usage, "critical,digitalSignature,nonRepudiation"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
  };
  const auto pem = [](const fs::path& file, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
  };
  Keys k{(dir / "ca.pem").string(), (dir / "signer.key").string(), (dir / "signer.pem").string(),
         (dir / "klucze").string()};
  fs::create_directories(k.folder);
  EVP_PKEY* caKey = EVP_RSA_gen(2048);
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* ca = certificate(caKey, "Testowy urząd certyfikacji", nullptr, nullptr, true);
  X509* cert = certificate(key, "Jan Kowalski", ca, caKey, false);
  pem(k.ca, ca, nullptr);
  pem(k.key, nullptr, key);
  pem(k.cert, cert, nullptr);
  pem(fs::path(k.folder) / "jan-kowalski.pem", cert, key);
  X509_free(cert);
  X509_free(ca);
  EVP_PKEY_free(key);
  EVP_PKEY_free(caKey);
  return k;
}

// A statement of the shape whose first `element` (after `after`, when given) is repeated until the file
// holds about `bytes`. distinct: each copy's amounts and the number in its names are its own, as in a real
// statement, rather than the first's again.
std::string Grown(const fs::path& dir, const std::string& label, const Shape& shape, const std::string& element,
                  const std::string& after, size_t bytes, bool distinct = false) {
  Statement s(shape, (dir / label).string());
  const std::string text = Slurp(s.file);
  const std::string open = "<" + element + ">", close = "</" + element + ">";
  const size_t begin = text.find(open, after.empty() ? 0 : text.find(after));
  const size_t end = begin == std::string::npos ? begin : text.find(close, begin);
  if (end == std::string::npos) {
    std::fprintf(stderr, "the element to grow %s by is not in its file\n", label.c_str());
    std::exit(1);
  }
  const std::string_view copy(text.data() + begin, end + close.size() - begin);
  std::string grown(text, 0, end + close.size());
  unsigned amount = 0, name = 0;
  for (size_t size = text.size(); size + copy.size() <= bytes; size += copy.size()) {
    if (!distinct) {
      grown += copy;
      continue;
    }
    // The template's amounts are "123456.78" and its names end in " 0".
    ++name;
    for (size_t from = 0;;) {
      const size_t a = copy.find("123456.78", from), n = copy.find(" 0</", from);
      const size_t at = std::min(a, n);
      grown.append(copy, from, at == std::string::npos ? std::string::npos : at - from);
      if (at == std::string::npos) break;
      if (at == a) {
        amount = amount * 1103515245u + 12345u;
        grown += std::to_string(100000 + amount % 900000) + "." + std::to_string(10 + amount % 90);
        from = a + 9;
      } else {
        grown += " " + std::to_string(name) + "</";
        from = n + 4;
      }
    }
  }
  grown.append(text, end + close.size());
  const fs::path file = dir / (label + ".xml");
  WriteText(file, grown);
  return file.string();
}

// The statement with the signature of `signedFile` as an xmlsec1 template: its digests, value and
// certificate emptied, for xmlsec1 to fill in again.
std::string Template(const std::string& signedFile) {
  std::string text = Slurp(signedFile);
  const auto empty = [&](const std::string& name, size_t from, size_t to) {
    const std::string open = "<ds:" + name + ">", close = "</ds:" + name + ">";
    for (size_t at = text.find(open, from); at < to && at != std::string::npos; at = text.find(open, at)) {
      at += open.size();
      const size_t end = text.find(close, at);
      to -= end - at;
      text.erase(at, end - at);
    }
  };
  const size_t info = text.find("<ds:SignedInfo"), infoEnd = text.find("</ds:SignedInfo>");
  if (info == std::string::npos || infoEnd == std::string::npos) return std::string();
  empty("DigestValue", info, infoEnd);
  empty("SignatureValue", info, text.size());
  empty("X509Certificate", info, text.size());
  return text;
}

struct Measure {
  double cpuMs = 0, ms = 0, peakMiB = 0;
  double refCpuMs = 0, refMs = 0, refPeakMiB = 0;
  double cpuRatio = 0, wallRatio = 0;  // medians of each run's time over its floor run's
  bool ok = true;
};

// The processes of a floor one after another: the sum of their times, the largest peak, the first failure.
Run Floor(const fs::path& dir, const std::vector<std::vector<std::string>>& steps) {
  Run all;
  all.status = 0;
  for (const std::vector<std::string>& step : steps) {
    const Run r = Spawn(step, (dir / "ref.txt").string(), (dir / "ref.err").string());
    all.ms += r.ms;
    all.cpuMs += r.cpuMs;
    all.peakMiB = std::max(all.peakMiB, r.peakMiB);
    if (r.status != 0) {
      all.status = r.status;
      break;
    }
  }
  return all;
}

// Runs the floor's steps and then `args` (after `prepare`) that many times; `done` says whether the esf run
// did what it should.
// With a second floor (floor2 not empty, also given) each run is measured against it too, that floor run
// just before the first's.
template <typename Prepare, typename Done>
Measure Pair(int runs, const fs::path& dir, const std::vector<std::string>& args,
             const std::vector<std::vector<std::string>>& floor, Prepare prepare, Done done,
             const std::vector<std::vector<std::string>>& floor2 = {}, Measure* also = nullptr) {
  std::vector<double> cpu, wall, refCpu, refWall, cpuRatios, wallRatios, ref2Cpu, ref2Wall, cpu2Ratios, wall2Ratios;
  Measure m;
  const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  for (int i = 0; i < runs; ++i) {
    const Run ref2 = floor2.empty() ? Run{} : Floor(dir, floor2);
    const Run ref = Floor(dir, floor);
    prepare();
    const Run r = Spawn(args, out, err);
    if (ref.status != 0 || r.status != 0 || !done()) {
      std::fprintf(stderr, "%s: exit %d (floor %d): %s%s\n", args[5].c_str(), r.status, ref.status,
                   Slurp(err).substr(0, 400).c_str(), Slurp((dir / "ref.err").string()).substr(0, 400).c_str());
      m.ok = false;
    }
    cpu.push_back(r.cpuMs);
    wall.push_back(r.ms);
    refCpu.push_back(ref.cpuMs);
    refWall.push_back(ref.ms);
    if (ref.cpuMs > 0) cpuRatios.push_back(r.cpuMs / ref.cpuMs);
    if (ref.ms > 0) wallRatios.push_back(r.ms / ref.ms);
    m.peakMiB = std::max(m.peakMiB, r.peakMiB);
    m.refPeakMiB = std::max(m.refPeakMiB, ref.peakMiB);
    if (also && !floor2.empty()) {
      if (ref2.status != 0) also->ok = false;
      ref2Cpu.push_back(ref2.cpuMs);
      ref2Wall.push_back(ref2.ms);
      if (ref2.cpuMs > 0) cpu2Ratios.push_back(r.cpuMs / ref2.cpuMs);
      if (ref2.ms > 0) wall2Ratios.push_back(r.ms / ref2.ms);
      also->refPeakMiB = std::max(also->refPeakMiB, ref2.peakMiB);
    }
  }
  m.cpuMs = Median(cpu);
  m.ms = Median(wall);
  m.refCpuMs = Median(refCpu);
  m.refMs = Median(refWall);
  m.cpuRatio = Median(cpuRatios);
  m.wallRatio = Median(wallRatios);
  if (also && !floor2.empty()) {
    also->cpuMs = m.cpuMs;
    also->ms = m.ms;
    also->peakMiB = m.peakMiB;
    also->refCpuMs = Median(ref2Cpu);
    also->refMs = Median(ref2Wall);
    also->cpuRatio = Median(cpu2Ratios);
    also->wallRatio = Median(wall2Ratios);
    also->ok = also->ok && m.ok;
  }
  return m;
}

// The status of the statement's sending row (-1 when there is none).
int SendingStatus(const std::string& db) {
  sqlite3* handle = nullptr;
  int status = -1;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT sfw_Status FROM es_WysylkaElektroniczna", -1, &query, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
      status = sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
  }
  sqlite3_close(handle);
  return status;
}

bool Execute(const std::string& db, const char* sql) {
  sqlite3* handle = nullptr;
  const bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK &&
                  sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(handle);
  return ok;
}

// The element id of the statement's part, or 0.
long PartElement(const std::string& db, int part) {
  sqlite3* handle = nullptr;
  long id = 0;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT sfe_Id FROM es_SprawozdanieFinElement WHERE sfe_Rodzaj = ?", -1, &query,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_int(query, 1, part) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
      id = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
  }
  sqlite3_close(handle);
  return id;
}

// The part's stored pieces read by SQLite: a count of UTF-16 units and the text as UTF-16LE.
bool StoredPart(const std::string& db, long element, std::string& stored) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* query = nullptr;
  const bool asked = sqlite3_prepare_v2(handle,
                                        "SELECT sfex_Dane FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = ? "
                                        "ORDER BY sfex_Numer",
                                        -1, &query, nullptr) == SQLITE_OK &&
                     sqlite3_bind_int64(query, 1, element) == SQLITE_OK;
  while (asked && sqlite3_step(query) == SQLITE_ROW)
    stored.append(static_cast<const char*>(sqlite3_column_blob(query, 0)), size_t(sqlite3_column_bytes(query, 0)));
  sqlite3_finalize(query);
  sqlite3_close(handle);
  return asked && stored.size() >= 4;
}

// The printout's floor, as a process of its own: the part's stored pieces read by SQLite, the text parsed by
// libxml2's streaming reader keeping the texts the printout shows (all but the attachments' contents), and
// those laid out by pango into the PDF, a paragraph each. The stored form is a count of UTF-16 units and the
// text as UTF-16LE.
int PrintFloor(const std::string& db, long element, const std::string& pdf) {
  std::string stored;
  if (!StoredPart(db, element, stored)) return 1;
  xmlTextReaderPtr reader = xmlReaderForMemory(stored.data() + 4, int(stored.size() - 4), nullptr, "UTF-16LE",
                                               XML_PARSE_NONET | XML_PARSE_HUGE);
  std::vector<std::string> shown;
  bool content = false;  // inside an attachment's content
  int read = 0;
  while (reader && (read = xmlTextReaderRead(reader)) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    const char* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
    if (type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_END_ELEMENT)
      content = type == XML_READER_TYPE_ELEMENT && !xmlTextReaderIsEmptyElement(reader) &&
                std::strcmp(local, "Zawartosc") == 0;
    else if (type == XML_READER_TYPE_TEXT && !content)
      shown.emplace_back(reinterpret_cast<const char*>(xmlTextReaderConstValue(reader)));
  }
  xmlFreeTextReader(reader);
  if (read != 0) return 1;
  constexpr double kWidth = 595, kHeight = 842, kMargin = 40;
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 9");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, int((kWidth - 2 * kMargin) * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  double y = kMargin;
  for (const std::string& text : shown) {
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    if (y + double(height) / PANGO_SCALE > kHeight - kMargin && y > kMargin) {
      cairo_show_page(cr);
      y = kMargin;
    }
    cairo_move_to(cr, kMargin, y);
    pango_cairo_show_layout(cr, layout);
    y += double(height) / PANGO_SCALE;
  }
  cairo_show_page(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? 0 : 1;
}

// An amount as the printout writes it: a decimal comma, two decimals, thousands apart by a no-break space.
std::string PolishAmount(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = text.substr(negative ? 1 : 0);
  const size_t dot = digits.find('.');
  const std::string whole = digits.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : digits.substr(dot + 1);
  fraction.resize(std::max<size_t>(fraction.size(), 2), '0');
  std::string out = negative ? "-" : "";
  for (size_t i = 0; i < whole.size(); ++i)
    out += (i > 0 && (whole.size() - i) % 3 == 0 ? "\u00a0" : "") + whole.substr(i, 1);
  return out + "," + fraction;
}

// The printout's floor that sets the same text as the printout: the part read and parsed as by PrintFloor,
// each position (an element with amounts) made the printout's row of four cells (its name; each year's
// amount with its parts under their captions; the legal basis written out), every other shown text a
// paragraph, laid out by pango in the printout's fonts and column widths, a cell a layout, onto pages with
// a running head, the table's header and a foot.
int PrintFloorTable(const std::string& db, long element, const std::string& pdf) {
  std::string stored;
  if (!StoredPart(db, element, stored)) return 1;
  constexpr double kWidth = 595.28, kHeight = 841.89, kMargin = 42, kText = kWidth - 2 * kMargin, kPad = 3;
  constexpr double kShares[] = {0.4, 0.18, 0.18, 0.24};
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // Sizes in points on the page, as the printout sets them.
  PangoContext* context = pango_cairo_create_context(cr);
  pango_cairo_context_set_resolution(context, 72);
  const auto layoutOf = [&](const char* font, double width, bool right) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_width(layout, width > 0 ? int(width * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    return layout;
  };
  std::vector<PangoLayout*> cells, titles;
  for (size_t i = 0; i < 4; ++i) {
    cells.push_back(layoutOf("DejaVu Sans 9", kShares[i] * kText - 2 * kPad, i == 1 || i == 2));
    titles.push_back(layoutOf("DejaVu Sans Bold 8.5", kShares[i] * kText - 2 * kPad, i == 1 || i == 2));
  }
  const char* const kTitles[] = {"Pozycja", "Rok bieżący", "Rok poprzedni", "Podstawa prawna"};
  for (size_t i = 0; i < 4; ++i) pango_layout_set_text(titles[i], kTitles[i], -1);
  PangoLayout* paragraph = layoutOf("DejaVu Sans 10", kText, false);
  PangoLayout* frame = layoutOf("DejaVu Sans 8", 0, false);
  int page = 1;
  double y = 0;
  const auto show = [&](PangoLayout* layout, double x, double at) {
    cairo_move_to(cr, x, at);
    pango_cairo_show_layout(cr, layout);
  };
  const auto height = [](PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return double(h) / PANGO_SCALE;
  };
  const auto rule = [&](double at) {
    cairo_move_to(cr, kMargin, at);
    cairo_line_to(cr, kMargin + kText, at);
    cairo_stroke(cr);
  };
  const auto begin = [&] {
    pango_layout_set_text(frame, "Spółka z ograniczoną odpowiedzialnością", -1);
    show(frame, kMargin, kMargin);
    pango_layout_set_text(frame, "Dzień bilansowy: 2020-12-31", -1);
    show(frame, kMargin + kText * 0.7, kMargin);
    rule(kMargin + 12);
    y = kMargin + 18;
  };
  const auto end = [&] {
    pango_layout_set_text(frame, ("Data wydruku: 2021-04-01    Strona " + std::to_string(page)).c_str(), -1);
    show(frame, kMargin, kHeight - kMargin - 10);
    cairo_show_page(cr);
    ++page;
  };
  bool header = false;  // the table's header is on this page
  const auto room = [&](double h) {
    if (y + h <= kHeight - kMargin - 20) return;
    end();
    begin();
    header = false;
  };
  const auto row = [&](const std::vector<std::string>& texts) {
    double h = 0;
    for (size_t i = 0; i < 4; ++i) {
      pango_layout_set_text(cells[i], texts[i].c_str(), int(texts[i].size()));
      h = std::max(h, height(cells[i]));
    }
    room(h + 2 * kPad);
    if (!header) {
      room(h + 40);
      double x = kMargin, title = 0;
      for (size_t i = 0; i < 4; ++i, x += kShares[i - 1] * kText) {
        show(titles[i], x + kPad, y + kPad);
        title = std::max(title, height(titles[i]));
      }
      y += title + 2 * kPad;
      rule(y);
      header = true;
    }
    double x = kMargin;
    for (size_t i = 0; i < 4; ++i, x += kShares[i - 1] * kText) show(cells[i], x + kPad, y + kPad);
    y += h + 2 * kPad;
    rule(y);
  };
  begin();
  xmlTextReaderPtr reader = xmlReaderForMemory(stored.data() + 4, int(stored.size() - 4), nullptr, "UTF-16LE",
                                               XML_PARSE_NONET | XML_PARSE_HUGE);
  std::vector<std::string> path;  // the open elements' local names
  std::string name, basis;
  std::string amounts[2][3];  // this year's and last year's: the amount and its two parts
  int read = 0;
  while (reader && (read = xmlTextReaderRead(reader)) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    const std::string local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
    if (type == XML_READER_TYPE_ELEMENT) {
      if (!xmlTextReaderIsEmptyElement(reader)) path.push_back(local);
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      path.pop_back();
      if (local != "Kwoty") continue;
      // A position's amounts are all read: its row.
      std::vector<std::string> texts{name, "", "", basis};
      for (int year = 0; year < 2; ++year) {
        std::string& cell = texts[size_t(year) + 1];
        const char* const kCaptions[] = {"", "z zysków kapitałowych: ", "z innych źródeł przychodów: "};
        for (int part = 0; part < 3; ++part)
          if (!amounts[year][part].empty())
            cell += (cell.empty() ? "" : "\n") + std::string(kCaptions[part]) + PolishAmount(amounts[year][part]);
        for (std::string& a : amounts[year]) a.clear();
      }
      row(texts);
      name.clear();
      basis.clear();
    } else if (type == XML_READER_TYPE_TEXT && !path.empty()) {
      const std::string text = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
      const std::string& parent = path.back();
      const bool inAmounts = std::find(path.begin(), path.end(), "Kwoty") != path.end();
      if (parent == "Zawartosc") continue;
      if (parent == "NazwaPozycji" && !inAmounts) {
        name = text;
      } else if (inAmounts) {
        const int year = std::find(path.begin(), path.end(), "RP") != path.end() ? 1 : 0;
        const char* const kBasis[][2] = {{"Art", "art. "}, {"Ust", "ust. "}, {"Pkt", "pkt "}, {"Lit", "lit. "}};
        for (const auto& [field, caption] : kBasis)
          if (parent == field) basis += (basis.empty() ? "" : " ") + std::string(caption) + text;
        if (parent.size() == 6 && parent.compare(0, 5, "Kwota") == 0 && parent[5] >= 'A' && parent[5] <= 'C')
          amounts[year][parent[5] - 'A'] = text;
      } else {
        pango_layout_set_text(paragraph, text.c_str(), int(text.size()));
        const double h = height(paragraph);
        room(h);
        show(paragraph, kMargin, y);
        y += h + 3;
        header = false;
      }
    }
  }
  xmlFreeTextReader(reader);
  end();
  for (PangoLayout* layout : cells) g_object_unref(layout);
  for (PangoLayout* layout : titles) g_object_unref(layout);
  g_object_unref(paragraph);
  g_object_unref(frame);
  g_object_unref(context);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = read == 0 && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? 0 : 1;
}

// The sizes of --mib (a list of MiB, by commas); 1, 16 and 96 when not given.
std::vector<double> Sizes(int argc, char** argv) {
  std::vector<double> sizes;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--mib"))
      for (const char* p = argv[i + 1]; *p; p += *p == ',') sizes.push_back(std::strtod(p, const_cast<char**>(&p)));
  return sizes.empty() ? std::vector<double>{1, 16, 96} : sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && !std::strcmp(argv[1], "--floor-print")) return PrintFloor(argv[2], std::atol(argv[3]), argv[4]);
  if (argc == 5 && !std::strcmp(argv[1], "--floor-print-table"))
    return PrintFloorTable(argv[2], std::atol(argv[3]), argv[4]);
  const auto [runs, keep] = ParseRunOptions(argc, argv, 5);
  const std::vector<std::string> chosen = ChosenLabels(argc, argv);
  const fs::path dir = MakeWorkFolder("sign_bench");
  const std::string registry = (dir / "registry").string(), db = (dir / "run.db").string(),
                    out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const auto esf = [&](const std::string& database, const std::vector<std::string>& rest) {
    return EsfCommand(kEsf, registry, database, rest);
  };
  const auto must = [&](const std::vector<std::string>& args) {
    if (Spawn(args, out, err).status == 0) return;
    std::string command;
    for (const std::string& a : args) command += " " + a;
    std::fprintf(stderr, "bench:%s failed: %s%s\n", command.c_str(), Slurp(out).substr(0, 600).c_str(),
                 Slurp(err).substr(0, 600).c_str());
    std::exit(1);
  };
  const Keys keys = MakeKeys(dir);
  const std::string lib = fs::path(kEsf).parent_path().parent_path() / "lib";
  must({kEsf, "--registry", registry, "register"});
  must({kEsf, "--registry", registry, "register", "--module", lib + "/libconnector.so"});
  must({kEsf, "--registry", registry, "setting", "CertificateFolder", keys.folder});
  must({kEsf, "--registry", registry, "setting", "SignerCaFile", keys.ca});

  const struct {
    const char* label;
    Shape shape;
    const char* element;
    const char* after;
  } shapes[] = {
      // Many notes of the additional information, each with its small attachment.
      {"notes",
       {.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 3 * 1024},
       "tns:DodatkoweInformacjeIObjasnienia",
       ""},
      // A filing as offices send one: a few notes, each with an attachment of hundreds of kilobytes (Base64).
      {"attachments",
       {.userRowsPerPlace = 0, .listItems = 1, .attachments = 1, .attachmentBytes = 256 * 1024},
       "tns:DodatkoweInformacjeIObjasnienia",
       ""},
      // Many user rows of the tax note: copies of one, and rows of their own amounts and names.
      {"user-rows",
       {.userRowsPerPlace = 1, .listItems = 1, .attachments = 0},
       "dtsf:PozycjaUzytkownika",
       "<tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego>"},
      {"distinct-rows",
       {.userRowsPerPlace = 1, .listItems = 1, .attachments = 0},
       "dtsf:PozycjaUzytkownika",
       "<tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego>"},
  };
  std::printf("%-10s %5s | %-13s %8s %8s %6s %6s | %8s %8s %6s\n", "statement", "MiB", "command", "esf ms", "floor",
              "x", "(wall)", "esf MiB", "floor", "x");
  for (const double size : Sizes(argc, argv)) {
    for (const auto& shape : shapes) {
      if (!IsChosen(chosen, shape.label)) continue;
      const std::string label = std::string(shape.label) + "-" + std::to_string(int(size));
      const std::string file = Grown(dir, label, shape.shape, shape.element, shape.after,
                                     size_t(size * double(1 << 20)), std::string(shape.label) == "distinct-rows");
      // The road: imported, approved, filed with the tax administration, exported.
      const std::string approved = (dir / (label + ".db")).string();
      fs::remove(approved);
      must(esf(approved, {"init"}));
      must(esf(approved, {"import", file}));
      must(esf(approved, {"list"}));
      std::string id = Slurp(out);
      id = id.substr(id.find('\n') + 1);
      id.erase(id.find('\t'));
      must(esf(approved, {"approve", id, "--date", "2021-03-31", "--answer", "yes"}));
      if (!Execute(approved, "UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1")) return 1;
      const std::string exported = (dir / (label + "-eksport.xml")).string();
      fs::remove(exported);
      must(esf(approved, {"export", id, exported}));
      // The signed file esf makes, and from it xmlsec1's template of the same signature.
      const std::vector<std::string> sign = esf(db, {"sign", id, "--dialog", "30001:select=1000=0,ok"});
      CopyDatabase(approved, db);
      must(sign);
      const std::string signedFile = (dir / (label + "-podpisany.xml")).string();
      fs::remove(signedFile);
      must(esf(db, {"export-signed", id, signedFile}));
      const std::string tmpl = (dir / (label + "-szablon.xml")).string();
      WriteText(tmpl, Template(signedFile));
      const std::string xmlsecSigned = (dir / "xmlsec1-podpisany.xml").string();
      const std::vector<std::string> xmlsecSign{"xmlsec1",
                                                "--sign",
                                                "--privkey-pem",
                                                keys.key + "," + keys.cert,
                                                "--id-attr:Id",
                                                "SignedProperties",
                                                "--output",
                                                xmlsecSigned,
                                                tmpl};
      const std::vector<std::string> xmlsecVerify{"xmlsec1",      "--verify",         "--trusted-pem", keys.ca,
                                                  "--id-attr:Id", "SignedProperties", signedFile};
      must(xmlsecSign);
      must({"xmlsec1", "--verify", "--trusted-pem", keys.ca, "--id-attr:Id", "SignedProperties", xmlsecSigned});
      // The signing floor's database: the template as the statement to read, and a place for the signed file.
      const std::string floorDb = (dir / "floor.db").string();
      fs::remove(floorDb);
      // The signed file goes to a table of its own, as a user storing it would put it: beside the statement in
      // one row, each store would rebuild a record of both.
      must({"sqlite3", floorDb,
            "CREATE TABLE s (doc BLOB); CREATE TABLE signed (bytes BLOB); INSERT INTO s (doc) VALUES (readfile('" +
                tmpl + "'))"});
      const auto store = [&](const std::string& file) {
        return std::vector<std::string>{"sqlite3", floorDb,
                                        "REPLACE INTO signed (rowid, bytes) VALUES (1, readfile('" + file + "'))"};
      };
      const std::string floorRead = (dir / "floor-szablon.xml").string();
      std::vector<std::string> xmlsecSignRead(xmlsecSign.begin(), xmlsecSign.end() - 1);
      xmlsecSignRead.push_back(floorRead);
      const std::vector<std::vector<std::string>> signFloor{
          {"sqlite3", floorDb, "SELECT length(writefile('" + floorRead + "', doc)) FROM s"},
          xmlsecSignRead,
          store(xmlsecSigned)};
      const std::string pdf = (dir / "wydruk.pdf").string(), floorPdf = (dir / "floor.pdf").string();
      const long element = PartElement(approved, 5);
      if (!element) return 1;
      // The printout against the standard tools setting the same text in the same table, and against their
      // setting only the texts the part holds, a paragraph each (far fewer glyphs: no captions, no legal basis
      // written out, amounts as stored).
      const std::vector<std::vector<std::string>> printFloor{
          {argv[0], "--floor-print-table", approved, std::to_string(element), floorPdf}};
      const std::vector<std::vector<std::string>> textFloor{
          {argv[0], "--floor-print", approved, std::to_string(element), floorPdf}};

      const double mib = double(fs::file_size(exported)) / (1 << 20);
      const auto fresh = [&] { CopyDatabase(approved, db); };
      const auto signedNow = [&] { return SendingStatus(db) == 1; };
      const auto printed = [&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; };
      Measure printingTexts;
      const Measure printing = Pair(
          runs, dir, esf(approved, {"print", id, "--part", "5", "--out", pdf}), printFloor, [&] { fs::remove(pdf); },
          printed, textFloor, &printingTexts);
      const Measure signing = Pair(runs, dir, sign, signFloor, fresh, signedNow);
      // Taking in: the signed file verified, then stored as the signing floor stores it.
      const std::vector<std::vector<std::string>> takeFloor{xmlsecVerify, store(signedFile)};
      const Measure taking = Pair(runs, dir, esf(db, {"import-signed", id, signedFile, "--dialog", "26259:ok"}),
                                  takeFloor, fresh, signedNow);
      for (const auto& [command, m] : {std::pair<const char*, const Measure&>{"print --part 5", printing},
                                       {"(texts only)", printingTexts},
                                       {"sign", signing},
                                       {"import-signed", taking}})
        std::printf("%-10s %5.2f | %-13s %8.0f %8.0f %6.2f %6.2f | %8.0f %8.0f %6.2f%s\n", shape.label, mib, command,
                    m.cpuMs, m.refCpuMs, m.cpuRatio, m.wallRatio, m.peakMiB, m.refPeakMiB, m.peakMiB / m.refPeakMiB,
                    m.ok ? "" : "  (a run failed)");
      std::fflush(stdout);
      // A statement of 64 MiB leaves a gigabyte of files: the next shape's take their place.
      if (!keep)
        for (const std::string& f :
             {file, approved, exported, signedFile, tmpl, xmlsecSigned, floorDb, floorRead, db, pdf, floorPdf})
          for (const char* end : {"", "-wal", "-shm"}) fs::remove(f + end);
    }
  }
  EndWorkFolder(dir, keep);
  return 0;
}
