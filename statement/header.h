// CCoSprawozdanieFinHeader: the business object of one e-statement: its header row
// (es_SprawozdanieFinNaglowek) with its element rows (es_SprawozdanieFinElement) as detail set.
// It picks the statement definition (kind and schema version), guards edits and deletes against the
// host's lock date and against approval, approves and withdraws the statement, builds, validates,
// exports and imports its XML document, removes its elements and its electronic dispatch when it is
// deleted, and duplicates itself.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/module/resource_ids.h"
#include "framework/module/vkt_com_object.h"
#include "framework/objects/vkt_object.h"
#include "interfaces/module.h"
#include "platform/atl/atlcom.h"
#include "statement/registry.h"

// Withdrawal, or a save of an unapproved statement, while its electronic dispatch has gone past
// "not signed".
constexpr HRESULT ESF_E_DISPATCH_STARTED = HR(0x800418C2);
// The approval-date dialog was cancelled.
constexpr HRESULT ESF_E_APPROVAL_CANCELLED = HR(0x800418C4);
// A save of a statement under a name another statement took meanwhile.
constexpr HRESULT ESF_E_NAME_TAKEN = HR(0x800418CB);
// Delete of an approved statement.
constexpr HRESULT ESF_E_HEADER_APPROVED = HR(0x800418AE);

// The header dialog's basic page, which holds the controls the validation errors name.
constexpr UINT ESF_HEADER_PAGE = 26234;
constexpr int ESF_IDC_NAZWA = 154;
constexpr int ESF_IDC_TYP = 3007;
constexpr int ESF_IDC_OKRES = 3005;
constexpr int ESF_IDC_WERSJA = 7002;

// Object type of the header (locks, change log).
constexpr LONG ESF_OBJECT_TYPE_HEADER = 447;

// The statement GenerujPlik writes, held in memory (VT_ARRAY | VT_UI1) as it is built: the same document, though
// not saved by the XML layer (which may write the same markup otherwise), for the module's own callers that
// parse it anyway (signing, checking a signed file), with no copy through a file. SprawdzDane validates
// such bytes against the schemas of the header's form: S_OK, or ESF_E_XML_INVALID with the reason.
struct ISprawozdanieFinDane : IUnknown {
  [[nodiscard]] virtual HRESULT GenerujDane(VARIANT* bytes) = 0;
  [[nodiscard]] virtual HRESULT SprawdzDane(VARIANT* bytes, BSTR* reason) = 0;
};
ESF_IID(ISprawozdanieFinDane, "A7C3E4F2-5B19-4D8E-9F26-3E0B7D1C5A84");

class CCoSprawozdanieFinHeader : public CComVktObject,
                                 public CComObjectRootEx<CComSingleThreadModel>,
                                 public CComCoClass<CCoSprawozdanieFinHeader, &CLSID_CoSprawozdanieFinHeader>,
                                 public ISprawozdanieFinHeader,
                                 public ISprawozdanieFinDane {
 public:
  CCoSprawozdanieFinHeader();

  DECLARE_VKT_COMOBJECT(CCoSprawozdanieFinHeader)
  DECLARE_REGISTRY_RESOURCEID(IDR_SPRAWOZDANIEFINHEADER)
  BEGIN_COM_MAP(CCoSprawozdanieFinHeader)
  COM_INTERFACE_ENTRY(IVktDataSet)
  COM_INTERFACE_ENTRY(ISprawozdanieFinHeader)
  COM_INTERFACE_ENTRY(ISprawozdanieFinDane)
  VKT_OBJECT_COM_MAP_ENTRIES()
  END_COM_MAP()

  // ---- CComVktObject hooks ---------------------------------------------------------------------
  CLSID GetCLSID() override { return CLSID_CoSprawozdanieFinHeader; }
  std::string GetDeleteQuestion() override;
  LONG ShowDialog(HWND parent) override;
  using CComVktObject::PrintObject;
  LONG PrintObject(HWND /*parent*/) override { return vktAnswerOk; }
  [[nodiscard]] HRESULT InitNewRecord(VARIANT context) override;
  [[nodiscard]] HRESULT ValidateObject() override;
  // The statement's edit holds what its parts' and its sending's objects hold too: it starts only while no
  // other process holds one of its parts, its sending or a part being computed.
  [[nodiscard]] HRESULT OnBeginEdit() override;
  [[nodiscard]] HRESULT OnEndEdit() override;

  // ---- IVktItem / IVktDataCallback replaced ----------------------------------------------------
  [[nodiscard]] HRESULT NewFromSource(IVktDataFactory* owner, VARIANT sourceId) override;
  [[nodiscard]] HRESULT CanEdit() override;
  [[nodiscard]] HRESULT CanDelete() override;
  [[nodiscard]] HRESULT OnRecordsDeleted() override;
  // In the save's transaction: the name is no other statement's, and a statement that is not approved has no
  // signature or sending stored (what Validate asked, asked again where no other commit can come between).
  [[nodiscard]] HRESULT OnRecordsWritten() override;
  [[nodiscard]] HRESULT Save() override;

  // ---- ISprawozdanieFinHeader ------------------------------------------------------------------
  [[nodiscard]] HRESULT Eksportuj() override;
  [[nodiscard]] HRESULT get_StatusZatwierdzenia(VARIANT_BOOL* pVal) override;
  [[nodiscard]] HRESULT put_StatusZatwierdzenia(VARIANT_BOOL newVal) override;
  [[nodiscard]] HRESULT GenerujPlik(BSTR bstrPath) override;
  [[nodiscard]] HRESULT get_Nazwa(BSTR* pVal) override;
  [[nodiscard]] HRESULT get_Typ(LONG* pVal) override;
  [[nodiscard]] HRESULT get_OkresOd(VARIANT* pVal) override;
  [[nodiscard]] HRESULT get_OkresDo(VARIANT* pVal) override;
  [[nodiscard]] HRESULT get_KodSprawozdania(BSTR* pVal) override;
  [[nodiscard]] HRESULT Importuj() override;
  [[nodiscard]] HRESULT DrukujNaglowek() override;
  [[nodiscard]] HRESULT DrukujElement(LONG lTyp, LONG bZbiorczy, LONG lKopie, LONG lTypWydruku, LONG lIdWydruku,
                                      BSTR strDrukarka, DATE dtDataNaWydruku) override;
  [[nodiscard]] HRESULT get_HeaderId(VARIANT* pVal) override;

  // ---- ISprawozdanieFinDane --------------------------------------------------------------------
  [[nodiscard]] HRESULT GenerujDane(VARIANT* bytes) override;
  [[nodiscard]] HRESULT SprawdzDane(VARIANT* bytes, BSTR* reason) override;

  // ---- the document ----------------------------------------------------------------------------
  // The e-statement document of the header's row and element rows; approvalDate (null: the stored
  // one) becomes its date of drawing up.
  [[nodiscard]] static HRESULT BuildXml(const DATE* approvalDate, CCoSprawozdanieFinHeader* header, std::string& xml);
  // The same in a byte array, its last line ended as a file's is.
  [[nodiscard]] static HRESULT BuildXml(const DATE* approvalDate, CCoSprawozdanieFinHeader* header, VARIANT* bytes);
  // S_OK, or ESF_E_XML_INVALID with the reason in errorText.
  [[nodiscard]] static HRESULT ValidateXml(CCoSprawozdanieFinHeader* header, std::string_view xml,
                                           std::string& errorText);
  // Asks whether to go on when the chosen schema version is not the one valid today; E_FAIL when the
  // user declines.
  [[nodiscard]] HRESULT CheckVersionDate(LONG versionId);

  // ---- parts and dispatch (statement/element_lists.cpp) ----------------------------------------
  // The element-kinds list: one row per part of the definition of kind and version (Wybrany,
  // Obowiazkowy, Wyliczony, Zatwierdzony, Rodzaj, NazwaTypu, Zrodlo, IdElementu); empty for a kind or
  // version that is not positive; E_FAIL when no definition matches.
  [[nodiscard]] static HRESULT CreateElementKindsRs(LONG kind, LONG version, LONG mask, _RecordsetPtr& rs);
  // The list filled from this header's own element rows.
  [[nodiscard]] HRESULT LoadElementKinds(_RecordsetPtr& rs);
  // The list of a stored header, filled from the database.
  [[nodiscard]] static HRESULT LoadElementList(LONG headerId, LONG kind, LONG version, LONG mask, _RecordsetPtr& rs);
  // The definition of a stored header's kind and version; null when none (or on any failure).
  static const XmlDefSprawozdanie* GetTypeAndVersion(LONG headerId);
  // True when the header has no element of the part (false on a database failure).
  // Whether the statement has a part of that kind; a failed read fails, with its error information.
  [[nodiscard]] static HRESULT HasElementOfPart(LONG headerId, LONG part, bool* has);
  // The status of the header's electronic dispatch (0 without one, and for a new header). A
  // database failure is answered, never taken for status 0.
  [[nodiscard]] HRESULT GetDispatchStatus(LONG* status);
  // Deletes the header's dispatch row (and its log) through the dispatch object, inside the caller's
  // transaction. A failure of the dispatch object is answered.
  [[nodiscard]] HRESULT DeleteDispatches();

  // For a reader of one part at a time (the printouts): the object's own element rows, or, when it has not
  // read them, the stored rows without their parts, which the object would read and hold whole, megabytes
  // each, for the one. ReadPartText gives the UTF-8 text of the current row's part of either.
  _RecordsetPtr PartRows();
  [[nodiscard]] HRESULT ReadPartText(_Recordset* rows, std::string& text);

  // Set by NewFromSource: the header dialog keeps kind, period and version of a copy fixed.
  bool IsCopy() const { return copy_; }

 private:
  static VKT_RECORDSET_DESC kSets[2];
  // The host's connection for this object's queries: the owner's (inside its transaction, when one
  // is open), else the host instance's.
  _ConnectionPtr HostConnection();
  // The statement's name required and unique as a person reads names (NameKey): a name of blanks is none, and
  // one that differs from another's in blanks or letter case only is that one. An error added for a failure.
  [[nodiscard]] HRESULT CheckName();
  _RecordsetPtr StoredElementRows();
  // The document of the header's row, written by build(row, elements, readPart): from the statement's
  // stored element rows, each part read from its pieces once, when the document takes it; when the object
  // holds its rows, from them and the parts they hold (readPart null).
  using PartReader = std::function<HRESULT(_Recordset* elements, std::string& text)>;  // as StatementXml's
  using DocumentWriter = std::function<HRESULT(_Recordset* row, _Recordset* elements, const PartReader& readPart)>;
  [[nodiscard]] static HRESULT BuildDocument(CCoSprawozdanieFinHeader* header, const DocumentWriter& build);
  // The columns of the element rows that meet the condition on one bound value, by key.
  _RecordsetPtr ElementRows(const std::wstring& columns, const std::wstring& condition, LONG value);
  // Filed with KRS, the statement's introduction must carry the KRS number its window asks for: false
  // when it does not.
  bool HasKrsNumberForFilingPlace();
  // The statement definition of the header's kind and version, or null.
  const XmlDefSprawozdanie* OwnDefinition();
  // Whether the document the pieces make, one after another, is the one the approval validated: the statement
  // is approved and their digest is the one the approval kept. False whenever that cannot be told (none kept, a
  // database of the layout before, no libcrypto): the document is then checked against its schemas.
  bool ApprovalValidated(std::initializer_list<std::string_view> pieces);
  bool copy_ = false;
  // The statement was filled from an imported file in this edit: a refusal says the import stopped.
  bool imported_ = false;
  // The file the export wrote in this edit, until a save stores the export's mark.
  std::wstring exportedFile_;
};
