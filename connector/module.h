// The connector's COM server: its module object, resource ids and the image that holds its resources.
#pragma once

#include "platform/atl/atlcom.h"

namespace esf::connector {

constexpr UINT IDR_ESFCONNECTOR = 101;
constexpr UINT IDR_WYBORCERTYFIKATU = 102;
constexpr UINT IDR_WYBORCERTYFIKATUSINK = 103;

// The connector's image, where its dialog templates and registry scripts live.
HINSTANCE ConnectorInstance();

// Runs body and turns whatever it throws into an HRESULT with error information for iid, so that
// nothing crosses the COM boundary as an exception.
template <class Body>
[[nodiscard]] HRESULT ComBoundary(REFIID iid, Body&& body) {
  try {
    return body();
  } catch (const _com_error& e) {
    return ComSetErrorInfo(e.Error(), _bstr_t(e.ErrorMessage()), iid);
  } catch (const std::bad_alloc&) {
    return ComSetErrorInfo(E_OUTOFMEMORY, L"Brak pamięci.", iid);
  } catch (const std::exception& e) {
    return ComSetErrorInfo(E_FAIL, _bstr_t(e.what()), iid);
  }
}

}  // namespace esf::connector
