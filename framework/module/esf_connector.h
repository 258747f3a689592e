// The e-statement connector as the module calls it: an outside class that signs statement files, reads
// their signatures and talks to the gateway. Interfaces in slot order.
#pragma once

#include "platform/com/com.h"

// The module's log sink, handed to the connector while one of its operations runs.
struct IJpkConnectorLog : IUnknown {
  virtual HRESULT WriteLog(BSTR text) = 0;
  virtual HRESULT ShowOperation(BSTR text) = 0;
  virtual HRESULT BeginProgress(long count) = 0;
  virtual HRESULT SetProgress(long position) = 0;
};
ESF_IID(IJpkConnectorLog, "082579A8-6CD5-4313-A31E-1ECA58161EA9");

// The gateway's answer to a receipt request; the caller frees the three texts.
struct EsfUPOResponse {
  BSTR bstrStatus;
  BSTR bstrDescription;
  BSTR bstrUPO;
};

// One signature of a signed file.
struct IEsfSignatureInfo : IUnknown {
  virtual HRESULT get_SignatureId(BSTR* id) = 0;
  virtual HRESULT get_SimpleName(BSTR* name) = 0;
  virtual HRESULT get_SigningTime(DATE* time) = 0;
};
ESF_IID(IEsfSignatureInfo, "992249B0-78A8-42E7-AEBB-8DF7DA5E68E8");

struct IEsfConnector : IUnknown {
  virtual HRESULT SetCertificate(BSTR certHash, BSTR certPin) = 0;
  virtual HRESULT SetLog(IJpkConnectorLog* log) = 0;
  virtual HRESULT SignFile(BSTR path) = 0;
  // One item per signature of the file (VT_UNKNOWN elements from 0), each answering IEsfSignatureInfo.
  virtual HRESULT SignatureInfo(BSTR path, SAFEARRAY** signatures) = 0;
  virtual HRESULT ValidateSigned(BSTR pathSigned, BSTR pathUnsigned) = 0;
  virtual HRESULT AddAttachment(long type, BSTR path) = 0;
  virtual HRESULT SendFile(BSTR pathSigned, BSTR pathUnsigned, BSTR packagePath, BSTR* referenceNo) = 0;
  virtual HRESULT GetUPO(BSTR referenceNo, EsfUPOResponse* response) = 0;
};
ESF_IID(IEsfConnector, "8A6261ED-CBC1-41AC-BE6A-73380CFCC1C0");

inline constexpr CLSID CLSID_CoEsfConnector = MakeGuid("9E8C95AA-2CCA-43F6-94A8-0F39621F3EA5");
