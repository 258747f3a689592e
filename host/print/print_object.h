// The host's print object (CoWydruk): one per printout. It keeps the report type, the named recordsets
// and the parameters it is handed and renders them as a PDF file, one layout per report type. Print asks
// the person for the file (a save dialog through the UI driver); PrintDirect writes to the file that the
// printer name gives and never replaces one that is there. The class is built into the host: creating
// CoWydruk in the host's process gives this object.
#pragma once

#include <string>
#include <vector>

#include "morfalon/vkt_host.h"
#include "platform/ado/ado.h"
#include "platform/atl/atlbase.h"
#include "platform/atl/atlcom.h"

namespace esf::host::print {

struct Report;

class PrintObject final : public CComHandout<IWydruk> {
 public:
  PrintObject() = default;

  // E_NOTIMPL: it keeps no templates (every report type has one layout), so callers take the host's
  // table of default templates.
  [[nodiscard]] HRESULT GetDefaultTemplate(LONG type, LONG* templateId) override;
  [[nodiscard]] HRESULT SetReportType(LONG type) override;
  [[nodiscard]] HRESULT SelectTemplate(LONG templateType, LONG templateId) override;
  [[nodiscard]] HRESULT SetPrinter(BSTR printer) override;
  [[nodiscard]] HRESULT SetCopies(LONG copies) override;
  // E_INVALIDARG without a printer; the file's failure (with error info) when it cannot be written.
  [[nodiscard]] HRESULT PrintDirect() override;
  // A second source of the same name replaces the first.
  [[nodiscard]] HRESULT AddDataSource(_Recordset* recordset, BSTR name, BSTR subreport) override;
  [[nodiscard]] HRESULT SetParameter(BSTR name, VARIANT value) override;
  [[nodiscard]] HRESULT SetOwner(IVktDataFactory* owner) override;
  // S_FALSE when the person cancels the file dialog.
  [[nodiscard]] HRESULT Print() override;
  [[nodiscard]] HRESULT SetPrintedObject(IVktItem* item) override;
  [[nodiscard]] HRESULT SetPrintDate(DATE date) override;

 private:
  ~PrintObject() override = default;
  struct Source {
    std::wstring name;
    std::wstring subreport;
    _RecordsetPtr recordset;
  };
  // The sources read into texts, with the type and parameters.
  [[nodiscard]] HRESULT ReadReport(Report* report);
  [[nodiscard]] HRESULT Render(const std::string& path, bool replace);

  LONG type_ = 0;
  LONG copies_ = 1;
  DATE printDate_ = 0;
  std::wstring printer_;
  std::vector<Source> sources_;
  std::vector<std::pair<std::wstring, _variant_t>> parameters_;
  CComPtr<IUnknown> owner_;
  CComPtr<IUnknown> printed_;
};

}  // namespace esf::host::print
