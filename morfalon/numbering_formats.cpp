#include "morfalon/numbering_formats.h"

#include <utility>
#include <vector>

#include "platform/ado/ado_bound.h"
#include "platform/base/clock.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/mfc/oledate.h"

namespace {

// A column's name that can stand in the text of a query: letters, digits and '_' only.
bool PlainName(const std::wstring& name) {
  if (name.empty()) return false;
  for (wchar_t c : name)
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_')) return false;
  return true;
}

// The pattern and the counter of the format; false when there is no such format.
[[nodiscard]] bool ReadFormat(_Connection* connection, LONG format, std::wstring* pattern, LONG* counter) {
  _RecordsetPtr row = AdoBoundQuery(
      connection, L"SELECT fon_Wzor, fon_Licznik FROM fo_FormatNumeracji WHERE fon_Id = ?", {_variant_t(format)});
  if (row->GetadoEOF()) return false;
  const _variant_t stored = row->GetCollect(_variant_t(L"fon_Wzor"));
  _variant_t count = row->GetCollect(_variant_t(L"fon_Licznik"));
  if (FAILED(VariantChangeType(&count, &count, 0, VT_I4))) count = _variant_t(LONG(0));
  *pattern = stored.vt == VT_BSTR ? std::wstring(stored.bstrVal) : std::wstring();
  *counter = count.lVal;
  return true;
}

std::wstring NumberAt(const std::wstring& pattern, LONG counter) {
  return FormatFactoryNumber(pattern, counter, COleDateTime(EsfToday()).GetYear());
}

}  // namespace

bool FactoryNumberHeld(_Connection* connection, LONG format, LONG definition, const std::wstring& column,
                       const std::wstring& number, LONG self) {
  std::vector<std::pair<LONG, std::wstring>> places;
  if (format >= 0) {
    _RecordsetPtr fields =
        AdoBoundQuery(connection,
                      L"SELECT fop_IdDefinicji, fop_Kolumna FROM fo_Pole JOIN fo_Definicja ON "
                      L"fod_Id = fop_IdDefinicji WHERE fod_FormatNumeracji = ? AND fod_IdPodtypu = 0 "
                      L"AND fop_Rodzaj = 9 AND fop_Kolumna IS NOT NULL",
                      {_variant_t(format)});
    for (; !fields->GetadoEOF(); fields->MoveNext()) {
      _variant_t id = fields->GetCollect(_variant_t(L"fop_IdDefinicji"));
      const _variant_t name = fields->GetCollect(_variant_t(L"fop_Kolumna"));
      if (FAILED(VariantChangeType(&id, &id, 0, VT_I4)) || name.vt != VT_BSTR) continue;
      places.emplace_back(id.lVal, std::wstring(name.bstrVal, SysStringLen(name.bstrVal)));
    }
  } else {
    places.emplace_back(definition, column);
  }
  // A number is held as a person reads it: blanks around it or letter case do not make another one. The numbers
  // stored keep their form, each read so.
  const std::wstring key = NameKey(number);
  if (key.empty()) return false;  // blanks are no number
  for (const auto& [id, name] : places) {
    // A definition's column that is no plain name holds no object's value.
    if (!PlainName(name)) continue;
    _RecordsetPtr held =
        AdoBoundQuery(connection,
                      L"SELECT \"" + name + L"\" AS Numer FROM fo_Obiekt WHERE foo_IdDefinicji = ? AND \"" + name +
                          L"\" IS NOT NULL AND foo_Id <> ?",
                      {_variant_t(id), _variant_t(self)});
    for (; !held->GetadoEOF(); held->MoveNext()) {
      const _variant_t other = held->GetCollect(_variant_t(L"Numer"));
      if (other.vt == VT_BSTR && NameKey(std::wstring_view(other.bstrVal, SysStringLen(other.bstrVal))) == key)
        return true;
    }
  }
  return false;
}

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
  if (!number) return E_POINTER;
  number->clear();
  std::wstring pattern;
  LONG counter = 0;
  if (!ReadFormat(connection, format, &pattern, &counter)) return S_FALSE;
  // The number taken next passes over the numbers objects hold already (typed by hand).
  do {
    *number = NumberAt(pattern, ++counter);
  } while (FactoryNumberHeld(connection, format, 0, std::wstring(), *number, 0));
  return S_OK;
}

HRESULT TakeFactoryNumber(_Connection* connection, LONG format, std::wstring* number) {
  if (!number) return E_POINTER;
  number->clear();
  std::wstring pattern;
  LONG counter = 0;
  // The counter goes up before it is read: the write takes the lock first. A number an object holds already
  // (typed by hand) is passed over, and the counter stays past it.
  do {
    AdoBoundCommand(connection, L"UPDATE fo_FormatNumeracji SET fon_Licznik = fon_Licznik + 1 WHERE fon_Id = ?",
                    {_variant_t(format)})
        ->Execute(nullptr, nullptr, LONG(adCmdText) | LONG(adExecuteNoRecords));
    if (!ReadFormat(connection, format, &pattern, &counter)) return S_FALSE;
    *number = NumberAt(pattern, counter);
  } while (FactoryNumberHeld(connection, format, 0, std::wstring(), *number, 0));
  return S_OK;
}
