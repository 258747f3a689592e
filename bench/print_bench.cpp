// Printing a Jednostka inna balance sheet: every position of its print list with its amounts, and a
// growing number of user rows. Loading the element's XML, building its recordsets from the loaded tree,
// and the whole element printout (load and build), each by the number of user rows. And an introduction
// holding one long text of each shape, printed whole, by the text's length: the time is to grow as the
// length does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bench_must.h"
#include "host/print/print_object.h"
#include "platform/atl/atlbase.h"
#include "printing/printout_data.h"
#include "printing/printouts.h"
#include "statement/registry.h"
#include "statement/xml_tree_io.h"

namespace {

const XmlDefSprawozdanie& Definition() { return *FindDefinition(TJ_INNA, ESF_WERSJA_1_2); }

// The element: the list's positions one below the other, the user rows spread over them.
std::wstring BalanceSheet(int userRows) {
  const std::vector<PrintPositionDef>& list = PrintPositionsBilansInna();
  std::wstring xml = L"<tns:Bilans";
  for (const auto& [uri, prefix] : Definition().Prefiksy()) xml += L" xmlns:" + prefix + L"=\"" + uri + L"\"";
  xml += L">";
  std::vector<const PrintPositionDef*> positions;
  for (size_t i = 1; i < list.size(); ++i)
    if (!list[i].m_bUserPosition) positions.push_back(&list[i]);
  for (size_t i = 0; i < positions.size(); ++i) {
    const std::wstring& e = positions[i]->m_strElement;
    xml += L"<" + e + L"><dtsf:KwotaA>" + std::to_wstring(1000 + i) + L".25</dtsf:KwotaA><dtsf:KwotaB>-" +
           std::to_wstring(i) + L".50</dtsf:KwotaB>";
    for (int u = int(i); u < userRows; u += int(positions.size()))
      xml += L"<dtsf:PozycjaUszczegolawiajaca><dtsf:NazwaPozycji>Pozycja użytkownika nr " + std::to_wstring(u) +
             L"</dtsf:NazwaPozycji><dtsf:KwotyPozycji><dtsf:KwotaA>" + std::to_wstring(u) +
             L".00</dtsf:KwotaA><dtsf:KwotaB>1.00</dtsf:KwotaB></dtsf:KwotyPozycji></dtsf:PozycjaUszczegolawiajaca>";
    xml += L"</" + e + L">";
  }
  return xml + L"</tns:Bilans>";
}

void BM_LoadElementXml(benchmark::State& state) {
  const std::wstring xml = BalanceSheet(int(state.range(0)));
  for (auto _ : state) {
    wptree tree;
    std::string why;
    benchmark::DoNotOptimize(ParseXml(xml, tree, why));
  }
}

void BM_BuildPositionsRecordset(benchmark::State& state) {
  wptree tree;
  std::string why;
  if (!ParseXml(BalanceSheet(int(state.range(0))), tree, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  XmlPrefixMap prefixes;
  BuildPrefixMap(Definition().Prefiksy(), prefixes, tree);
  const wptree& root = tree.begin()->second;
  for (auto _ : state) {
    _RecordsetPtr rs;
    bench::Must(rs.CreateInstance(CLSID_AdoRecordset), "rs.CreateInstance(CLSID_AdoRecordset)");
    rs->PutCursorLocation(adUseClient);
    BuildPositionsRecordset(root, rs, prefixes, PrintPositionsBilansInna(), 0);
    benchmark::DoNotOptimize(rs->GetRecordCount());
  }
}

void BM_ElementPrintout(benchmark::State& state) {
  const std::wstring xml = BalanceSheet(int(state.range(0)));
  const XmlDefTypElementu* type = nullptr;
  for (int32_t index : Definition().FindPart(RE_BILANS)->m_allowedTypes)
    if (GetElementType(index)->m_nTypeCode == 201) type = GetElementType(index);
  for (auto _ : state) {
    ElementPrintout printout;
    benchmark::DoNotOptimize(BuildElementPrintout(Definition(), RE_BILANS, *type, xml, printout));
  }
}

// The whole printout: the data built and rendered by the host's print object (made directly: the bench
// links nothing else of the host) into a PDF file.
void BM_PrintToPdf(benchmark::State& state) {
  const std::wstring xml = BalanceSheet(int(state.range(0)));
  const XmlDefTypElementu* type = nullptr;
  for (int32_t index : Definition().FindPart(RE_BILANS)->m_allowedTypes)
    if (GetElementType(index)->m_nTypeCode == 201) type = GetElementType(index);
  const std::string path = "/tmp/esf-print-bench-" + std::to_string(getpid()) + ".pdf";
  for (auto _ : state) {
    ElementPrintout printout;
    if (FAILED(BuildElementPrintout(Definition(), RE_BILANS, *type, xml, printout))) {
      state.SkipWithError("the printout does not build");
      break;
    }
    CComPtr<IWydruk> print;
    print.Attach(new esf::host::print::PrintObject());
    HRESULT hr = print->SetReportType(printout.reportType);
    for (const ElementPrintout::Source& s : printout.sources)
      if (SUCCEEDED(hr))
        hr = print->AddDataSource(s.recordset, CComBSTR(s.name.c_str()), CComBSTR(s.subreport.c_str()));
    if (SUCCEEDED(hr)) hr = print->SetPrinter(CComBSTR(_com_util::FromUtf8(path).c_str()));
    if (FAILED(hr)) {
      state.SkipWithError("the print object refused the printout");
      break;
    }
    benchmark::DoNotOptimize(print->PrintDirect());
    unlink(path.c_str());
  }
}

// A text of about kib KiB of one shape: lines of a paragraph each, short lines, lines ended by line
// separators, one word.
std::wstring LongText(int shape, size_t kib) {
  std::wstring text;
  for (size_t i = 0; text.size() < kib * 1024; ++i) {
    switch (shape) {
      case 0:
        for (int w = 0; w < 300; ++w) text += L"zasady rachunkowości ";
        text += L"\n";
        break;
      case 1:
        text += L"Linia " + std::to_wstring(i) + L"\n";
        break;
      case 2:
        text += L"Linia " + std::to_wstring(i) + L"\u2028";
        break;
      default:
        text += wchar_t(L'a' + i % 26);
    }
  }
  return text;
}

void BM_PrintLongText(benchmark::State& state) {
  const std::wstring text = LongText(int(state.range(0)), size_t(state.range(1)));
  const std::string path = "/tmp/esf-print-bench-text-" + std::to_string(getpid()) + ".pdf";
  for (auto _ : state) {
    _RecordsetPtr rs;
    bench::Must(rs.CreateInstance(CLSID_AdoRecordset), "rs.CreateInstance(CLSID_AdoRecordset)");
    rs->PutCursorLocation(adUseClient);
    rs->GetFields()->Append(L"Zasady", adLongVarChar, LONG(text.size()), adFldIsNullable);
    rs->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, adOptionUnspecified);
    rs->AddNew();
    rs->PutCollect(_variant_t(LONG(0)), _variant_t(text.c_str()));
    rs->Update();
    CComPtr<IWydruk> print;
    print.Attach(new esf::host::print::PrintObject());
    HRESULT hr = print->SetReportType(437);
    if (SUCCEEDED(hr)) hr = print->AddDataSource(rs, CComBSTR(L"SF_main"), CComBSTR(L""));
    if (SUCCEEDED(hr)) hr = print->SetPrinter(CComBSTR(_com_util::FromUtf8(path).c_str()));
    if (SUCCEEDED(hr)) hr = print->PrintDirect();
    unlink(path.c_str());
    if (FAILED(hr)) {
      state.SkipWithError("the text does not print");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_PrintLongText)
    ->ArgNames({"shape", "KiB"})
    ->ArgsProduct({{0, 1, 2, 3}, {300, 1200}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintToPdf)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadElementXml)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPositionsRecordset)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementPrintout)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
