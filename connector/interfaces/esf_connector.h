// The e-statement connector and the certificate chooser as their callers see them: classes,
// interfaces in slot order, and the log sink that the caller hands the connector.
#pragma once

#include "platform/com/com.h"
#include "platform/com/dispatch.h"

// ---- the caller's log sink -----------------------------------------------------------------------
// Implemented by the caller; the connector reports its steps and messages through it while one of its
// own methods runs.
struct IJpkConnectorLog : IUnknown {
  [[nodiscard]] virtual HRESULT WriteLog(BSTR text) = 0;
  [[nodiscard]] virtual HRESULT ShowOperation(BSTR text) = 0;
  [[nodiscard]] virtual HRESULT BeginProgress(long count) = 0;
  [[nodiscard]] virtual HRESULT SetProgress(long position) = 0;
};
ESF_IID(IJpkConnectorLog, "082579A8-6CD5-4313-A31E-1ECA58161EA9");

// ---- the connector -------------------------------------------------------------------------------
// The most a document added to a sending may hold: it is read whole into the package.
constexpr size_t kMaxEsfAttachmentBytes = 100u * 1024 * 1024;

// The gateway's answer to a receipt request; the caller frees the three texts.
struct EsfUPOResponse {
  BSTR bstrStatus;       // the gateway's answer code as decimal text ("200", "202", "404" ...)
  BSTR bstrDescription;  // the gateway's description of the answer
  BSTR bstrUPO;          // the receipt's XML text; empty unless the code is 200
};

// One signature of a signed file.
struct IEsfSignatureInfo : IUnknown {
  [[nodiscard]] virtual HRESULT get_SignatureId(BSTR* id) = 0;
  [[nodiscard]] virtual HRESULT get_SimpleName(BSTR* name) = 0;   // the signer's common name
  [[nodiscard]] virtual HRESULT get_SigningTime(DATE* time) = 0;  // local time
};
ESF_IID(IEsfSignatureInfo, "992249B0-78A8-42E7-AEBB-8DF7DA5E68E8");

// Whether a signature's signer is trusted: the certificate chains to an authority of SignerCaFile.
// Answered by the signatures of SignatureInfo beside IEsfSignatureInfo.
struct IEsfSignatureTrust : IUnknown {
  [[nodiscard]] virtual HRESULT get_Trusted(VARIANT_BOOL* trusted) = 0;
};
ESF_IID(IEsfSignatureTrust, "8B027D2B-E13F-4722-8AB0-7E46730D8EC1");

// The rule a signature breaks (its place, its algorithms, its value, its signer's certificate, what it
// digested, a copy of it in the file), as the rest of the sentence "Podpis X ..."; empty when it breaks
// none. A signature that breaks one is not trusted, and a file that holds it is refused.
// Answered by the signatures of SignatureInfo beside IEsfSignatureInfo.
struct IEsfSignatureProblem : IUnknown {
  [[nodiscard]] virtual HRESULT get_Problem(BSTR* problem) = 0;
};
ESF_IID(IEsfSignatureProblem, "F4BBAFAD-3DE8-42E3-AD2E-33649EC07FB1");

// Why a signature's signer is not trusted: its issuer is not among the authorities of SignerCaFile (or
// none are given), its chain to them is broken, an authority of the chain is not valid now or does not
// issue certificates for signing documents; as the rest of the sentence "Podpis X ...", empty when the
// signer is trusted. (A signer's certificate that is not valid now is a rule of IEsfSignatureProblem.) Answered by the
// signatures of SignatureInfo beside IEsfSignatureInfo.
struct IEsfSignatureDistrust : IUnknown {
  [[nodiscard]] virtual HRESULT get_Distrust(BSTR* reason) = 0;
};
ESF_IID(IEsfSignatureDistrust, "6D3A9E41-2B7C-4F85-9A1E-C05B8D7F3E22");

// What a signature stands for: the signature whose value it counter-signs (a XAdES counter-signature), as
// messages name it, empty for a signature of the statement; and whether it could be checked at all (false:
// it carries nothing to check it by, such as its certificate, and is neither valid nor invalid).
// Answered by the signatures of SignatureInfo beside IEsfSignatureInfo.
struct IEsfSignatureStanding : IUnknown {
  [[nodiscard]] virtual HRESULT get_CounterSigns(BSTR* signature) = 0;
  [[nodiscard]] virtual HRESULT get_Checked(VARIANT_BOOL* checked) = 0;
};
ESF_IID(IEsfSignatureStanding, "43688231-6F0E-49F3-8376-338A319AD5D6");

// Of a signature that holds whose signer's certificate was valid at the signing time the signature states and
// has ended since (it is judged at that time, which its signer states and no time-stamp proves): that, as the
// rest of the sentence "Podpis X ...", and the certificate's end (YYYY-MM-DD); both empty otherwise.
// Answered by the signatures of SignatureInfo beside IEsfSignatureInfo.
struct IEsfSignatureLapse : IUnknown {
  [[nodiscard]] virtual HRESULT get_Lapse(BSTR* lapse) = 0;
  [[nodiscard]] virtual HRESULT get_ValidTo(BSTR* date) = 0;
};
ESF_IID(IEsfSignatureLapse, "B3F1C8D2-5A47-4E9B-8C16-7D2E9F0A4B53");

// Every method fails with a negative HRESULT after writing its reason to the log sink (when one is
// set) and to the thread's error information.
struct IEsfConnector : IUnknown {
  // The certificate by the identifier the chooser returned; pin null: the key's password is asked
  // when the key needs one.
  [[nodiscard]] virtual HRESULT SetCertificate(BSTR certHash, BSTR certPin) = 0;
  [[nodiscard]] virtual HRESULT SetLog(IJpkConnectorLog* log) = 0;
  // Adds one signature to the file in place (a file that holds signatures keeps them).
  [[nodiscard]] virtual HRESULT SignFile(BSTR path) = 0;
  // One IEsfSignatureInfo (and IEsfSignatureTrust, IEsfSignatureProblem, IEsfSignatureDistrust,
  // IEsfSignatureStanding, IEsfSignatureLapse) per signature, in document order (VT_UNKNOWN elements from 0), each
  // signature's counter-signatures after it, each with the verdict of the whole check; a copy of a signature is listed
  // once.
  [[nodiscard]] virtual HRESULT SignatureInfo(BSTR path, SAFEARRAY** signatures) = 0;
  // S_OK when every signature of the signed file holds and the file without them is the statement;
  // a signer outside SignerCaFile is named in the log, not refused; a signature that breaks a rule of
  // IEsfSignatureProblem is.
  [[nodiscard]] virtual HRESULT ValidateSigned(BSTR pathSigned, BSTR pathUnsigned) = 0;
  // A document of type 1 to 11 sent with the next SendFile.
  [[nodiscard]] virtual HRESULT AddAttachment(long type, BSTR path) = 0;
  // Writes the package to the path *packagePath names (an existing file is replaced: the caller made it
  // for this; the path itself is left as it is), sends it and answers the gateway's reference number.
  [[nodiscard]] virtual HRESULT SendFile(BSTR pathSigned, BSTR pathUnsigned, BSTR* packagePath, BSTR* referenceNo) = 0;
  [[nodiscard]] virtual HRESULT GetUPO(BSTR referenceNo, EsfUPOResponse* response) = 0;
};
ESF_IID(IEsfConnector, "8A6261ED-CBC1-41AC-BE6A-73380CFCC1C0");

// SignFile, SignatureInfo and ValidateSigned over a signed statement the caller holds as bytes
// (VT_ARRAY | VT_UI1): what is checked is what the caller stores, and no copy of it goes through a file.
// Answered beside IEsfConnector.
struct IEsfSignedData : IUnknown {
  // Adds one signature to the statement's bytes, which become the signed statement's; a failure may leave
  // data empty (the bytes are let go as soon as they are parsed).
  [[nodiscard]] virtual HRESULT SignData(VARIANT* data) = 0;
  [[nodiscard]] virtual HRESULT SignatureInfoOfData(VARIANT data, SAFEARRAY** signatures) = 0;
  // ValidateSigned with the unsigned statement's bytes too.
  [[nodiscard]] virtual HRESULT ValidateSignedData(VARIANT data, VARIANT statement) = 0;
};
ESF_IID(IEsfSignedData, "5B7E2C1A-94D3-4F6E-8A21-3C9D0E7F4B68");

// A sending that may have reached the gateway although its sender never learned the answer (the
// sender died mid-send): the sender records the package's digest before it sends, and after a crash
// asks the gateway about it before it sends anything.
struct IEsfSendingStatus : IUnknown {
  // The digest by which the gateway knows the package that SendFile would make of this signed file
  // (64 lower-case hexadecimal digits).
  [[nodiscard]] virtual HRESULT PackageDigest(BSTR pathSigned, BSTR* digest) = 0;
  // S_OK with the reference number the gateway gave the package of that digest; S_FALSE (number null)
  // when the gateway holds no such package; a failure when the gateway cannot be asked.
  [[nodiscard]] virtual HRESULT FindSending(BSTR digest, BSTR* referenceNo) = 0;
  // SendFile in two steps, so that the sender can keep the package where its colleagues find it before it
  // goes: the package SendFile would send, checked as it checks it and written to packagePath (an existing
  // file is replaced); then the bytes of such a file sent as they are, with the reference number answered.
  [[nodiscard]] virtual HRESULT WritePackage(BSTR pathSigned, BSTR pathUnsigned, BSTR packagePath) = 0;
  // Both answer S_FALSE with the number when the gateway holds the statement filed before with another
  // package (other documents): this one was not filed.
  [[nodiscard]] virtual HRESULT SendPackage(BSTR packagePath, BSTR* referenceNo) = 0;
};
ESF_IID(IEsfSendingStatus, "2166E2C6-D9CA-4457-A9FA-CE7857A0AAE0");

// What the gateway holds of a statement it may have filed while its sender never stored the answer: which
// package it filed, and when. Answered beside IEsfSendingStatus.
struct IEsfFiledPackage : IUnknown {
  // Asks the gateway about the signed statement of that digest. S_OK with its reference number and the time the
  // gateway filed it (local) when it was filed with the package given (the bytes of its file, VT_ARRAY | VT_UI1;
  // VT_EMPTY when the caller kept none: any package); S_FALSE with the number (no time) when it was filed with
  // another package, so that the one given was never filed; S_FALSE with neither when the gateway holds no filing
  // of it; a failure when the gateway cannot be asked.
  [[nodiscard]] virtual HRESULT FindFiledPackage(BSTR digest, VARIANT package, BSTR* referenceNo, DATE* filed) = 0;
  // After a SendPackage of this object that answered S_OK: S_OK with the time the gateway had filed that very
  // package before (a sender that died sends the same again), S_FALSE (0) when it filed it now.
  [[nodiscard]] virtual HRESULT FiledBefore(DATE* filed) = 0;
};
ESF_IID(IEsfFiledPackage, "C3F1A0D4-6B2E-4E57-9A3C-1D7E5B8F2A90");

inline constexpr CLSID CLSID_CoEsfConnector = MakeGuid("9E8C95AA-2CCA-43F6-94A8-0F39621F3EA5");

// ---- the certificate chooser ---------------------------------------------------------------------
// The chooser's events: none are raised yet; the connection point lets a caller watch the choice.
struct IWyborCertyfikatuEvents : IUnknown {};
ESF_IID(IWyborCertyfikatuEvents, "A4B2E5AA-0835-4719-93C5-6B4F988EDBCD");

struct IWyborCertyfikatu : IDispatch {
  // Slots 7 to 14 are kept free so that WybierzCertyfikat stays in slot 15; they answer E_NOTIMPL.
  [[nodiscard]] virtual HRESULT Reserved7() = 0;
  [[nodiscard]] virtual HRESULT Reserved8() = 0;
  [[nodiscard]] virtual HRESULT Reserved9() = 0;
  [[nodiscard]] virtual HRESULT Reserved10() = 0;
  [[nodiscard]] virtual HRESULT Reserved11() = 0;
  [[nodiscard]] virtual HRESULT Reserved12() = 0;
  [[nodiscard]] virtual HRESULT Reserved13() = 0;
  [[nodiscard]] virtual HRESULT Reserved14() = 0;
  // Shows the certificates and answers the chosen one's identifier; E_ABORT when nothing was chosen,
  // with error information saying why. The second value is always empty.
  [[nodiscard]] virtual HRESULT WybierzCertyfikat(BSTR* certificateId, BSTR* unused) = 0;
};
ESF_IID(IWyborCertyfikatu, "7963E9DA-E751-427D-9D9A-F88B205C1794");

struct IWyborCertyfikatuSink : IUnknown {};
ESF_IID(IWyborCertyfikatuSink, "36150D5F-B799-4595-82F7-4AABA44A9F45");

inline constexpr CLSID CLSID_CoWyborCertyfikatu = MakeGuid("E1629E37-FC94-446F-A249-70EAFC546D0D");
inline constexpr CLSID CLSID_CoWyborCertyfikatuSink = MakeGuid("A1D5F685-5DC2-436F-9EE6-2003EF558A8E");

// ---- settings ------------------------------------------------------------------------------------
// Text values under HKEY_CURRENT_USER\<kEsfConnectorSettingsKey>:
//   CertificateFolder  the folder of the key pairs (*.p12, *.pfx: PKCS#12; *.pem: certificate and key)
//   GatewayUrl         the gateway's https address, e.g. "https://127.0.0.1:8443/"
//   CaFile             optional: a PEM file of the authorities trusted for the gateway in place of
//                      the system's
//   SignerCaFile       optional: a PEM file of the authorities whose signers are trusted, the only
//                      ones (never the system's store or the environment); without it no signer is
inline constexpr wchar_t kEsfConnectorSettingsKey[] = L"Software\\Pelkor\\EsfConnector";
