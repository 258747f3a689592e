// CoEsfConnector: signs statement files, reads and checks their signatures, packs and sends them to
// the gateway and fetches the receipt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "connector/core/gateway_protocol.h"
#include "connector/core/key_pairs.h"
#include "connector/core/package.h"
#include "connector/core/xml_signature.h"
#include "connector/interfaces/esf_connector.h"
#include "connector/module.h"

namespace esf::connector {

class CCoEsfConnector : public CComObjectRootEx<CComSingleThreadModel>,
                        public CComCoClass<CCoEsfConnector, &CLSID_CoEsfConnector>,
                        public IEsfConnector,
                        public IEsfSendingStatus,
                        public IEsfSignedData,
                        public IEsfFiledPackage,
                        public ISupportErrorInfoImpl<&IID_IEsfConnector> {
 public:
  BEGIN_COM_MAP(CCoEsfConnector)
  COM_INTERFACE_ENTRY(IEsfConnector)
  COM_INTERFACE_ENTRY(IEsfSendingStatus)
  COM_INTERFACE_ENTRY(IEsfSignedData)
  COM_INTERFACE_ENTRY(IEsfFiledPackage)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  END_COM_MAP()
  DECLARE_NOT_AGGREGATABLE(CCoEsfConnector)
  DECLARE_REGISTRY_RESOURCEID(IDR_ESFCONNECTOR)

  void FinalRelease();

  [[nodiscard]] HRESULT SetCertificate(BSTR certHash, BSTR certPin) override;
  [[nodiscard]] HRESULT SetLog(IJpkConnectorLog* log) override;
  [[nodiscard]] HRESULT SignFile(BSTR path) override;
  [[nodiscard]] HRESULT SignatureInfo(BSTR path, SAFEARRAY** signatures) override;
  [[nodiscard]] HRESULT ValidateSigned(BSTR pathSigned, BSTR pathUnsigned) override;
  [[nodiscard]] HRESULT AddAttachment(long type, BSTR path) override;
  [[nodiscard]] HRESULT SendFile(BSTR pathSigned, BSTR pathUnsigned, BSTR* packagePath, BSTR* referenceNo) override;
  [[nodiscard]] HRESULT GetUPO(BSTR referenceNo, EsfUPOResponse* response) override;
  [[nodiscard]] HRESULT PackageDigest(BSTR pathSigned, BSTR* digest) override;
  [[nodiscard]] HRESULT FindSending(BSTR digest, BSTR* referenceNo) override;
  [[nodiscard]] HRESULT WritePackage(BSTR pathSigned, BSTR pathUnsigned, BSTR packagePath) override;
  [[nodiscard]] HRESULT SendPackage(BSTR packagePath, BSTR* referenceNo) override;
  [[nodiscard]] HRESULT SignData(VARIANT* data) override;
  [[nodiscard]] HRESULT SignatureInfoOfData(VARIANT data, SAFEARRAY** signatures) override;
  [[nodiscard]] HRESULT ValidateSignedData(VARIANT data, VARIANT statement) override;
  [[nodiscard]] HRESULT FindFiledPackage(BSTR digest, VARIANT package, BSTR* referenceNo, DATE* filed) override;
  [[nodiscard]] HRESULT FiledBefore(DATE* filed) override;

 private:
  // Writes the reason to the log and to the error information; returns hr.
  // The reason for the person goes to the log and the error information's description; detail (the
  // library call that failed and the library's own reason) to the log before it and to the source.
  [[nodiscard]] HRESULT Fail(HRESULT hr, const std::string& reason, const std::string& detail = std::string());
  void Log(const std::string& text);
  // The steps of SendFile: the package checked and made into zip and the file, then zip sent.
  [[nodiscard]] HRESULT Pack(BSTR pathSigned, BSTR pathUnsigned, const std::string& packageFile, std::string* zip);
  [[nodiscard]] HRESULT Post(const std::string& zip, BSTR* referenceNo);
  // GET /stan of the statement's digest: S_OK with the gateway's answer, S_FALSE when it holds no such filing.
  [[nodiscard]] HRESULT AskStatus(BSTR digest, GatewayAnswer* answer);
  void ShowOperation(const std::string& text);
  // Progress in percent, reported only when it moves.
  void Progress(double share);
  bool PasswordFor(const std::string& file, bool retry, std::string* password);
  void WipePin();
  // The signing of SignFile and SignData: sign signs with the pair and the current time.
  [[nodiscard]] HRESULT Sign(const std::function<bool(const KeyPair&, std::string*)>& sign);
  [[nodiscard]] HRESULT ListSignatures(const std::function<bool(std::vector<SignatureDetails>*, std::string*)>& read,
                                       SAFEARRAY** signatures);
  [[nodiscard]] HRESULT Validate(const std::function<bool(std::vector<SignatureDetails>*, std::string*)>& validate);

  std::string certificate_;
  ChosenKey chosen_;  // the file chosen for this certificate (its pair when the chooser opened it)
  std::string pin_;   // given with the certificate; wiped once used or when the object goes
  bool hasPin_ = false;
  CComPtr<IJpkConnectorLog> log_;
  std::vector<PackageDocument> attachments_;
  long lastPercent_ = -1;
  DATE filedBefore_ = 0;  // when the package the last Post sent was filed before it; 0: filed by it
};

}  // namespace esf::connector
