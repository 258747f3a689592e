// CCoSprawozdanieWysylka: the electronic sending of one statement. Its row in es_WysylkaElektroniczna
// keeps the signed statement, the reference number and time of the sending, the official receipt and
// the package that was sent; its detail rows in es_WysylkaElektronicznaLog are the operations log. It
// signs, sends and fetches the receipt through the outside connector, which reports back through the
// object's IJpkConnectorLog, and imports and exports the files a person brings or takes away.
//
// The action operations write the message to show into text (UTF-8) and answer an HRESULT: a failure,
// S_OK when done, S_FALSE when nothing was done (declined, cancelled, nothing to do).
#pragma once

#include <initializer_list>
#include <string>

#include "connector/interfaces/esf_connector.h"
#include "framework/module/resource_ids.h"
#include "framework/module/vkt_com_object.h"
#include "framework/objects/vkt_object.h"
#include "interfaces/module.h"
#include "platform/atl/atlcom.h"
#include "platform/msxml/msxml.h"

// Eksportuj: no signed statement is stored; the file could not be written.
constexpr HRESULT ESF_E_NO_SIGNED_DATA = HR(0x800418C6);
constexpr HRESULT ESF_E_SIGNED_NOT_WRITTEN = HR(0x800418C7);

constexpr LONG ESF_OBJECT_TYPE_SENDING = 449;
constexpr LONG ESF_RIGHT_SIGN = 5314;
constexpr LONG ESF_RIGHT_SEND = 5315;

// Status of a sending (sfw_Status).
enum EsfSendingStatus : LONG {
  esfNotSigned = 0,
  esfSigned = 1,
  esfSent = 2,
  esfReceipt = 3,
  esfRejected = 4,
};

class CSprawozdanieWysylkaDlg;
struct CTempXmlFile;

class CCoSprawozdanieWysylka : public CComVktObject,
                               public CComObjectRootEx<CComSingleThreadModel>,
                               public CComCoClass<CCoSprawozdanieWysylka, &CLSID_CoSprawozdanieWysylka>,
                               public ISprawozdanieWysylka,
                               public IJpkConnectorLog {
 public:
  CCoSprawozdanieWysylka();
  ~CCoSprawozdanieWysylka() override;

  DECLARE_VKT_COMOBJECT(CCoSprawozdanieWysylka)
  DECLARE_REGISTRY_RESOURCEID(IDR_SPRAWOZDANIEWYSYLKA)
  BEGIN_COM_MAP(CCoSprawozdanieWysylka)
  COM_INTERFACE_ENTRY(IVktDataSet)
  COM_INTERFACE_ENTRY(ISprawozdanieWysylka)
  COM_INTERFACE_ENTRY(IJpkConnectorLog)
  VKT_OBJECT_COM_MAP_ENTRIES()
  END_COM_MAP()

  // ---- CComVktObject hooks ---------------------------------------------------------------------
  CLSID GetCLSID() override { return CLSID_CoSprawozdanieWysylka; }
  [[nodiscard]] HRESULT CanShowDialog(LONG mode) override;
  LONG ShowDialog(HWND parent) override;
  [[nodiscard]] HRESULT InitNewRecord(VARIANT context) override;
  [[nodiscard]] HRESULT OnAfterLoad(VARIANT id) override;
  // A commit that changed what the statement's row shows of its sending (its signature, status, reference
  // number or receipt) is announced as a change of the statement: a commit of the log alone, or of the
  // package's digest before it goes, is not.
  [[nodiscard]] HRESULT OnSaveCommitted() override;
  // In the save's transaction: one sending row per statement, and a signed statement stored only on top of
  // the statement approved as this object read it.
  [[nodiscard]] HRESULT OnRecordsWritten() override;

  // ---- ISprawozdanieWysylka --------------------------------------------------------------------
  [[nodiscard]] HRESULT Podpis(IVktWnd* pWnd, IVktInstance* pInstance) override;
  [[nodiscard]] HRESULT Eksportuj() override;

  // ---- IJpkConnectorLog ------------------------------------------------------------------------
  [[nodiscard]] HRESULT WriteLog(BSTR text) override;
  [[nodiscard]] HRESULT ShowOperation(BSTR text) override;
  [[nodiscard]] HRESULT BeginProgress(long count) override;
  [[nodiscard]] HRESULT SetProgress(long position) override;

  // ---- support operations ----------------------------------------------------------------------
  [[nodiscard]] HRESULT WriteLogText(const std::string& text);
  [[nodiscard]] HRESULT SaveAndReopen();
  bool HasFieldData(const wchar_t* column);
  [[nodiscard]] HRESULT LoadHeaderInfo();
  std::string GetStatementName();
  std::string GetPeriodText();
  std::string GetKodSprawozdania();
  std::string GetStatusText();
  // Sent: its package is kept, its status says so (a sending found again at the gateway keeps no package), or a
  // reference number stands for its filing (typed in, or read from a receipt); an unread status counts as not
  // sent.
  bool IsSent();
  std::string GetReferenceNumber();
  std::string GetSentDateText();
  std::string GetUpoText();
  [[nodiscard]] HRESULT GenerateXmlFile(const std::string& path);
  // GenerateXmlFile into a temporary file; text says so when the statement cannot be made.
  [[nodiscard]] HRESULT GenerateTempStatement(const CTempXmlFile& file, std::string& text);
  // The statement as GenerateXmlFile writes it, held in memory; text says so when it cannot be made.
  [[nodiscard]] HRESULT GenerateStatement(_variant_t& bytes, std::string& text);
  // The statement's bytes satisfy the schemas of its form; otherwise text says why.
  [[nodiscard]] HRESULT CheckStatementSchemas(_variant_t& bytes, std::string& text);
  [[nodiscard]] HRESULT DeleteLog();
  void HideProgress();
  LONG GetStatementKind() const { return kind_; }
  const std::string& GetLastLogText() const { return lastLog_; }
  static std::string StatusText(LONG status);

  // ---- signing ---------------------------------------------------------------------------------
  [[nodiscard]] HRESULT ChooseCertificate(std::wstring& certificate, std::string& text);
  [[nodiscard]] HRESULT Sign(std::string& text);
  [[nodiscard]] HRESULT StoreSignedFile(const std::string& path);
  [[nodiscard]] HRESULT StoreSignedBytes(const _variant_t& bytes);
  // The signatures of the signed statement in bytes (VT_ARRAY | VT_UI1) when given, else of the file at path.
  [[nodiscard]] HRESULT ReadSignatures(_RecordsetPtr& rs, const std::string& path, const _variant_t* bytes = nullptr);
  [[nodiscard]] HRESULT ReloadSignatures();
  [[nodiscard]] HRESULT GetSignaturesRecordset(_RecordsetPtr& rs, bool reload);
  [[nodiscard]] HRESULT ImportSigned(std::string& text);
  [[nodiscard]] HRESULT DeleteSignatures();
  // A sending recorded as on its way whose answer was never stored is settled with the gateway before the signed
  // statement it names may change (signed again, replaced, its signatures removed). S_OK when nothing is on its way
  // any more: none was recorded, or the gateway holds none (the record goes). Otherwise a failure whose text says
  // why the change is refused: the gateway filed it (its number and package are stored as the send that ended it
  // would store them) or cannot be asked.
  // What waits for the settling: a change of the signed statement, which a filing found refuses; a number typed
  // in or a receipt imported, which then go on against the filing found (S_OK).
  enum class SettleFor { kSignatures, kNumber, kReceipt };
  [[nodiscard]] HRESULT SettleRecordedSending(std::string& text, SettleFor what = SettleFor::kSignatures);
  // A sent statement keeps the signatures it went with: a failure whose text names its number, else S_OK.
  [[nodiscard]] HRESULT RefuseChangeOfSent(std::string& text);
  // A sending is recorded as on its way, its answer not stored.
  bool HasRecordedSending();
  // Why the signatures cannot be deleted; empty when they can (or there are none).
  std::string DeleteSignaturesRefusal();
  [[nodiscard]] HRESULT ExportSigned(std::string& text);
  // Writes a stored column to a new file; why the write failed in why, when given.
  [[nodiscard]] HRESULT ExportFieldToFile(const wchar_t* column, const std::string& path, std::string* why = nullptr);

  // ---- sending ---------------------------------------------------------------------------------
  [[nodiscard]] HRESULT GetDocumentsRecordset(_RecordsetPtr& rs);
  [[nodiscard]] HRESULT Send(std::string& text, CWnd* parent);
  // The number, the time it was sent (0: now) and the status of a sending that reached the gateway.
  [[nodiscard]] HRESULT StoreSendResult(const std::wstring& referenceNo, DATE sent = 0);
  [[nodiscard]] HRESULT StoreArchive(const std::string& path);
  [[nodiscard]] HRESULT EnterReferenceNumber(std::string& text, CWnd* parent);
  [[nodiscard]] HRESULT DeleteSendingData();
  [[nodiscard]] HRESULT ExportArchive(std::string& text);

  // ---- the official receipt --------------------------------------------------------------------
  [[nodiscard]] HRESULT FetchUpo(std::string& text);
  [[nodiscard]] HRESULT StoreUpoText(const std::wstring& xml);
  [[nodiscard]] HRESULT StoreUpoDocument(IXMLDOMDocument2* document, LONG source);
  [[nodiscard]] static HRESULT ReadUpoIdentifiers(IXMLDOMDocument2* document, std::string& referenceNo,
                                                  std::string& formCode);
  // The receipt of the number acknowledges the signed statement stored: every document digest it names is the
  // SHA-256 of that file; one that names none is taken only under the number this statement's sending stored
  // (SentUnder). Otherwise text says why.
  [[nodiscard]] HRESULT CheckUpoDigest(IXMLDOMDocument2* document, const std::string& number, std::string& text);
  // The number is the one this statement's own sending stored, with the date it was sent: one typed in by hand,
  // or taken from an imported receipt, has no such date.
  bool SentUnder(const std::string& number);
  [[nodiscard]] HRESULT ShowUpo();
  [[nodiscard]] HRESULT ExportUpo(std::string& text);
  [[nodiscard]] HRESULT ImportUpo(std::string& text);

  // The open sending window (while its modal loop runs).
  CSprawozdanieWysylkaDlg* GetSendingWindow() const { return window_; }

 private:
  static VKT_RECORDSET_DESC kSets[2];
  [[nodiscard]] HRESULT LoadHeader(CComPtr<ISprawozdanieFinHeader>& header);
  // Hides the connector's operation label and progress when an operation leaves, on every path.
  struct ProgressEnd {
    CCoSprawozdanieWysylka* self;
    ~ProgressEnd() { self->HideProgress(); }
  };
  [[nodiscard]] HRESULT SetField(const wchar_t* column, const _variant_t& value) {
    return SetFieldValue(column, value);
  }
  [[nodiscard]] HRESULT SetFieldNull(const wchar_t* column) {
    _variant_t null;
    null.vt = VT_NULL;
    return SetFieldValue(column, null);
  }
  // The failure text of a connector call: the last log text of this action, else the default.
  std::string FailureText(const char* defaultText) const;
  // Starts an action: the failure text of an earlier action is no longer this one's.
  void BeginAction() { lastLog_.clear(); }
  [[nodiscard]] HRESULT StoreFile(const wchar_t* column, const std::string& path, size_t maxBytes);
  // FetchUpo without starting an action of its own (the receipt request that ends a sending).
  [[nodiscard]] HRESULT FetchUpoCore(std::string& text);
  // Stores a receipt the gateway gave for the number asked, when it acknowledges this statement (its number
  // and the signed file it names) and is no weaker than a receipt held; otherwise text says why and nothing is
  // stored (S_FALSE when the receipt held stays).
  [[nodiscard]] HRESULT StoreFetchedUpo(const std::wstring& xml, const std::wstring& number, std::string& text);
  // A receipt is held for the number and names the signed file it acknowledges.
  bool HeldUpoNamesDocument(const std::string& number);
  static std::string HeldUpoText(const std::string& number);
  // The SHA-256 of the signed statement stored, as the connector takes it.
  [[nodiscard]] HRESULT StoredSignedDigest(IEsfSendingStatus* status, std::wstring& digest);
  // The number the gateway holds the signed statement under, filed before with another package.
  [[nodiscard]] HRESULT StoreFiledBefore(const std::wstring& number, const std::wstring& digest, std::string& text);
  // A package recorded as on its way whose answer was never stored: asks the gateway about it. S_OK when
  // the gateway holds it (its reference number, the time it was filed and the package are stored as a send's),
  // S_FALSE when it does not (the statement may be sent), a failure when the gateway cannot be asked (nothing may
  // be sent then) or filed the statement with another package (its number is stored, with no archive).
  [[nodiscard]] HRESULT ResumeSending(const std::wstring& digest, std::string& text);
  // Stores the sending the gateway answered with the number: whole, waited for within the lease while another's
  // write holds the database; else, when the database takes that much, the number with the package's digest, the
  // package left in its file (a failure whose text says so: the archive waits for TakeKeptArchive).
  [[nodiscard]] HRESULT KeepAnsweredSending(const std::wstring& number, const std::wstring& digest, std::string& text);
  // The package kept with the number of this statement's own sending is stored as its archive (S_FALSE when there
  // is none to take); text says why a save failed.
  [[nodiscard]] HRESULT TakeKeptArchive(std::string& text);
  // Saves the sending that reached the gateway, then removes the files of its package (by its digest);
  // a failed save leaves them for the next send.
  [[nodiscard]] HRESULT StoreSentPackage(const std::wstring& digest, std::string& text);
  // Asks where to save a copy of a stored column and writes it; S_FALSE when cancelled, why a write failed in
  // why.
  [[nodiscard]] HRESULT SaveFieldAs(const wchar_t* column, const char* ext, const std::string& name, const char* filter,
                                    std::string& chosen, std::string* why = nullptr);

  // The sending's state as the statement's row shows it, in one text (a signed statement or receipt by its
  // length and hash): as read, or as the last announced commit stored it.
  std::string ShownState();
  // The status agrees with what the row holds (OnRecordsWritten says what each status holds).
  bool StatusAgreesWithRow();
  // Reads the statement's approval as stored into approvalRead_.
  [[nodiscard]] HRESULT ReadApproval();
  std::string announced_;
  // The statement's approval as stored when this object was made or loaded ("" not approved).
  std::wstring approvalRead_;

  CSprawozdanieWysylkaDlg* window_ = nullptr;
  std::string lastLog_;
  _RecordsetPtr signatures_;
  _RecordsetPtr documents_;
  bool signingMode_ = false;
  std::string name_;
  LONG kind_ = -1;
  _variant_t periodFrom_, periodTo_;
  std::string kod_;
  bool kodRead_ = false;
};

// A recordset of the given fields held in memory (client side, no connection); an open one it replaces is
// closed.
struct MemoryField {
  const wchar_t* name;
  DataTypeEnum type;
  LONG size;
};
[[nodiscard]] HRESULT CreateMemoryRecordset(_RecordsetPtr& rs, std::initializer_list<MemoryField> fields);
// The connector, created for one operation, with its log and, when one is given, the certificate; a
// connector that refuses either is not used.
[[nodiscard]] HRESULT CreateConnector(CComPtr<IEsfConnector>& connector, IJpkConnectorLog* log,
                                      const std::wstring* certificate = nullptr);
// A signatures recordset: Id, SignatureId, SimpleName, SigningTime (client side, no connection).
[[nodiscard]] HRESULT CreateSignaturesRecordset(_RecordsetPtr& rs);
// The additional documents: Id, Typ, TypOpis, Plik (client side, no connection).
[[nodiscard]] HRESULT CreateDocumentsRecordset(_RecordsetPtr& rs);
// A fresh empty file of the extension (".zip"), created exclusively, owner-only; removed with the record.
struct CTempZipFile {
  std::string m_strFileName;
  bool m_bOwned = false;
  CTempZipFile();
  ~CTempZipFile();
  CTempZipFile(const CTempZipFile&) = delete;
  CTempZipFile& operator=(const CTempZipFile&) = delete;
};
