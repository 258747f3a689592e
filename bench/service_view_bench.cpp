// A list service over 10,000 rows in the host frame: its view opens (the upper list runs its query),
// is sorted by the name, filtered through the view's filter text and scrolled to the end; against the
// same query read straight through the ADO layer (every field of every row).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_items.h"
#include "bench_must.h"
#include "framework/dialogs/split_view.h"
#include "host/data/host_database.h"
#include "host/frame/host_frame.h"
#include "host/host_instance.h"
#include "platform/mfc/mfc.h"

namespace {

// Both benchmarks report their throughput from this count, and the row checks in the service
// benchmark are worked out from it.
constexpr int kRows = esf_bench::kItemRows;

// The order matters: the service benchmark sorts by position in this array, where Id is 0 and Name
// is 1. The query in BM_AdoReadAll names the same seven columns, so a column added here belongs
// there too, or the two measurements stop being comparable.
const CPelColInfo kCols[] = {
    {"Id", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Name", "Nazwa", 200, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Amount", "Kwota", 80, PCI_RIGHT, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Created", "Data", 80, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Level", "Poziom", 40, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Chosen", "Wybrana", 40, PCI_CHECK, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Note", "Uwagi", 200, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelTableInfo kTables[] = {{"Items", "items", "Id", nullptr}};
const CPelListInfo kList = {"BenchItems", "Pozycje"};
// These columns have to exist in the item_details table that Host creates.
const CPelColInfo kDetailCols[] = {
    {"DetailId", nullptr, 0, PCI_KEY, nullptr, nullptr, 0, nullptr, 0, nullptr},
    {"Text", "Opis", 100, 0, nullptr, nullptr, 0, nullptr, 0, nullptr},
};
const CPelTableInfo kDetailTables[] = {{"Details", "item_details", "DetailId", nullptr}};
const CPelListInfo kDetailList = {"BenchDetails", "Szczegóły"};

class BenchView : public CVktSplitGridView {
 public:
  BenchView(CComVktService* service, IVktWnd* parent, IVktInstance* instance)
      : CVktSplitGridView(service, parent, instance) {
    // The 7 and the 1 are the lengths of kCols and kTables, passed by hand; they change together
    // with the arrays, as do the 2 and the 1 of the lower list.
    m_upper.SetConfig(&kList, kCols, 7, kTables, 1, instance, "BenchItems");
    m_lower.SetConfig(&kDetailList, kDetailCols, 2, kDetailTables, 1, instance, "BenchDetails");
  }
};

class BenchService : public CComVktService {
 public:
  // The benchmark casts the service's view back to BenchView, which holds because this is the type
  // made here.
  CVktServiceView* CreateView() override { return new BenchView(this, m_pHostWindow, m_pInstance); }
};

// A host the benchmark cannot stand up measures nothing: it stops the run.
void Require(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    // The cast keeps the bits of the signed HRESULT, so E_FAIL prints as 0x80004005.
    std::fprintf(stderr, "%s failed: 0x%08x\n", what, unsigned(hr));
    std::exit(1);
  }
}

// The database, the instance over it and the frame over that, each made from a raw pointer to the
// one before, so the order of making is fixed and the teardown runs backwards.
struct Host {
  Host() {
    // The process id keeps two runs at the same time from sharing one file.
    path = std::filesystem::temp_directory_path() / ("service_view_bench_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    Require(esf::host::CreateHostDatabase(path.wstring()), "creating the database");
    Require(esf::host::HostDatabase::Open(path.wstring(), &db), "opening the database");
    _Connection* c = db->Plain();
    esf_bench::CreateItems(c);
    // No rows are put in: the lower list has a table to query, but the measured work stays with
    // the upper one.
    c->Execute(L"CREATE TABLE item_details (DetailId INT PRIMARY KEY, Text NVARCHAR(50))", nullptr,
               adCmdText | adExecuteNoRecords);
    Require(esf::host::HostInstance::Create(db.get(), &instance), "making the host");
    Require(esf::host::HostFrame::Create(instance.get(), true, &frame), "making the frame");
  }
  ~Host() {
    // Reset by hand because members are destroyed only after this body, and the database has to be
    // closed before its files are removed, SQLite's -wal and -shm companions included.
    frame.reset();
    instance.reset();
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  }
  std::filesystem::path path;
  std::unique_ptr<esf::host::HostDatabase> db;
  std::unique_ptr<esf::host::HostInstance> instance;
  std::unique_ptr<esf::host::HostFrame> frame;
};

Host& TheHost() {
  // Built on the first call and shared by both benchmarks; each calls it ahead of its loop, so the
  // setup is not timed.
  static Host host;
  return host;
}

// The query the service's upper list runs, read through the host's read connection.
void BM_AdoReadAll(benchmark::State& state) {
  Host& host = TheHost();
  const std::wstring query = L"SELECT Id, Name, Amount, Created, Level, Chosen, Note FROM items";
  for (auto _ : state) {
    _RecordsetPtr rs;
    bench::Must(rs.CreateInstance(CLSID_AdoRecordset), "rs.CreateInstance(CLSID_AdoRecordset)");
    rs->PutCursorLocation(adUseClient);
    rs->Open(query.c_str(), _variant_t(static_cast<IUnknown*>(host.db->Read())), adOpenStatic, adLockReadOnly,
             adCmdText);
    benchmark::DoNotOptimize(esf_bench::ReadAll(rs));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_AdoReadAll)->Unit(benchmark::kMillisecond);

// The service as a person uses it: its view opens in the frame, the list is sorted by the name, the
// view's filter narrows it, and Ctrl+End shows the last rows (their cells read as drawing would).
void BM_ServiceViewOpenSortFilterEnd(benchmark::State& state) {
  Host& host = TheHost();
  size_t sum = 0;
  for (auto _ : state) {
    CComObject<BenchService>* service = nullptr;
    bench::Must(CComObject<BenchService>::CreateInstance(&service),
                "CComObject<BenchService>::CreateInstance(&service)");
    // ATL's CreateInstance hands the object over with a reference count of zero; this takes the
    // first reference, which Release gives back.
    service->AddRef();
    if (FAILED(service->Init(host.instance->Factory(), _variant_t())) ||
        FAILED(service->Create(static_cast<IVktWnd*>(host.frame.get()),
                               static_cast<IVktInstance*>(host.instance.get()))) ||
        FAILED(service->ActivateView())) {
      state.SkipWithError("the list's view could not be made");
      service->Release();
      break;
    }
    auto* view = static_cast<BenchView*>(service->GetView());
    CBaseGrid* grid = view->GetUpperContainer().GetGrid();
    if (grid->GetRecordCountFromRecordset() != kRows) {
      state.SkipWithError("the list did not show every row");
      break;
    }
    grid->SortByCol(grid->GetColFromField(1), FALSE);
    view->SetFilterSql("Level = 3 OR Chosen = 1");
    grid->ProcessKeys(grid, WM_KEYDOWN, VK_NEXT);
    SetKeyHeld(VK_CONTROL, true);
    grid->ProcessKeys(grid, WM_KEYDOWN, VK_END);
    // Released at once, or the next iteration's Page Down would arrive with Ctrl still held.
    SetKeyHeld(VK_CONTROL, false);
    // Only the rows on screen are read, not the whole list; the summed lengths keep the reads from
    // being optimised away.
    for (ROWCOL row = grid->GetTopRow(); row <= grid->GetLastVisibleRow(); ++row)
      for (ROWCOL col = 1; col <= grid->GetColCount(); ++col) sum += grid->GetValueRowCol(row, col).GetLength();
    // Checking the result and closing the view stay out of the measured time.
    state.PauseTiming();
    // Multiplied before dividing, as these are integers: 10,000 * 3 / 5 is 6,000 rows, while 3 / 5
    // alone would be 0.
    if (grid->GetRecordCountFromRecordset() != kRows * 3 / 5) state.SkipWithError("the filter did not narrow the list");
    if (FAILED(service->Destroy())) state.SkipWithError("the list's view could not be closed");
    service->Release();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ServiceViewOpenSortFilterEnd)->Unit(benchmark::kMillisecond);

}  // namespace
