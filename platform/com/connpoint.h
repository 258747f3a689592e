// Connection points: how an object hands events to the sinks advised on it, and ATL's helpers that
// advise and unadvise a sink.
#pragma once

#include "platform/com/com.h"

// Declares the interfaces through which an object offers its events, and two helpers that connect
// or disconnect a sink. Both helpers take the same path: ask the source for its container, ask the
// container for the point of iid, then call that point. Interface pointers obtained on the way are
// released before the helper returns, so a caller keeps just the cookie. AtlUnadvise needs that
// cookie, with the same source and iid, to end the advice.
struct IConnectionPointContainer;
struct IEnumConnections;
struct IEnumConnectionPoints;

struct IConnectionPoint : IUnknown {
  [[nodiscard]] virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  [[nodiscard]] virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  [[nodiscard]] virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  [[nodiscard]] virtual HRESULT Unadvise(DWORD cookie) = 0;
  [[nodiscard]] virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};
ESF_IID(IConnectionPoint, "B196B286-BAB4-101A-B69C-00AA00341D07");

struct IConnectionPointContainer : IUnknown {
  [[nodiscard]] virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  [[nodiscard]] virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};
ESF_IID(IConnectionPointContainer, "B196B284-BAB4-101A-B69C-00AA00341D07");

// Advises sink on source's connection point for iid (the source's IConnectionPointContainer,
// FindConnectionPoint, Advise); the cookie of the advice.
[[nodiscard]] inline HRESULT AtlAdvise(IUnknown* source, IUnknown* sink, REFIID iid, DWORD* cookie) {
  if (!source || !cookie) return E_INVALIDARG;
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(iid, &point);
  // Released before the result is tested, so the failure return below does not leak the container.
  container->Release();
  if (FAILED(hr)) return hr;
  hr = point->Advise(sink, cookie);
  point->Release();
  return hr;
}

// The point is looked up again from source and iid, as no pointer to it was kept.
inline HRESULT AtlUnadvise(IUnknown* source, REFIID iid, DWORD cookie) {
  if (!source) return E_INVALIDARG;
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(iid, &point);
  container->Release();
  if (FAILED(hr)) return hr;
  hr = point->Unadvise(cookie);
  point->Release();
  return hr;
}
