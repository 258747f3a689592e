// CoEsfConnector: signs statement files, reads and checks their signatures, packs and sends them to
// the gateway and fetches the receipt.
#pragma once

#include <string>
#include <vector>

#include "connector/core/key_pairs.h"
#include "connector/core/package.h"
#include "connector/interfaces/esf_connector.h"
#include "connector/module.h"

namespace esf::connector {

class CCoEsfConnector : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CCoEsfConnector, &CLSID_CoEsfConnector>,
                        public IEsfConnector,
                        public IEsfSendingStatus,
                        public ISupportErrorInfoImpl<&IID_IEsfConnector> {
 public:
  BEGIN_COM_MAP(CCoEsfConnector)
  COM_INTERFACE_ENTRY(IEsfConnector)
  COM_INTERFACE_ENTRY(IEsfSendingStatus)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  END_COM_MAP()
  DECLARE_NOT_AGGREGATABLE(CCoEsfConnector)
  DECLARE_REGISTRY_RESOURCEID(IDR_ESFCONNECTOR)

  void FinalRelease();

  HRESULT SetCertificate(BSTR certHash, BSTR certPin) override;
  HRESULT SetLog(IJpkConnectorLog* log) override;
  HRESULT SignFile(BSTR path) override;
  HRESULT SignatureInfo(BSTR path, SAFEARRAY** signatures) override;
  HRESULT ValidateSigned(BSTR pathSigned, BSTR pathUnsigned) override;
  HRESULT AddAttachment(long type, BSTR path) override;
  HRESULT SendFile(BSTR pathSigned, BSTR pathUnsigned, BSTR* packagePath, BSTR* referenceNo) override;
  HRESULT GetUPO(BSTR referenceNo, EsfUPOResponse* response) override;
  HRESULT PackageDigest(BSTR pathSigned, BSTR* digest) override;
  HRESULT FindSending(BSTR digest, BSTR* referenceNo) override;

 private:
  // Writes the reason to the log and to the error information; returns hr.
  HRESULT Fail(HRESULT hr, const std::string& reason);
  void Log(const std::string& text);
  void ShowOperation(const std::string& text);
  // Progress in percent, reported only when it moves.
  void Progress(double share);
  bool PasswordFor(const std::string& file, bool retry, std::string* password);
  void WipePin();

  std::string certificate_;
  KeyPair chosen_;   // opened by the chooser for this certificate; goes with the object
  std::string pin_;  // given with the certificate; wiped once used or when the object goes
  bool hasPin_ = false;
  CComPtr<IJpkConnectorLog> log_;
  std::vector<PackageDocument> attachments_;
  long lastPercent_ = -1;
};

}  // namespace esf::connector
