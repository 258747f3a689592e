// The loopback gateway's check of small packages against its floor: the same statements validated by
// xmllint against their form's schemas and their signatures verified by xmlsec1, each tool loading its
// schemas or its authority once for all the files of a run. The gateway's check runs here as its worker runs
// it (the package read, the statement checked against the published forms, its signatures verified), on
// packages of a statement signed by a signer of an authority made for the run. Rounds interleave the floor
// and the check; the table gives medians of processor time per package, the peak resident size, and the
// ratio of the check to its floor.
//
//   bench_gateway_bench [--runs N] [--keep] [LABEL...]   (N rounds; labels choose the statements)
#include <openssl/pem.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_runs.h"
#include "connector/core/package.h"
#include "connector/core/xml_signature.h"
#include "gateway/gateway.h"
#include "platform/base/clock.h"
#include "tests/connector/test_certificate.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;

constexpr int kPackages = 100;  // per round, for each side
const std::string kSourceDir = ESF_SOURCE_DIR;
const std::string kCatalog = kSourceDir + "/resources/xsd/catalog.xml";

struct Statement {
  std::string label;
  std::string file;    // the fixture
  std::string schema;  // its form's main schema
};

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

}  // namespace

int main(int argc, char** argv) {
  const RunOptions options = ParseRunOptions(argc, argv, 5);
  const std::vector<std::string> chosen = ChosenLabels(argc, argv);
  const fs::path dir = MakeWorkFolder("gateway_bench");
  const std::string data = kSourceDir + "/tests/connector/data/";
  const std::string xsd = kSourceDir + "/resources/xsd/";

  // The signers' authority and one signer of it.
  using connector_test::Certificate;
  esf::connector::EvpKeyPtr caKey(EVP_EC_gen("P-256")), signerKey(EVP_EC_gen("P-256"));
  esf::connector::X509Ptr ca = Certificate("Testowe CA", caKey.get(), nullptr, caKey.get(), 1, {true});
  esf::connector::KeyPair signer;
  signer.certificate = Certificate("Anna Nowak", signerKey.get(), ca.get(), caKey.get(), 2, {});
  signer.key = std::move(signerKey);
  const std::string caFile = (dir / "ca.pem").string();
  if (FILE* f = std::fopen(caFile.c_str(), "wb")) {
    PEM_write_X509(f, ca.get());
    std::fclose(f);
  }
  esf::gateway::Options gatewayOptions;
  gatewayOptions.signerAuthorities = caFile;
  esf::gateway::Gateway gateway(gatewayOptions);

  const Statement statements[] = {
      {"mikro-1-2", data + "mikro.xml", xsd + "JednostkaMikroWZlotych(1)_v1-2.xsd"},
      {"mikro-1-0", data + "jednostka-mikro-1-0E-2018.xml", xsd + "JednostkaMikroWZlotych(1)_v1-0.xsd"},
      {"mala-1-2", data + "mala.xml", xsd + "JednostkaMalaWZlotych(1)_v1-2.xsd"},
  };
  std::printf("%-10s %6s | %9s %9s | %9s %9s | %6s\n", "statement", "KiB", "floor ms", "floor MiB", "check ms",
              "check MiB", "ratio");
  for (const Statement& s : statements) {
    if (!IsChosen(chosen, s.label)) continue;
    const std::string unsignedText = Slurp(s.file);
    esf::connector::Package package;
    std::string error, zip;
    // The signed document comes a run at a time.
    const auto keep = [&package](std::string_view signedText) {
      package.statement.append(signedText);
      return true;
    };
    if (!esf::connector::SignXmlBytes(
            unsignedText, [] {}, keep, signer, EsfNow(), &error) ||
        !esf::connector::WritePackage(package, &zip, &error)) {
      std::fprintf(stderr, "%s: cannot sign or pack: %s\n", s.label.c_str(), error.c_str());
      return 1;
    }
    const std::string unsignedFile = (dir / (s.label + ".xml")).string();
    const std::string signedFile = (dir / (s.label + "-signed.xml")).string();
    WriteFile(unsignedFile, unsignedText);
    WriteFile(signedFile, package.statement);
    std::vector<std::string> xmllint{"xmllint", "--nonet", "--noout", "--schema", s.schema};
    std::vector<std::string> xmlsec1{"xmlsec1", "--verify",     "--trusted-pem",
                                     caFile,    "--id-attr:Id", "SignedProperties"};
    for (int i = 0; i < kPackages; ++i) {
      xmllint.push_back(unsignedFile);
      xmlsec1.push_back(signedFile);
    }
    // The check of the first package compiles the forms' schemas, once for the process.
    const esf::gateway::Answer first = gateway.Receive(zip);
    if (first.status != 201) {
      std::fprintf(stderr, "%s: the gateway answers %d: %s\n", s.label.c_str(), first.status, first.body.c_str());
      return 1;
    }
    std::vector<double> floorMs, checkMs;
    double floorPeak = 0;
    for (int round = 0; round < options.runs; ++round) {
      const std::string out = (dir / "out").string(), err = (dir / "err").string();
      const Run lint = Spawn(xmllint, out, err, {"XML_CATALOG_FILES=" + kCatalog});
      const Run verify = Spawn(xmlsec1, out, err);
      if (lint.status != 0 || verify.status != 0) {
        std::fprintf(stderr, "%s: %s fails: %s\n", s.label.c_str(), lint.status ? "xmllint" : "xmlsec1",
                     Slurp(err).c_str());
        return 1;
      }
      floorMs.push_back((lint.cpuMs + verify.cpuMs) / kPackages);
      floorPeak = std::max({floorPeak, lint.peakMiB, verify.peakMiB});
      const double before = ProcessCpuMs();
      for (int i = 0; i < kPackages; ++i) {
        // The same statement again is answered as the one filed, after the whole check.
        const esf::gateway::Answer answer = gateway.Receive(zip);
        if (answer.status != 200) {
          std::fprintf(stderr, "%s: the gateway answers %d: %s\n", s.label.c_str(), answer.status, answer.body.c_str());
          return 1;
        }
      }
      checkMs.push_back((ProcessCpuMs() - before) / kPackages);
    }
    const double floor = Median(floorMs), check = Median(checkMs);
    std::printf("%-10s %6.1f | %9.2f %9.1f | %9.2f %9.1f | %6.2f\n", s.label.c_str(),
                double(package.statement.size()) / 1024, floor, floorPeak, check, PeakMiB(), check / floor);
  }
  EndWorkFolder(dir, options.keep);
  return 0;
}
