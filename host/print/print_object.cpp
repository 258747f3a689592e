#include "host/print/print_object.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/print/report.h"
#include "interfaces/module.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/filedlg.h"
#include "platform/mfc/oledate.h"

namespace esf::host::print {

namespace {

constexpr HRESULT kFileExists = HRESULT_FROM_WIN32(80);  // ERROR_FILE_EXISTS

std::wstring Wide(BSTR s) { return s ? std::wstring(s, SysStringLen(s)) : std::wstring(); }

// A value as the printout shows it; false for Null.
bool Text(const VARIANT& value, std::string* text) {
  if (VariantIsNull(value)) return false;
  if (value.vt == VT_BSTR) {
    *text = _com_util::ToUtf8(value.bstrVal, SysStringLen(value.bstrVal));
    return true;
  }
  if (value.vt == VT_DATE) {
    const COleDateTime date(value.date);
    *text = static_cast<std::string>(date.Format(date.GetHour() || date.GetMinute() ? "%Y-%m-%d %H:%M" : "%Y-%m-%d"));
    return true;
  }
  _variant_t converted;
  if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return false;
  *text = _com_util::ToUtf8(converted.bstrVal, SysStringLen(converted.bstrVal));
  return true;
}

[[nodiscard]] HRESULT Fail(HRESULT hr, const std::string& text) {
  return ComSetErrorInfo(hr, _com_util::FromUtf8(text).c_str(), IID_IWydruk);
}

}  // namespace

HRESULT PrintObject::GetDefaultTemplate(LONG, LONG* templateId) {
  if (templateId) *templateId = 0;
  return E_NOTIMPL;
}

HRESULT PrintObject::SetReportType(LONG type) {
  type_ = type;
  return S_OK;
}

HRESULT PrintObject::SelectTemplate(LONG, LONG) { return S_OK; }

HRESULT PrintObject::SetPrinter(BSTR printer) {
  printer_ = Wide(printer);
  return S_OK;
}

HRESULT PrintObject::SetCopies(LONG copies) {
  if (copies < 1) return E_INVALIDARG;
  copies_ = copies;
  return S_OK;
}

HRESULT PrintObject::AddDataSource(_Recordset* recordset, BSTR name, BSTR subreport) {
  if (!recordset) return E_POINTER;
  const std::wstring key = Wide(name);
  for (Source& s : sources_)
    if (s.name == key) {
      s = Source{key, Wide(subreport), _RecordsetPtr(recordset)};
      return S_OK;
    }
  sources_.push_back(Source{key, Wide(subreport), _RecordsetPtr(recordset)});
  return S_OK;
}

HRESULT PrintObject::SetParameter(BSTR name, VARIANT value) {
  const std::wstring key = Wide(name);
  for (auto& [n, v] : parameters_)
    if (n == key) {
      v = value;
      return S_OK;
    }
  parameters_.emplace_back(key, _variant_t(value));
  return S_OK;
}

HRESULT PrintObject::SetOwner(IVktDataFactory* owner) {
  owner_ = reinterpret_cast<IUnknown*>(owner);
  return S_OK;
}

HRESULT PrintObject::SetPrintedObject(IVktItem* item) {
  printed_ = reinterpret_cast<IUnknown*>(item);
  return S_OK;
}

HRESULT PrintObject::SetPrintDate(DATE date) {
  printDate_ = date;
  return S_OK;
}

HRESULT PrintObject::ReadReport(Report* report) {
  report->type = type_;
  if (printDate_ != 0) report->printDate = static_cast<std::string>(COleDateTime(printDate_).Format("%Y-%m-%d"));
  // A statement printed as a whole is named on its printout.
  CComPtr<ISprawozdanieFinHeader> statement;
  CComBSTR objectName;
  if (printed_ &&
      SUCCEEDED(printed_->QueryInterface(IID_ISprawozdanieFinHeader, reinterpret_cast<void**>(&statement))) &&
      statement) {
    if (SUCCEEDED(statement->get_Nazwa(&objectName)) && objectName)
      report->objectName = _com_util::ToUtf8(objectName.m_str, objectName.Length());
    // A statement's drawn-up date stays after its approval is withdrawn: the printout says which it is.
    VARIANT_BOOL approved = VARIANT_FALSE;
    if (SUCCEEDED(statement->get_StatusZatwierdzenia(&approved))) report->approved = approved != VARIANT_FALSE;
  }
  for (const auto& [name, value] : parameters_) {
    std::string text;
    if (Text(value, &text)) report->parameters[_com_util::ToUtf8(name)] = text;
  }
  try {
    for (const Source& s : sources_) {
      // A cursor of its own, so that the printout's position in the rows stays where it was.
      _RecordsetPtr rows = s.recordset->Clone();
      FieldsPtr fields = rows->GetFields();
      std::vector<FieldPtr> columns;
      std::vector<std::string> names;
      for (LONG i = 0, count = fields->GetCount(); i < count; ++i) {
        columns.push_back(fields->GetItem(_variant_t(i)));
        names.push_back(_com_util::ToUtf8(std::wstring(columns.back()->GetName())));
      }
      ReportTable table(std::move(names));
      std::string text;
      for (; !rows->GetadoEOF(); rows->MoveNext()) {
        table.AddRow();
        for (const FieldPtr& field : columns)
          if (!table.AddValue(Text(field->GetValue(), &text) ? &text : nullptr))
            return Fail(E_OUTOFMEMORY,
                        "a row of the printout's data source " + _com_util::ToUtf8(s.name) + " is too large to print");
      }
      table.ShrinkToFit();
      report->sources[_com_util::ToUtf8(s.name)] = std::move(table);
    }
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

HRESULT PrintObject::Render(const std::string& path, bool replace) {
  if (!HasLayout(type_)) return Fail(E_INVALIDARG, "no layout for report type " + std::to_string(type_));
  Report report;
  HRESULT hr = ReadReport(&report);
  if (FAILED(hr)) return hr;
  // The pages go to the file as they are drawn; it is put in place only once whole, and only where no file
  // is, unless asked to replace: an existing file is never replaced unasked. Pages counted by estimate and
  // found miscounted are drawn again, into a file of their own, counted exactly.
  WholeFile file;
  int rc = 0;
  std::string error;
  for (bool exact = false;; exact = true) {
    if ((rc = file.Open(path, 0666)) != 0)
      return Fail(STG_E_WRITEFAULT, "the file " + path + " cannot be written: " + std::strerror(rc));
    // The renderer hands over its bytes in small pieces: they go to the file in large ones.
    constexpr size_t kChunk = size_t(1) << 20;
    std::string chunk;
    const auto flush = [&] {
      rc = file.Write(chunk.data(), chunk.size());
      chunk.clear();
      return rc == 0;
    };
    const auto sink = [&](const char* data, size_t size) {
      chunk.append(data, size);
      return chunk.size() < kChunk || flush();
    };
    const Rendered rendered = RenderReport(report, copies_, exact, sink, &error);
    if (rendered == Rendered::kMiscounted && !exact) continue;
    if (rendered == Rendered::kDone && flush()) break;
    if (rc != 0) return Fail(STG_E_WRITEFAULT, "the file " + path + " cannot be written: " + std::strerror(rc));
    return Fail(E_FAIL, "the printout cannot be drawn: " + error);
  }
  rc = file.Commit(replace);
  if (rc == EEXIST) return Fail(kFileExists, "the file " + path + " exists already");
  if (rc != 0) return Fail(STG_E_WRITEFAULT, "the file " + path + " cannot be written: " + std::strerror(rc));
  return S_OK;
}

HRESULT PrintObject::Print() {
  UiFileRequest request;
  request.open = false;
  request.title = "Drukuj do pliku PDF";
  request.defaultExt = "pdf";
  request.filter = "Dokumenty PDF (*.pdf)|*.pdf||";
  request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!UiFileDialog(request)) return S_FALSE;
  // The dialog asked before the answer could replace a file.
  return Render(request.path, true);
}

HRESULT PrintObject::PrintDirect() {
  if (printer_.empty()) return Fail(E_INVALIDARG, "no printer (a PDF file) was chosen");
  return Render(_com_util::ToUtf8(printer_), false);
}

// ---- the class, built into the host ----

namespace {

bool KnowsPrintClass(REFCLSID clsid) { return clsid == CLSID_CoWydruk; }

[[nodiscard]] HRESULT CreatePrintObject(REFCLSID, IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return CLASS_E_NOAGGREGATION;
  PrintObject* object = new PrintObject();
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

struct PrintClassRegistrar {
  PrintClassRegistrar() { CoRegisterBuiltinClasses(KnowsPrintClass, CreatePrintObject, nullptr); }
} printClassRegistrar;

}  // namespace

}  // namespace esf::host::print
