// The grid as shown, printed through the host's print object and exported as CSV (declared in
// grid_cnt.h).
#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <string>
#include <vector>

#include "morfalon/grid_cnt.h"
#include "morfalon/vkt_messages.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/ui_driver.h"

namespace {

constexpr HRESULT kFileExists = HRESULT_FROM_WIN32(80);  // ERROR_FILE_EXISTS
constexpr HRESULT kWriteFault = HR(0x8003001D);          // STG_E_WRITEFAULT

// The headings and the texts of the rows the grid shows, in the columns it shows.
struct Shown {
  // One heading for each shown column; each row holds one text per heading, in the same order.
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;
};

// Columns are counted from 1 and hidden ones are dropped once, before the rows are read, so
// headings and rows cover the same columns.
Shown ReadShown(CBaseGrid& grid) {
  Shown shown;
  std::vector<ROWCOL> columns;
  for (ROWCOL col = 1; col <= grid.GetColCount(); ++col) {
    if (grid.IsColHidden(col)) continue;
    columns.push_back(col);
    shown.headings.push_back(static_cast<const char*>(grid.GetValueRowCol(0, col)));
  }
  // Records start just past the header rows: when GetHeaderRows gives 0, record 0 is read from
  // grid row 1 and record 4 from row 5.
  const ROWCOL first = grid.GetHeaderRows() + 1;
  const long count = grid.GetRecordCountFromRecordset();
  for (long i = 0; i < count; ++i) {
    auto& row = shown.rows.emplace_back();
    for (ROWCOL col : columns) row.push_back(static_cast<const char*>(grid.GetValueRowCol(first + ROWCOL(i), col)));
  }
  return shown;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : "\n") + t;
  return out;
}

// Text without a separator, quote or line break goes out bare, an empty one included. Otherwise it
// is wrapped in quotes and inner quotes are doubled: a;"b" becomes "a;""b""".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

// Copies the shown texts into a recordset built in memory and hands that to the print object, so
// printing runs no query of its own.
HRESULT CBaseCnt::zqaPrintCR(long /*number*/, const char* text) {
  if (!m_pGrid || !m_pGrid->m_hWnd) return E_FAIL;
  try {
    const Shown shown = ReadShown(*m_pGrid);
    // The rows as texts, under field names of their own: the headings may repeat or be empty.
    _RecordsetPtr rows;
    HRESULT hr = rows.CreateInstance(CLSID_AdoRecordset);
    if (FAILED(hr)) return hr;
    std::vector<std::string> fields;
    for (size_t i = 0; i < shown.headings.size(); ++i) {
      fields.push_back("K" + std::to_string(i + 1));
      // ADO takes new fields only while the recordset is closed, so this loop has to finish before
      // Open. Three shown columns give K1, K2 and K3.
      rows->GetFields()->Append(_bstr_t(fields.back().c_str()), adVarWChar, 4000, adFldIsNullable);
    }
    // With every column hidden there are no fields to open the recordset on, so it goes to the
    // print object unopened.
    if (!fields.empty()) {
      // No source and no connection are given: the recordset opens on the appended fields alone.
      rows->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, adOptionUnspecified);
      for (const auto& row : shown.rows) {
        assert(row.size() == fields.size());  // a text for every shown column
        rows->AddNew();
        for (size_t i = 0; i < fields.size(); ++i)
          rows->PutCollect(_variant_t(fields[i].c_str()), _variant_t(_com_util::FromUtf8(row[i]).c_str()));
        // Stores the new row; the last one has no later AddNew that would do it.
        rows->Update();
      }
    }
    CComPtr<IWydruk> printout;
    hr = CoCreateInstance(CLSID_CoWydruk, nullptr, CLSCTX_ALL, IID_IWydruk, reinterpret_cast<void**>(&printout));
    if (FAILED(hr)) return hr;
    const std::string title = text && *text ? std::string(text) : std::string(m_strTitle);
    const auto parameter = [&](const wchar_t* name, const std::string& value) {
      return printout->SetParameter(_bstr_t(name), _variant_t(_com_util::FromUtf8(value).c_str()));
    };
    // The chain stops at the first call that fails, and hr then holds that call's code for the
    // return. Print runs only when all the settings were accepted.
    if (FAILED(hr = printout->SetReportType(450)) ||
        FAILED(hr = printout->AddDataSource(rows, _bstr_t(L"Grid"), _bstr_t(L""))) ||
        FAILED(hr = parameter(L"Tytul", title)) || FAILED(hr = parameter(L"Pola", Joined(fields))) ||
        FAILED(hr = parameter(L"Naglowki", Joined(shown.headings))))
      return hr;
    return printout->Print();
  } catch (const _com_error& e) {
    // The ADO wrapper calls above throw on failure; callers still get a plain HRESULT.
    return e.Error();
  }
}

// Builds the whole CSV in memory before asking for a file name, so the file gets the rows as they
// stood when the command began.
HRESULT CBaseCnt::zqaExportCR(long /*number*/, const char* first, const char* /*second*/) {
  if (!m_pGrid || !m_pGrid->m_hWnd) return E_FAIL;
  const Shown shown = ReadShown(*m_pGrid);
  std::string csv;
  const auto line = [&](const std::vector<std::string>& texts) {
    // The separator goes before each field but the first: the texts A, B;C give A;"B;C" and a line
    // end.
    for (size_t i = 0; i < texts.size(); ++i) csv += (i ? ";" : "") + CsvField(texts[i]);
    csv += "\r\n";
  };
  line(shown.headings);
  for (const auto& row : shown.rows) line(row);

  UiFileRequest request;
  request.open = false;
  request.owner = m_hWnd;
  request.title = "Eksport listy do pliku CSV";
  request.defaultExt = "csv";
  request.fileName = (first && *first ? std::string(first) : std::string(m_strTitle)) + ".csv";
  request.filter = "Pliki CSV (*.csv)|*.csv||";
  request.flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!UiFileDialog(request) || request.path.empty()) return S_FALSE;
  // A new file only: an existing one is left as it is (EEXIST).
  const int rc = WriteWholeFile(request.path, csv, 0666, false);
  // The result is 0 or an error number; EEXIST alone gets its own message and return code, and
  // other failures share the write fault.
  if (rc == 0) return S_OK;
  const std::string message = rc == EEXIST ? "Plik " + request.path + " już istnieje. Wskaż inną nazwę pliku."
                                           : "Nie można zapisać pliku " + request.path + ".";
  TipMsgBox(m_hWnd, "Eksport listy", message.c_str(), MB_ICONHAND);
  return rc == EEXIST ? kFileExists : kWriteFault;
}
