// The e-statement document of a large Jednostka inna 1-2 statement (every position of every table
// filled, user rows wherever the tables offer them, a long list of policy texts, attachments of a few
// megabytes): building plus validating it, and importing it, each against xmllint validating the same
// file against the same schemas (xmllint --noout --schema, offline through the schemas' catalog).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_statement.h"

namespace {

using namespace bench;

Statement& Shared() {
  static Statement s;
  return s;
}

double ChildCpuMs() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs xmllint on the file once per iteration; the counter cpu_ms is xmllint's own processor time per
// run (the process's CPU column does not see a child), to compare with the CPU column of the others
// when the machine is busy.
void Xmllint(benchmark::State& state, const std::string& file, bool mustPass) {
  const std::string command = "XML_CATALOG_FILES='" + kCatalog + "' xmllint --nonet --noout --schema '" + kMainSchema +
                              "' '" + file + "' 2>/dev/null";
  const double before = ChildCpuMs();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0 && mustPass) {
      state.SkipWithError("xmllint does not accept the file");
      return;
    }
  }
  state.counters["cpu_ms"] = (ChildCpuMs() - before) / double(state.iterations());
}

// ---- benchmarks ------------------------------------------------------------------------------------------
void BM_BuildAndValidate(benchmark::State& state) {
  Statement& s = Shared();
  std::string error;
  for (auto _ : state) {
    std::wstring xml;
    if (FAILED(StatementXml::BuildXml(nullptr, s.header, s.elements, xml)) ||
        FAILED(StatementXml::ValidateXml(s.header, xml, error))) {
      state.SkipWithError("build or validation failed");
      return;
    }
    benchmark::DoNotOptimize(xml.data());
  }
  state.counters["MB"] = double(s.bytes) / (1024 * 1024);
}
BENCHMARK(BM_BuildAndValidate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import(benchmark::State& state) {
  Statement& s = Shared();
  StatementXml::ImportHooks hooks;
  hooks.confirmInvalid = [](const std::string&) { return false; };
  for (auto _ : state) {
    _RecordsetPtr header = NewHeader();
    _RecordsetPtr elements = NewElements();
    if (StatementXml::ImportujPlik(s.file, header, elements, hooks) != S_OK) {
      state.SkipWithError("import failed");
      return;
    }
  }
  state.counters["MB"] = double(s.bytes) / (1024 * 1024);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XmllintSchema(benchmark::State& state) { Xmllint(state, Shared().file, true); }
BENCHMARK(BM_XmllintSchema)->Unit(benchmark::kMillisecond)->UseRealTime();

// xmllint's share that is only compiling the schemas: the smallest valid statement of the same kind.
void BM_XmllintSchemaSmallFile(benchmark::State& state) {
  Statement& s = Shared();
  _RecordsetPtr header = NewHeader();
  for (const wchar_t* c : {L"sfn_Typ", L"sfn_Wariant", L"sfn_WersjaTechniczna", L"sfn_WersjaSchemy", L"sfn_OkresOd",
                           L"sfn_OkresDo", L"sfn_DataZatwierdzenia"})
    header->PutCollect(c, s.header->GetCollect(c));
  header->PutCollect(L"sfn_WybraneRodzaje", _variant_t(0));
  header->Update();
  const std::string file = s.file + ".small.xml";
  if (FAILED(StatementXml::GenerujPlik(header, NewElements(), _com_util::FromUtf8(file)))) {
    state.SkipWithError("the header alone does not write");
    return;
  }
  // The header alone is no valid statement; only the time counts.
  Xmllint(state, file, false);
  std::filesystem::remove(file);
}
BENCHMARK(BM_XmllintSchemaSmallFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
