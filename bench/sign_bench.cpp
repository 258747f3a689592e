// Signing and taking in a signed statement as whole processes, beside xmlsec1 with the same key on the same
// file: `esf sign` of an approved statement against `xmlsec1 --sign` of a template of the very signature esf
// makes (the same references, transforms and signed properties), and `esf import-signed` of the signed file
// (which reads and verifies its signatures and compares its content with the statement) against
// `xmlsec1 --verify` of it, trusting the signer's authority. The statement is a Jednostka inna one grown to
// about 7.4 MB, imported, approved and exported as the main job's road does; each esf run works in a fresh
// copy of the approved database. The table gives medians of the processor time (user and system), the
// medians of each run's time over that of the xmlsec1 run just before it, and the peaks.
//
//   bench_sign_bench [--runs N] [--keep] [LABEL...]   (labels choose the statements: notes, user-rows)
//   ESF_BENCH_BIN=/other/build/bin/esf LD_LIBRARY_PATH=/other/build/lib bench_sign_bench   (another esf)
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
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
constexpr size_t kStatementBytes = 7400 * 1024;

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
// holds about kStatementBytes.
std::string Grown(const fs::path& dir, const std::string& label, const Shape& shape, const std::string& element,
                  const std::string& after) {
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
  for (size_t size = text.size(); size + copy.size() <= kStatementBytes; size += copy.size()) grown += copy;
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
  double cpuRatio = 0, wallRatio = 0;  // medians of each run's time over its xmlsec1 run's
  bool ok = true;
};

// Runs `reference` and then `args` (after `prepare`) that many times; `done` says whether the esf run did
// what it should.
template <typename Prepare, typename Done>
Measure Pair(int runs, const fs::path& dir, const std::vector<std::string>& args,
             const std::vector<std::string>& reference, Prepare prepare, Done done) {
  std::vector<double> cpu, wall, refCpu, refWall, cpuRatios, wallRatios;
  Measure m;
  const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  for (int i = 0; i < runs; ++i) {
    const Run ref = Spawn(reference, (dir / "ref.txt").string(), (dir / "ref.err").string());
    prepare();
    const Run r = Spawn(args, out, err);
    if (ref.status != 0 || r.status != 0 || !done()) {
      std::fprintf(stderr, "%s: exit %d (xmlsec1 %d): %s%s\n", args[5].c_str(), r.status, ref.status,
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
  }
  m.cpuMs = Median(cpu);
  m.ms = Median(wall);
  m.refCpuMs = Median(refCpu);
  m.refMs = Median(refWall);
  m.cpuRatio = Median(cpuRatios);
  m.wallRatio = Median(wallRatios);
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

}  // namespace

int main(int argc, char** argv) {
  const auto [runs, keep] = ParseRunOptions(argc, argv, 5);
  const std::vector<std::string> chosen = ChosenLabels(argc, argv);
  const fs::path dir = MakeWorkFolder("sign_bench");
  const std::string registry = (dir / "registry").string(), db = (dir / "run.db").string(),
                    out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const auto esf = [&](const std::string& database, std::vector<std::string> rest) {
    std::vector<std::string> args{kEsf, "--registry", registry, "--db", database};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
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
      // Many user rows of the tax note.
      {"user-rows",
       {.userRowsPerPlace = 1, .listItems = 1, .attachments = 0},
       "dtsf:PozycjaUzytkownika",
       "<tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego>"},
  };
  std::printf("%-10s %5s | %-13s %8s %8s %6s %6s | %8s %8s %6s\n", "statement", "MiB", "command", "esf ms", "xmlsec1",
              "x", "(wall)", "esf MiB", "xmlsec1", "x");
  for (const auto& shape : shapes) {
    if (!IsChosen(chosen, shape.label)) continue;
    const std::string file = Grown(dir, shape.label, shape.shape, shape.element, shape.after);
    // The road: imported, approved, filed with the tax administration, exported.
    const std::string approved = (dir / (std::string(shape.label) + ".db")).string();
    fs::remove(approved);
    must(esf(approved, {"init"}));
    must(esf(approved, {"import", file}));
    must(esf(approved, {"list"}));
    std::string id = Slurp(out);
    id = id.substr(id.find('\n') + 1);
    id.erase(id.find('\t'));
    must(esf(approved, {"approve", id, "--date", "2021-03-31", "--answer", "yes"}));
    if (!Execute(approved, "UPDATE es_SprawozdanieFinNaglowek SET sfn_MiejsceSkladania = 1")) return 1;
    const std::string exported = (dir / (std::string(shape.label) + "-eksport.xml")).string();
    fs::remove(exported);
    must(esf(approved, {"export", id, exported}));
    // The signed file esf makes, and from it xmlsec1's template of the same signature.
    const std::vector<std::string> sign = esf(db, {"sign", id, "--dialog", "30001:select=1000=0,ok"});
    CopyDatabase(approved, db);
    must(sign);
    const std::string signedFile = (dir / (std::string(shape.label) + "-podpisany.xml")).string();
    fs::remove(signedFile);
    must(esf(db, {"export-signed", id, signedFile}));
    const std::string tmpl = (dir / (std::string(shape.label) + "-szablon.xml")).string();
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

    const double mib = double(fs::file_size(exported)) / (1 << 20);
    const auto fresh = [&] { CopyDatabase(approved, db); };
    const auto signedNow = [&] { return SendingStatus(db) == 1; };
    const Measure signing = Pair(runs, dir, sign, xmlsecSign, fresh, signedNow);
    const Measure taking = Pair(runs, dir, esf(db, {"import-signed", id, signedFile, "--dialog", "26259:ok"}),
                                xmlsecVerify, fresh, signedNow);
    for (const auto& [command, m] :
         {std::pair<const char*, const Measure&>{"sign", signing}, {"import-signed", taking}})
      std::printf("%-10s %5.2f | %-13s %8.0f %8.0f %6.2f %6.2f | %8.0f %8.0f %6.2f%s\n", shape.label, mib, command,
                  m.cpuMs, m.refCpuMs, m.cpuRatio, m.wallRatio, m.peakMiB, m.refPeakMiB, m.peakMiB / m.refPeakMiB,
                  m.ok ? "" : "  (a run failed)");
    std::fflush(stdout);
  }
  EndWorkFolder(dir, keep);
  return 0;
}
