#include "morfalon/numbering_formats.h"

#include "platform/ado/ado_bound.h"
#include "platform/base/clock.h"
#include "platform/com/comdef.h"
#include "platform/mfc/oledate.h"

namespace {

[[nodiscard]] HRESULT NumberOf(_Connection* connection, LONG format, LONG step, std::wstring* number) {
  if (!number) return E_POINTER;
  number->clear();
  _RecordsetPtr row = AdoBoundQuery(
      connection, L"SELECT fon_Wzor, fon_Licznik FROM fo_FormatNumeracji WHERE fon_Id = ?", {_variant_t(format)});
  if (row->GetadoEOF()) return S_FALSE;
  const _variant_t pattern = row->GetCollect(_variant_t(L"fon_Wzor"));
  _variant_t counter = row->GetCollect(_variant_t(L"fon_Licznik"));
  if (FAILED(VariantChangeType(&counter, &counter, 0, VT_I4))) counter = _variant_t(LONG(0));
  *number = FormatFactoryNumber(pattern.vt == VT_BSTR ? std::wstring(pattern.bstrVal) : std::wstring(),
                                counter.lVal + step, COleDateTime(EsfToday()).GetYear());
  return S_OK;
}

}  // namespace

std::wstring FormatFactoryNumber(const std::wstring& pattern, LONG counter, int year) {
  // A format without the counter's place numbers by the counter alone after its text.
  const std::wstring text = pattern.find(L"{nr}") == std::wstring::npos ? pattern + L"{nr}" : pattern;
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 4, L"{nr}") == 0) {
      out += std::to_wstring(counter);
      i += 4;
    } else if (text.compare(i, 5, L"{rok}") == 0) {
      out += std::to_wstring(year);
      i += 5;
    } else {
      out += text[i++];
    }
  }
  return out;
}

HRESULT PredictFactoryNumber(_Connection* connection, LONG format, std::wstring* number) {
  return NumberOf(connection, format, 1, number);
}

HRESULT TakeFactoryNumber(_Connection* connection, LONG format, std::wstring* number) {
  if (!number) return E_POINTER;
  AdoBoundCommand(connection, L"UPDATE fo_FormatNumeracji SET fon_Licznik = fon_Licznik + 1 WHERE fon_Id = ?",
                  {_variant_t(format)})
      ->Execute(nullptr, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
  return NumberOf(connection, format, 0, number);
}
