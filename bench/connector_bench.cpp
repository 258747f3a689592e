// Signing plus checking a 7 MB statement through the connector, beside xmlsec1 signing and verifying
// the same file with the same key.
//
//   bench_connector_bench --benchmark_min_time=3
// compares:
//   ConnectorSignValidate  SignFile, then ValidateSigned against the unsigned statement (which also
//                          compares the content, signatures removed, with the statement)
//   Xmlsec1SignVerify      xmlsec1 --sign on an enveloped template, then xmlsec1 --verify (two processes)
// and reports the ratio of the two as a counter of the first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_must.h"
#include "connector/core/key_pairs.h"
#include "connector/interfaces/esf_connector.h"
#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "tests/connector/test_certificate.h"

// Times signing and checking one generated 7 MB statement by two routes and relates their wall
// times. Files() prepares on its first call, outside either timed loop, the key, certificate,
// statement, template and registered connector that the benchmarks share. Xmlsec1SignVerify starts
// the tool through Run and leaves its mean in xmlsecSeconds, by which ConnectorSignValidate
// divides its own. The xmlsec1 benchmark therefore has to run first in the same process; when it
// is filtered out, no ratio is reported.
extern char** environ;

namespace {

constexpr size_t kStatementBytes = 7 * 1024 * 1024;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A Jednostka mikro statement grown to 7 MB by detailed positions of its additional information.
std::string BigStatement() {
  std::string xml = ReadFile(ESF_SOURCE_DIR "/tests/connector/data/mikro.xml");
  const std::string end = "</tns:JednostkaMikro>";
  std::string body;
  // The size is tested before each position is added, so the text passes the limit by less than
  // one position and the final newline.
  for (int i = 0; body.size() + xml.size() < kStatementBytes; ++i) {
    char amounts[128];
    // For i = 12345 this gives 86415.45 and 3345.00; the longest pair takes 69 of the 128
    // characters.
    std::snprintf(amounts, sizeof amounts, "<dtsf:KwotaA>%d.%02d</dtsf:KwotaA><dtsf:KwotaB>%d.00</dtsf:KwotaB>",
                  i * 7 % 100000, i % 100, i % 9000);
    body += "\n  <tns:PozycjaSzczegolowa><dtsf:NazwaPozycji>Pozycja szczegółowa nr " + std::to_string(i) +
            "</dtsf:NazwaPozycji><dtsf:KwotyPozycji>" + amounts + "</dtsf:KwotyPozycji></tns:PozycjaSzczegolowa>";
  }
  // The last closing tag is the root's, so the positions become its last children. Without that
  // tag insert would throw std::out_of_range.
  xml.insert(xml.rfind(end), body + "\n");
  return xml;
}

struct Setup {
  std::string folder, statement, key, cert, thumbprint, xmlsecTemplate;
};

const Setup& Files() {
  static Setup s = [] {
    Setup s;
    char pattern[] = "/tmp/esf_bench_XXXXXX";
    s.folder = mkdtemp(pattern);
    // The exit handler captures nothing, so it reaches the folder through this static copy. The
    // string is constructed before std::atexit is called, so at exit the handler runs before the
    // string is destroyed.
    static const std::string folder = s.folder;
    std::atexit([] { std::filesystem::remove_all(folder); });
    std::filesystem::create_directory(s.folder + "/keys");
    // A self-signed signer's certificate with the key usage the connector asks of a signer's.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    esf::connector::X509Ptr signer = connector_test::Certificate("Podpisujący", key, nullptr, key, 1, {});
    X509* cert = signer.get();
    s.key = s.folder + "/key.pem";
    s.cert = s.folder + "/cert.pem";
    FILE* f = std::fopen(s.key.c_str(), "wb");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    f = std::fopen(s.cert.c_str(), "wb");
    PEM_write_X509(f, cert);
    std::fclose(f);
    WriteFile(s.folder + "/keys/signer.pem", ReadFile(s.cert) + ReadFile(s.key));
    s.thumbprint = esf::connector::Thumbprint(cert);
    EVP_PKEY_free(key);

    const std::string statement = BigStatement();
    s.statement = s.folder + "/statement.xml";
    WriteFile(s.statement, statement);
    std::string tmpl = statement;
    // The empty DigestValue, SignatureValue and X509Certificate are for xmlsec1 to fill in. The
    // empty URI refers to the whole document, and the enveloped transform leaves the signature
    // itself out of the digest, which writing the signature would otherwise change.
    tmpl.insert(tmpl.rfind("</tns:JednostkaMikro>"),
                "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
                "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                "<ds:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
                "<ds:Reference URI=\"\"><ds:Transforms><ds:Transform "
                "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></ds:Transforms>"
                "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
                "</ds:Reference></ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo><ds:X509Data>"
                "<ds:X509Certificate/></ds:X509Data></ds:KeyInfo></ds:Signature>");
    s.xmlsecTemplate = s.folder + "/template.xml";
    WriteFile(s.xmlsecTemplate, tmpl);

    RegistryUseMemory();
    void* module = nullptr;
    std::string error;
    bench::Must(CoLoadServerModule(ESF_LIB_DIR "/libconnector.so", &module, &error),
                "CoLoadServerModule(ESF_LIB_DIR \"/libconnector.so\", &module, &error)");
    // Registers the connector's classes, so that CoCreateInstance can find CLSID_CoEsfConnector
    // later.
    reinterpret_cast<HRESULT (*)()>(CoGetServerProc(module, "DllRegisterServer"))();
    HKEY settings = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kEsfConnectorSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings,
                    nullptr);
    RegSetString(settings, L"CertificateFolder", _com_util::FromUtf8(s.folder + "/keys"));
    RegCloseKey(settings);
    return s;
  }();
  return s;
}

// Returns the raw wait status, not the exit code: 0 is a normal exit with code 0, exit code 1
// arrives as 256 on Linux, and -1 remains when the program cannot be started. argv points into the
// strings of args, which must stay alive and writable until the spawn.
int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

double xmlsecSeconds = 0;  // the last Xmlsec1SignVerify run, per iteration

void Xmlsec1SignVerify(benchmark::State& state) {
  const Setup& s = Files();
  const std::string out = s.folder + "/xmlsec-signed.xml";
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The previous iteration's file goes first, so that --verify can only read what this --sign
    // wrote. On the first pass there may be none, which remove accepts.
    std::filesystem::remove(out);
    if (Run({"xmlsec1", "--sign", "--privkey-pem", s.key + "," + s.cert, "--output", out, s.xmlsecTemplate}) != 0 ||
        Run({"xmlsec1", "--verify", "--pubkey-cert-pem", s.cert, out}) != 0) {
      state.SkipWithError("xmlsec1 failed");
      break;
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (state.iterations()) xmlsecSeconds = total / double(state.iterations());
}

void ConnectorSignValidate(benchmark::State& state) {
  const Setup& s = Files();
  const std::string signedFile = s.folder + "/signed.xml";
  CComBSTR id(s.thumbprint.c_str()), signedPath(signedFile.c_str()), unsignedPath(s.statement.c_str());
  double total = 0;
  for (auto _ : state) {
    // SignFile signs the file in place, so each iteration needs a fresh unsigned copy. The copying
    // stays out of both clocks: the benchmark's is paused, and start is taken after it resumes.
    state.PauseTiming();
    std::filesystem::copy_file(s.statement, signedFile, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    CComPtr<IEsfConnector> c;
    bench::Must(c.CoCreateInstance(CLSID_CoEsfConnector), "c.CoCreateInstance(CLSID_CoEsfConnector)");
    // Any result but S_OK counts as a failure, other success codes included. The connector is
    // released at the end of the iteration, after total has been taken.
    if (!c || c->SetCertificate(id, nullptr) != S_OK || c->SignFile(signedPath) != S_OK ||
        c->ValidateSigned(signedPath, unsignedPath) != S_OK) {
      state.SkipWithError("the connector failed");
      break;
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // A mean of 0.9 s against 1.5 s gives 0.6; below 1 the connector is the faster.
  if (state.iterations() && xmlsecSeconds > 0)
    state.counters["ratio_to_xmlsec1"] = total / double(state.iterations()) / xmlsecSeconds;
}

// Real time is used because xmlsec1 works in child processes, whose processor time is not in the
// benchmark's own.
BENCHMARK(Xmlsec1SignVerify)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ConnectorSignValidate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
