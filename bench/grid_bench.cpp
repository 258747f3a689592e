// A list grid over 10,000 rows: opening, sorting, filtering and scrolling to the end, against the same
// query read straight through the ADO layer (every field of every row).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_items.h"
#include "bench_must.h"
#include "morfalon/grid_cnt.h"
#include "platform/mfc/mfc.h"

namespace {

constexpr int kRows = esf_bench::kItemRows;
const wchar_t kQuery[] = L"SELECT Id, Name, Amount, Created, Level, Chosen, Note FROM items";

_ConnectionPtr Connection() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("grid_bench_" + std::to_string(::getpid()) + ".db")).string();
  static _ConnectionPtr conn = [] {
    std::filesystem::remove(path);
    _ConnectionPtr c;
    bench::Must(c.CreateInstance(CLSID_AdoConnection), "c.CreateInstance(CLSID_AdoConnection)");
    c->Open(_bstr_t(("Data Source=" + path + ";Create=yes").c_str()));
    esf_bench::CreateItems(c);
    std::atexit([] {
      conn = nullptr;
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    });
    return c;
  }();
  return conn;
}

_RecordsetPtr Open() {
  _RecordsetPtr rs;
  bench::Must(rs.CreateInstance(CLSID_AdoRecordset), "rs.CreateInstance(CLSID_AdoRecordset)");
  rs->PutCursorLocation(adUseClient);
  rs->Open(kQuery, _variant_t(static_cast<IUnknown*>(Connection().GetInterfacePtr())), adOpenStatic, adLockReadOnly,
           adCmdText);
  return rs;
}

void BM_AdoReadAll(benchmark::State& state) {
  Connection();  // the rows are made before the clock starts: a short run may time a single iteration
  for (auto _ : state) {
    benchmark::DoNotOptimize(esf_bench::ReadAll(Open()));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AdoReadAll)->Unit(benchmark::kMillisecond);

// The list as a person uses it: it opens, is sorted by the name, filtered, and Ctrl+End shows the last
// rows (their cells are read as drawing would).
void BM_GridOpenSortFilterEnd(benchmark::State& state) {
  CWnd parent;
  if (!parent.CreateEx(0, WC_DIALOG, "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr)) {
    state.SkipWithError("no window for the list");
    return;
  }
  HWND placeholder = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 780, 560, parent.m_hWnd,
                                      reinterpret_cast<HMENU>(700), nullptr, nullptr);
  size_t sum = 0;
  for (auto _ : state) {
    CListCnt list;
    list.SetMainRecordset(Open());
    list.Init(placeholder);
    CBaseGrid* grid = list.GetGrid();
    grid->SortByCol(2, FALSE);
    grid->SetFilter("Level = 3 OR Chosen = 1");
    grid->ProcessKeys(grid, WM_KEYDOWN, VK_NEXT);
    SetKeyHeld(VK_CONTROL, true);
    grid->ProcessKeys(grid, WM_KEYDOWN, VK_END);
    SetKeyHeld(VK_CONTROL, false);
    for (ROWCOL row = grid->GetTopRow(); row <= grid->GetLastVisibleRow(); ++row)
      for (ROWCOL col = 1; col <= grid->GetColCount(); ++col) sum += grid->GetValueRowCol(row, col).GetLength();
    state.PauseTiming();
    placeholder = ::CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 780, 560, parent.m_hWnd,
                                   reinterpret_cast<HMENU>(700), nullptr, nullptr);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  parent.DestroyWindow();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridOpenSortFilterEnd)->Unit(benchmark::kMillisecond);

}  // namespace
