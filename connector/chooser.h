// CoWyborCertyfikatu: lets a person choose a signing certificate among the key pairs of the
// certificate folder; and CoWyborCertyfikatuSink, the sink a caller advises on it for its events.
#pragma once

#include <vector>

#include "connector/interfaces/esf_connector.h"
#include "connector/module.h"
#include "platform/com/connpoint.h"

namespace esf::connector {

// One object plays chooser, connection point container and connection point, all under one
// reference count. The single-thread model counts without interlocking and the sink list has no
// lock, so calls must stay in the apartment the object lives in.
class CCoWyborCertyfikatu : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<CCoWyborCertyfikatu, &CLSID_CoWyborCertyfikatu>,
                            public IWyborCertyfikatu,
                            public IConnectionPointContainer,
                            public IConnectionPoint,
                            public ISupportErrorInfoImpl<&IID_IWyborCertyfikatu> {
 public:
  // ATL takes the object's IUnknown identity from the first entry. IConnectionPoint is not in the
  // map: callers get it from FindConnectionPoint, not from QueryInterface.
  BEGIN_COM_MAP(CCoWyborCertyfikatu)
  COM_INTERFACE_ENTRY(IWyborCertyfikatu)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY(IConnectionPointContainer)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  END_COM_MAP()
  DECLARE_NOT_AGGREGATABLE(CCoWyborCertyfikatu)
  DECLARE_REGISTRY_RESOURCEID(IDR_WYBORCERTYFIKATU)

  void FinalRelease();

  // IDispatch: no type information; the chooser is called through its interface.
  [[nodiscard]] HRESULT GetTypeInfoCount(UINT* count) override;
  [[nodiscard]] HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  [[nodiscard]] HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override;
  [[nodiscard]] HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // The vtable places of the reserved methods come from the interface's declaration, not from
  // their order here.
  [[nodiscard]] HRESULT Reserved7() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved8() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved9() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved10() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved11() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved12() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved13() override { return E_NOTIMPL; }
  [[nodiscard]] HRESULT Reserved14() override { return E_NOTIMPL; }
  // Both pointers are required and are set to null before anything can fail. On success the caller
  // owns both strings and frees them with SysFreeString.
  [[nodiscard]] HRESULT WybierzCertyfikat(BSTR* certificateId, BSTR* unused) override;

  // IConnectionPointContainer: one point, for IWyborCertyfikatuEvents.
  [[nodiscard]] HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  [[nodiscard]] HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
  // IConnectionPoint
  [[nodiscard]] HRESULT GetConnectionInterface(IID* iid) override;
  [[nodiscard]] HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  [[nodiscard]] HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  [[nodiscard]] HRESULT Unadvise(DWORD cookie) override;
  [[nodiscard]] HRESULT EnumConnections(IEnumConnections** connections) override;

 private:
  // The sink is a plain pointer that owns one reference: copying or erasing an Advice neither adds
  // nor releases one, so whoever removes an entry must call Release.
  struct Advice {
    DWORD cookie;
    IWyborCertyfikatuEvents* sink;
  };
  std::vector<Advice> sinks_;
  // Moves on with each successful Advise and is not wound back by Unadvise: after cookies 1 and 2,
  // dropping 1 still makes the next one 3, so a stale cookie does not hit a newer sink.
  DWORD nextCookie_ = 1;
};

// Answers QueryInterface for the events interface, which is what Advise demands of a sink. It
// keeps no state of its own; once advised, the chooser's reference keeps it alive until Unadvise
// or the chooser's end.
class CCoWyborCertyfikatuSink : public CComObjectRootEx<CComSingleThreadModel>,
                                public CComCoClass<CCoWyborCertyfikatuSink, &CLSID_CoWyborCertyfikatuSink>,
                                public IWyborCertyfikatuSink,
                                public IWyborCertyfikatuEvents {
 public:
  BEGIN_COM_MAP(CCoWyborCertyfikatuSink)
  COM_INTERFACE_ENTRY(IWyborCertyfikatuSink)
  COM_INTERFACE_ENTRY(IWyborCertyfikatuEvents)
  END_COM_MAP()
  DECLARE_NOT_AGGREGATABLE(CCoWyborCertyfikatuSink)
  DECLARE_REGISTRY_RESOURCEID(IDR_WYBORCERTYFIKATUSINK)
};

}  // namespace esf::connector
