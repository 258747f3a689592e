#include "printing/printouts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "framework/objects/error_info.h"
#include "platform/ado/ado_bound.h"
#include "platform/atl/atlbase.h"
#include "platform/base/whole_file.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/oledate.h"
#include "platform/mfc/wnd.h"
#include "printing/print_xml.h"
#include "printing/printout_data.h"
#include "statement/header_print.h"
#include "statement/registry.h"
#include "statement/stored_xml.h"
#include "statement/temp_xml_file.h"
#include "statement/xml_tree_io.h"

namespace {

[[nodiscard]] HRESULT Refuse(HRESULT code, const std::wstring& text) {
  return ReportErrorText(CLSID_CoSprawozdanieFinHeader, IID_ISprawozdanieFinHeader, code, text);
}

const wchar_t kNoDefinition[] = L"Nie znaleziono definicji e-Sprawozdania dla typu jednostki i wersji nagłówka.";
const wchar_t kNoPrintObject[] = L"Nie można utworzyć obiektu wydruku.";

// A COM error that ended the preparation, as E_FAIL with what it said.
[[nodiscard]] HRESULT PreparationFailed(const _com_error& e) {
  std::wstring text = L"Nie można przygotować wydruku.";
  const _bstr_t description = e.Description();
  if (description.length() != 0) text += L" " + std::wstring(static_cast<const wchar_t*>(description));
  return Refuse(E_FAIL, text);
}

std::wstring DayText(const COleDateTime& date) { return _com_util::FromUtf8(date.Format("%Y-%m-%d").str()); }

_variant_t Null() {
  _variant_t v;
  v.vt = VT_NULL;
  return v;
}

// The recordset "SF": the header's period and approval date with the codes of its definition.
_RecordsetPtr HeaderRecordset(const XmlDefSprawozdanie& definition, const COleDateTime& from, const COleDateTime& to,
                              const COleDateTime& approved) {
  _RecordsetPtr sf;
  AdoCheck(sf.CreateInstance(CLSID_AdoRecordset), nullptr, IID__Recordset);
  FieldsPtr fields = sf->GetFields();
  for (const wchar_t* name : {L"sfn_OkresOd", L"sfn_OkresDo", L"sfn_DataZatwierdzenia", L"sf_KodSpr", L"sf_KodSys"})
    fields->Append(name, adVarChar, 30, adFldIsNullable);
  fields->Append(L"sfn_WersjaSchemy", adVarChar, 5, adFldIsNullable);
  fields->Append(L"sfn_Wariant", adInteger, 4, adFldIsNullable);
  sf->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, adOptionUnspecified);
  sf->AddNew();
  sf->PutCollect(_variant_t(L"sfn_OkresOd"), _variant_t(DayText(from).c_str()));
  sf->PutCollect(_variant_t(L"sfn_OkresDo"), _variant_t(DayText(to).c_str()));
  // A statement that was never approved has no date; a withdrawn one keeps its date and shows it.
  sf->PutCollect(_variant_t(L"sfn_DataZatwierdzenia"),
                 DATE(approved) == 0 ? Null() : _variant_t(DayText(approved).c_str()));
  sf->PutCollect(_variant_t(L"sf_KodSpr"), _variant_t(definition.m_strKodSprawozdania.c_str()));
  sf->PutCollect(_variant_t(L"sf_KodSys"), _variant_t(definition.m_strKodSystemowy.c_str()));
  sf->PutCollect(_variant_t(L"sfn_WersjaSchemy"), _variant_t(definition.m_strWersjaSchemy.c_str()));
  sf->PutCollect(_variant_t(L"sfn_Wariant"), _variant_t(LONG(definition.m_nSystemCodeNumber)));
  sf->Update();
  return sf;
}

// What became of the statement's signed file for the printout.
enum class SignedCopy { kNone, kCopied, kFailed };

// The statement's signed file as stored, into the file at path.
SignedCopy CopySignedXml(IUnknown* connection, LONG headerId, const std::string& path) {
  if (!connection) return SignedCopy::kNone;
  // Of several sending rows of one statement the first is used.
  _RecordsetPtr rows =
      AdoBoundQuery(_ConnectionPtr(connection),
                    L"SELECT sfw_XMLPodpisany FROM es_WysylkaElektroniczna WHERE sfw_IdNaglowka = ? ORDER BY sfw_Id",
                    {_variant_t(headerId)});
  if (!rows || rows->GetState() != adStateOpen || rows->GetadoEOF()) return SignedCopy::kNone;
  const _variant_t value = rows->GetCollect(_variant_t(L"sfw_XMLPodpisany"));
  std::string bytes;
  if (value.vt == (VT_ARRAY | VT_UI1)) {
    const BYTE* data = nullptr;
    size_t size = 0;
    if (FAILED(ReadByteArrayVariant(&value, &data, &size))) return SignedCopy::kFailed;
    bytes.assign(reinterpret_cast<const char*>(data), size);
  } else if (value.vt == VT_BSTR) {
    bytes = _com_util::ToUtf8(value.bstrVal, SysStringLen(value.bstrVal));
  }
  if (bytes.empty()) return SignedCopy::kNone;
  // In place of the file made for it, owner-only as it was; a link put in its place is replaced, never
  // followed.
  return !path.empty() && WriteWholeFile(path, bytes, 0600, true) == 0 ? SignedCopy::kCopied : SignedCopy::kFailed;
}

// What the connector said of its failure, from the thread's error information ("" when it said nothing).
std::wstring ConnectorReason() {
  CComPtr<IErrorInfo> info;
  CComBSTR text;
  if (GetErrorInfo(0, &info) != S_OK || !info || FAILED(info->GetDescription(&text)) || !text) return L"";
  return std::wstring(text.m_str, text.Length());
}

}  // namespace

[[nodiscard]] HRESULT CreateRunningObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  if (!object) return E_POINTER;
  hr = OleRun(object);
  if (FAILED(hr)) return hr;
  hr = object->QueryInterface(iid, out);
  if (FAILED(hr)) return hr;
  return *out ? S_OK : E_NOINTERFACE;
}

std::vector<SignatureItem> TakeSignatureItems(SAFEARRAY* items) {
  std::vector<SignatureItem> signatures;
  if (!items) return signatures;
  // Only an array of objects (or of variants holding objects) names signatures; anything else gives none.
  VARTYPE vt = VT_EMPTY;
  LONG lower = 0, upper = -1;
  void* data = nullptr;
  if (SafeArrayGetDim(items) == 1 && SUCCEEDED(SafeArrayGetVartype(items, &vt)) &&
      (vt == VT_UNKNOWN || vt == VT_DISPATCH || vt == VT_VARIANT) && SUCCEEDED(SafeArrayGetLBound(items, 1, &lower)) &&
      SUCCEEDED(SafeArrayGetUBound(items, 1, &upper)) && SUCCEEDED(SafeArrayAccessData(items, &data))) {
    for (LONG i = 0; i <= upper - lower; ++i) {
      IUnknown* item = nullptr;
      if (vt == VT_VARIANT) {
        const VARIANT& v = static_cast<VARIANT*>(data)[i];
        if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) item = v.punkVal;
      } else {
        item = static_cast<IUnknown**>(data)[i];
      }
      CComPtr<IEsfSignatureInfo> info;
      if (!item || FAILED(item->QueryInterface(IID_IEsfSignatureInfo, reinterpret_cast<void**>(&info))) || !info)
        continue;
      CComBSTR id, name;
      DATE time = 0;
      if (FAILED(info->get_SignatureId(&id)) || FAILED(info->get_SimpleName(&name)) ||
          FAILED(info->get_SigningTime(&time)))
        continue;
      CComPtr<IEsfSignatureTrust> trust;
      VARIANT_BOOL trusted = VARIANT_FALSE;
      if (SUCCEEDED(item->QueryInterface(IID_IEsfSignatureTrust, reinterpret_cast<void**>(&trust))) && trust &&
          FAILED(trust->get_Trusted(&trusted)))
        trusted = VARIANT_FALSE;  // a signer the connector cannot vouch for is not trusted
      CComPtr<IEsfSignatureProblem> rules;
      CComBSTR problem;
      if (SUCCEEDED(item->QueryInterface(IID_IEsfSignatureProblem, reinterpret_cast<void**>(&rules))) && rules &&
          FAILED(rules->get_Problem(&problem))) {
        problem.Empty();
        trusted = VARIANT_FALSE;  // a signature whose rules cannot be told is not vouched for either
      }
      CComPtr<IEsfSignatureDistrust> doubt;
      CComBSTR distrust;
      if (SUCCEEDED(item->QueryInterface(IID_IEsfSignatureDistrust, reinterpret_cast<void**>(&doubt))) && doubt &&
          FAILED(doubt->get_Distrust(&distrust)))
        distrust.Empty();  // the reason is a remark: a signer without one is still not trusted
      // A connector that does not say what a signature stands for lists signatures of the statement, each
      // checked.
      CComPtr<IEsfSignatureStanding> standing;
      CComBSTR countersigned;
      VARIANT_BOOL checked = VARIANT_TRUE;
      if (SUCCEEDED(item->QueryInterface(IID_IEsfSignatureStanding, reinterpret_cast<void**>(&standing))) && standing &&
          (FAILED(standing->get_CounterSigns(&countersigned)) || FAILED(standing->get_Checked(&checked)))) {
        countersigned.Empty();
        checked = VARIANT_TRUE;
      }
      // A connector that says nothing of a lapse has judged every signer now.
      CComPtr<IEsfSignatureLapse> ended;
      CComBSTR lapse, validTo;
      if (SUCCEEDED(item->QueryInterface(IID_IEsfSignatureLapse, reinterpret_cast<void**>(&ended))) && ended &&
          (FAILED(ended->get_Lapse(&lapse)) || FAILED(ended->get_ValidTo(&validTo)))) {
        lapse.Empty();
        validTo.Empty();
      }
      signatures.push_back(
          {i, id.m_str ? std::wstring(id.m_str, id.Length()) : std::wstring(),
           name.m_str ? std::wstring(name.m_str, name.Length()) : std::wstring(), time, trusted == VARIANT_TRUE,
           problem.m_str ? std::wstring(problem.m_str, problem.Length()) : std::wstring(),
           distrust.m_str ? std::wstring(distrust.m_str, distrust.Length()) : std::wstring(),
           countersigned.m_str ? std::wstring(countersigned.m_str, countersigned.Length()) : std::wstring(),
           checked != VARIANT_FALSE, lapse.m_str ? std::wstring(lapse.m_str, lapse.Length()) : std::wstring(),
           validTo.m_str ? std::wstring(validTo.m_str, validTo.Length()) : std::wstring()});
    }
    SafeArrayUnaccessData(items);
  }
  SafeArrayDestroy(items);
  return signatures;
}

[[nodiscard]] HRESULT ReadSignaturesForPrint(std::vector<PrintedSignature>& signatures, const std::string& path,
                                             std::wstring* why) {
  CComPtr<IEsfConnector> connector;
  HRESULT hr = CreateRunningObject(CLSID_CoEsfConnector, IID_IEsfConnector, reinterpret_cast<void**>(&connector));
  if (FAILED(hr)) {
    if (why) *why = L"Nie można odczytać podpisów: nie można utworzyć komponentu podpisu (konektora).";
    return hr;
  }
  SAFEARRAY* items = nullptr;
  CComBSTR file(_com_util::FromUtf8(path).c_str());
  SetErrorInfo(0, nullptr);
  hr = connector->SignatureInfo(file, &items);
  // The file is the one stored: what keeps its signatures from being read is in it.
  if (FAILED(hr) && why) {
    const std::wstring reason = ConnectorReason();
    *why = L"Podpisane dane sprawozdania są uszkodzone i nie można odczytać z nich podpisów" +
           (reason.empty() ? std::wstring(L".") : L": " + reason);
  }
  if (FAILED(hr) || !items) return hr;
  for (const SignatureItem& item : TakeSignatureItems(items)) signatures.push_back({item.name, item.time});
  return hr;
}

[[nodiscard]] HRESULT PrintHeaderPrintout(CCoSprawozdanieFinHeader& header) {
  CComPtr<IWydruk> print;
  if (FAILED(CreateRunningObject(CLSID_CoWydruk, IID_IWydruk, reinterpret_cast<void**>(&print))))
    return Refuse(E_FAIL, kNoPrintObject);
  LONG id = 0, kind = 0, version = 0;
  COleDateTime from, to, approved;
  HRESULT hr = header.GetFieldLong(L"sfn_Id", &id);
  if (SUCCEEDED(hr)) hr = header.GetFieldLong(L"sfn_Typ", &kind);
  if (SUCCEEDED(hr)) hr = header.GetFieldLong(L"sfn_WersjaTechniczna", &version);
  if (SUCCEEDED(hr)) hr = header.GetFieldDate(L"sfn_OkresOd", &from);
  if (SUCCEEDED(hr)) hr = header.GetFieldDate(L"sfn_OkresDo", &to);
  if (SUCCEEDED(hr)) hr = header.GetFieldDate(L"sfn_DataZatwierdzenia", &approved);
  if (FAILED(hr)) return hr;
  const XmlDefSprawozdanie* definition = FindDefinition(kind, version);
  if (!definition) return Refuse(E_FAIL, kNoDefinition);
  // Each step of the print object is checked: a printout that lost a step is not printed as a whole one.
  const auto step = [](HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
  };
  try {
    step(print->SetOwner(header.GetOwner()));
    step(print->SetReportType(436));
    _RecordsetPtr sf = HeaderRecordset(*definition, from, to, approved);
    std::vector<PrintedSignature> read;
    // Why the signatures of a statement that is signed could not be read: the printout says that in place of
    // the signatures, not that the statement is not signed.
    std::wstring unread;
    {
      // Made for this call alone, readable by its owner only, and gone when the block is left.
      CTempXmlFile signedFile;
      switch (CopySignedXml(header.GetConnection(), id, signedFile.m_strFileName)) {
        case SignedCopy::kNone:
          break;
        case SignedCopy::kCopied:
          if (FAILED(ReadSignaturesForPrint(read, signedFile.m_strFileName, &unread)) && unread.empty())
            unread = L"Nie można odczytać podpisów sprawozdania.";
          break;
        case SignedCopy::kFailed:
          unread =
              L"Nie można odczytać podpisów: nie udało się zapisać podpisanych danych sprawozdania do pliku "
              L"tymczasowego (sprawdź miejsce w folderze tymczasowym).";
          break;
      }
    }
    _RecordsetPtr signatures = NewPrintRecordset();
    // The signer's name as long as the connector gives it: names are never shortened.
    LONG nameSize = 260;
    for (const PrintedSignature& r : read) nameSize = std::max(nameSize, LONG(r.name.size()));
    signatures->GetFields()->Append(L"SimpleName", adVarChar, nameSize, adFldUpdatable);
    signatures->GetFields()->Append(L"SigningTime", adDate, -1, adFldUpdatable);
    signatures->Open(vtMissing, vtMissing, adOpenUnspecified, adLockUnspecified, adCmdUnspecified);
    for (const PrintedSignature& r : read) {
      signatures->AddNew();
      signatures->PutCollect(_variant_t(L"SimpleName"), _variant_t(r.name.c_str()));
      signatures->PutCollect(_variant_t(L"SigningTime"), _variant_t(r.time, VT_DATE));
      signatures->Update();
    }
    step(print->AddDataSource(sf, CComBSTR(L"SF"), CComBSTR(L"")));
    step(print->AddDataSource(signatures, CComBSTR(L"Podpisy"), CComBSTR(L"Subreport1")));
    if (!unread.empty()) step(print->SetParameter(CComBSTR(L"PodpisyNieodczytane"), _variant_t(unread.c_str())));
    step(print->SetPrintedObject(static_cast<IVktItem*>(&header)));
    step(print->Print());
  } catch (const _com_error& e) {
    return PreparationFailed(e);
  }
  return S_FALSE;
}

// ---- elements ----

namespace {

struct PartTitle {
  int32_t typeCode;  // 0: any type of the part
  int32_t part;
  const wchar_t* title;
  int indentOffset;
};

const PartTitle kTitles[] = {
    {201, 1, L"Bilans", 0},
    {202, 1, L"Bilans dla małych jednostek", 0},
    {203, 1, L"Bilans dla jednostek mikro", 0},
    {204, 1, L"Bilans dla organizacji pozarządowych", 0},
    {301, 2, L"Rachunek zysków i strat (wariant kalkulacyjny)", 1},
    {302, 2, L"Rachunek zysków i strat (wariant porównawczy)", 1},
    {303, 2, L"Rachunek zysków i strat dla małych jednostek (wariant kalkulacyjny)", 1},
    {304, 2, L"Rachunek zysków i strat dla małych jednostek (wariant porównawczy)", 1},
    {305, 2, L"Rachunek zysków i strat dla jednostek mikro", 0},
    {306, 2, L"Rachunek zysków i strat dla organizacji pozarządowych", 0},
    {0, 3, L"Zestawienie zmian w kapitale", 0},
    {501, 4, L"Przepływy pieniężne metodą bezpośrednią", 1},
    {502, 4, L"Przepływy pieniężne metodą pośrednią", 1},
};

const PartTitle* FindTitle(LONG part, int32_t typeCode) {
  for (const PartTitle& t : kTitles)
    if (t.part == part && (t.typeCode == 0 || t.typeCode == typeCode)) return &t;
  return nullptr;
}

const wchar_t kBadType[] = L"Nie można wydrukować elementu tego typu.";

[[nodiscard]] HRESULT MissingNode(const std::wstring& name) {
  return Refuse(E_FAIL,
                L"XML elementu e-Sprawozdania nie zawiera elementu " + name + L", od którego zaczyna się wydruk.");
}

// The additional information: where its walk starts, which element holds a description, and the
// note on its amounts.
struct AdditionalInformation {
  const wchar_t* root;
  const wchar_t* item;
  const wchar_t* information;
};

// Whether the element type's tables hold their amounts in thousands: the printout then says so, in whichever
// kind of statement the form stands.
bool InThousands(const XmlDefTypElementu& type) {
  for (const XmlDef& node : type.Root())
    if (node.m_pTable)
      for (const XmlDefKolumna& c : node.m_pTable->m_columns)
        if (c.m_nType == ESF_COL_THOUSANDS) return true;
  return false;
}

bool FindAdditionalInformation(const XmlDefTypElementu& type, int32_t kind, int32_t version,
                               AdditionalInformation* out) {
  switch (type.m_nTypeCode) {
    case 601:
      *out = {kind == TJ_INNA && version == ESF_WERSJA_1_0E ? L"tns:DodatkoweInformacjeIObjasnieniaJednstkaInna"
                                                            : L"tns:DodatkoweInformacjeIObjasnieniaJednostkaInna",
              L"tns:DodatkoweInformacjeIObjasnienia", InThousands(type) ? L"(kwoty wyrażone w tysiącach)" : L""};
      return true;
    case 602:
      *out = {L"tns:DodatkoweInformacjeIObjasnieniaJednostkaMala", L"tns:DodatkoweInformacjeIObjasnienia",
              L"Jednostka mała"};
      return true;
    case 603:
      *out = {L"tns:InformacjeUzupelniajaceDoBilansuJednostkaMikro", L"tns:InformacjeUzupelniajaceDoBilansu",
              L"Jednostka mikro"};
      return true;
    case 604:
      *out = {L"tns:InformacjaDodatkowaJednostkaOp", L"tns:InformacjaDodatkowa",
              L"Jednostka organizacji pozarządowych"};
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Texts a part other than the additional information leaves in place, to be decoded once at the end.
constexpr size_t kPrintLongText = 64 * 1024;

// Every long text of the tree decoded where it stands, for builders that read every text they are given.
void DecodeLargeTexts(wptree& tree, const LargeTexts& large) {
  if (const std::string_view* text = LargeText(tree.data(), large)) tree.data() = _com_util::FromUtf8(*text);
  for (auto& child : tree) DecodeLargeTexts(child.second, large);
}

ElementPrintout AdditionalInformationPrintout(const AdditionalInformation& info, _RecordsetPtr main,
                                              _RecordsetPtr descriptions) {
  ElementPrintout printout;
  printout.reportType = 439;
  printout.sources = {{L"SF_main", L"", main}, {L"SF_opis", L"Subreport1", descriptions}};
  printout.parameters = {{L"Informacje", info.information}};
  return printout;
}

// The additional information from its compact tree, as BuildElementPrintout makes it from the property tree.
[[nodiscard]] HRESULT BuildAdditionalInformation(const XmlDefSprawozdanie& definition, const XmlDefTypElementu& type,
                                                 const PrintXml& xml, ElementPrintout& printout) {
  XmlPrefixMap prefixes;
  BuildPrefixMap(definition.Prefiksy(), prefixes, xml.Head());
  AdditionalInformation info;
  const std::vector<PrintPositionDef>* tax = GetTaxPositionTree(definition.m_nVersion);
  if (!FindAdditionalInformation(type, definition.m_nKind, definition.m_nVersion, &info) || !tax)
    return Refuse(E_FAIL, kBadType);
  const std::wstring root = ReplacePrefixes(prefixes, info.root);
  PrintXml::Node node{};
  if (!xml.Find(xml.Top(), root, node)) return MissingNode(root);
  _RecordsetPtr descriptions = NewPrintRecordset(), main = NewPrintRecordset();
  BuildDescriptionsRecordset(descriptions, node, prefixes, info.item);
  BuildTaxPositionsRecordset(node, main, prefixes, *tax);
  printout = AdditionalInformationPrintout(info, main, descriptions);
  return S_OK;
}

}  // namespace

[[nodiscard]] HRESULT BuildElementPrintout(const XmlDefSprawozdanie& definition, LONG part,
                                           const XmlDefTypElementu& type, std::wstring xml, ElementPrintout& printout) {
  return BuildElementPrintout(definition, part, type, _com_util::ToUtf8(xml), printout);
}

[[nodiscard]] HRESULT BuildElementPrintout(const XmlDefSprawozdanie& definition, LONG part,
                                           const XmlDefTypElementu& type, std::string xml, ElementPrintout& printout) {
  if (xml.empty()) return Refuse(E_FAIL, L"Element e-Sprawozdania nie ma zapisanego XML-a.");
  if (const std::string wrong = NotInXml(xml); !wrong.empty())
    return Refuse(E_FAIL, _com_util::FromUtf8("Zapisany XML elementu \"" + GetPartName(part) +
                                              "\" nie jest poprawny: " + wrong + ". " + kNotInXmlAdvice));
  // The additional information, a part of rows by the thousand, is read into the compact tree when it is in
  // the plain form the module stores; any other form is parsed as below.
  if (part == RE_DODATKOWE_INFORMACJE) {
    PrintXml compact;
    if (compact.Read(xml)) return BuildAdditionalInformation(definition, type, compact, printout);
  }
  wptree tree;
  // Parsed in place, the part held once. The additional information's texts stay where they are, decoded
  // only when the printout shows them: its attachments' contents (megabytes, in pieces of any size) never
  // are. The other parts show what they hold.
  const bool shownOnly = part == RE_DODATKOWE_INFORMACJE;
  LargeTexts large;
  std::string why;
  if (!ParseXmlInPlace(xml, tree, large, why, shownOnly ? 1 : kPrintLongText))
    return Refuse(E_FAIL,
                  _com_util::FromUtf8("Zapisany XML elementu \"" + GetPartName(part) + "\" nie jest poprawny: " + why));
  if (!shownOnly) DecodeLargeTexts(tree, large);
  // The element's own namespaces: a damaged other element never breaks this printout.
  XmlPrefixMap prefixes;
  BuildPrefixMap(definition.Prefiksy(), prefixes, tree);
  const int32_t code = type.m_nTypeCode;
  printout = ElementPrintout();
  if (part == RE_WPROWADZENIE) {
    const std::vector<PrintFieldDef>* introduction = IntroductionPrintTree(definition.m_nVersion);
    const std::vector<PrintFieldDef>* userItems = UserItemsPrintTree(code);
    const uint8_t bit = IntroductionTypeBit(code);
    if (!introduction || !userItems || !bit) return Refuse(E_FAIL, kBadType);
    _RecordsetPtr main, items;
    BuildIntroductionRecordset(prefixes, main, tree, *introduction, bit, printout.leftOut);
    BuildUserItemsRecordset(tree, items, prefixes, *userItems, printout.leftOut);
    printout.reportType = 437;
    printout.sources = {{L"SF_main", L"", main}, {L"SF_userfields", L"Subreport1", items}};
    return S_OK;
  }
  if (part == RE_DODATKOWE_INFORMACJE) {
    AdditionalInformation info;
    const std::vector<PrintPositionDef>* tax = GetTaxPositionTree(definition.m_nVersion);
    if (!FindAdditionalInformation(type, definition.m_nKind, definition.m_nVersion, &info) || !tax)
      return Refuse(E_FAIL, kBadType);
    const std::wstring root = ReplacePrefixes(prefixes, info.root);
    const wptree* node = PrintNodeAtPath(tree, root);
    if (!node) return MissingNode(root);
    _RecordsetPtr descriptions = NewPrintRecordset(), main = NewPrintRecordset();
    BuildDescriptionsRecordset(descriptions, *node, prefixes, info.item, &large);
    BuildTaxPositionsRecordset(*node, main, prefixes, *tax, &large);
    printout = AdditionalInformationPrintout(info, main, descriptions);
    return S_OK;
  }
  const PartTitle* title = FindTitle(part, code);
  const PrintPositionSelection selection = SelectPrintPositions(part, code, definition.m_nKind);
  if (!title || !selection.positions) return Refuse(E_FAIL, kBadType);
  const std::wstring root = ReplacePrefixes(prefixes, selection.root);
  const wptree* node = PrintNodeAtPath(tree, root);
  if (!node) return MissingNode(root);
  _RecordsetPtr main = NewPrintRecordset();
  BuildPositionsRecordset(*node, main, prefixes, *selection.positions, title->indentOffset);
  printout.reportType = 438;
  printout.sources = {{L"SF_main", L"", main}};
  printout.parameters = {{L"Ustawa", title->title}, {L"Informacje", L""}};
  return S_OK;
}

namespace {

// The entity's name as the statement's introduction gives it, so that every page of a part says whose it
// is. Empty when the statement has no introduction that can be read: the part still prints, without it.
std::wstring EntityName(CCoSprawozdanieFinHeader& header, const XmlDefSprawozdanie& definition, _Recordset* elements) {
  try {
    // A cursor of its own: the printed element's row stays the current one.
    _RecordsetPtr rows = elements->Clone();
    if (rows->GetBOF() && rows->GetadoEOF()) return {};
    rows->MoveFirst();
    rows->Find(L"sfe_Rodzaj = 0");
    if (rows->GetadoEOF()) return {};
    const XmlDefTypElementu* type = GetElementType(VariantToLongChecked(rows->GetCollect(_variant_t(L"sfe_IdWersja"))));
    std::string xml;
    ElementPrintout introduction;
    if (!type || FAILED(header.ReadPartText(rows, xml)) ||
        FAILED(BuildElementPrintout(definition, RE_WPROWADZENIE, *type, std::move(xml), introduction))) {
      SetErrorInfo(0, nullptr);  // the reason concerns the introduction, not this printout
      return {};
    }
    const _variant_t name = introduction.sources.front().recordset->GetCollect(_variant_t(L"NazwaFirmy"));
    return name.vt == VT_BSTR ? std::wstring(name.bstrVal, SysStringLen(name.bstrVal)) : std::wstring();
  } catch (const _com_error&) {
    SetErrorInfo(0, nullptr);  // as above: an unreadable introduction leaves the name out
    return {};
  }
}

}  // namespace

[[nodiscard]] HRESULT PrintElementPrintout(CCoSprawozdanieFinHeader& header, LONG part, LONG batch, LONG copies,
                                           LONG templateType, LONG templateId, BSTR printer, DATE printDate) {
  CWaitCursor wait;
  LONG kind = 0, version = 0, chosen = 0;
  HRESULT hr = header.GetFieldLong(L"sfn_Typ", &kind);
  if (SUCCEEDED(hr)) hr = header.GetFieldLong(L"sfn_WersjaTechniczna", &version);
  if (FAILED(hr)) return hr;
  const XmlDefSprawozdanie* definition = FindDefinition(kind, version);
  if (!definition) return Refuse(E_FAIL, kNoDefinition);
  hr = header.GetFieldLong(L"sfn_WybraneRodzaje", &chosen);
  if (FAILED(hr)) return hr;
  return VktComCall([&]() -> HRESULT {
    _RecordsetPtr elements = header.PartRows();
    if (!elements) _com_issue_error(E_POINTER);
    // The part's element: the first part record of that number, chosen, whose element is of a type the
    // part allows.
    const XmlDefTypElementu* type = nullptr;
    for (const XmlDefCzesc& p : definition->m_parts) {
      if (p.m_nPart != part || part < 0 || part > 31 || !(chosen & (1L << part))) continue;
      wchar_t criterion[32];
      std::swprintf(criterion, 32, L"sfe_Rodzaj = %ld", static_cast<long>(part));
      elements->MoveFirst();
      elements->Find(criterion);
      const LONG index = VariantToLongChecked(elements->GetCollect(_variant_t(L"sfe_IdWersja")));
      bool allowed = false;
      for (int32_t a : p.m_allowedTypes) allowed = allowed || a == index;
      if (allowed && (type = GetElementType(index)) != nullptr) break;
    }
    if (!type) return S_OK;
    std::string xml;
    HRESULT r = header.ReadPartText(elements, xml);
    // A damaged part is named, as the export and the approval name it.
    if (r == ESF_E_STORED_XML_DAMAGED)
      return Refuse(E_FAIL,
                    _com_util::FromUtf8("Zapisany XML elementu \"" + GetPartName(part) + "\" jest uszkodzony."));
    if (FAILED(r)) _com_issue_error(r);
    CComPtr<IWydruk> print;
    if (FAILED(CreateRunningObject(CLSID_CoWydruk, IID_IWydruk, reinterpret_cast<void**>(&print))))
      return Refuse(E_FAIL, kNoPrintObject);
    ElementPrintout printout;
    r = BuildElementPrintout(*definition, part, *type, std::move(xml), printout);
    if (FAILED(r)) return r;
    // Every page of a part names the entity and its balance-sheet date (the last day of the period).
    const std::wstring entity = EntityName(header, *definition, elements);
    if (!entity.empty()) printout.parameters.emplace_back(L"Jednostka", entity);
    COleDateTime periodEnd;
    if (SUCCEEDED(header.GetFieldDate(L"sfn_OkresDo", &periodEnd)) && DATE(periodEnd) != 0)
      printout.parameters.emplace_back(L"DzienBilansowy", DayText(periodEnd));
    // Each step of the print object is checked: a printout that lost a step is not printed as a whole one.
    const auto step = [](HRESULT hr) {
      if (FAILED(hr)) _com_issue_error(hr);
    };
    step(print->SetOwner(header.GetOwner()));
    step(print->SetReportType(printout.reportType));
    for (const ElementPrintout::Source& s : printout.sources)
      step(print->AddDataSource(s.recordset, CComBSTR(s.name.c_str()), CComBSTR(s.subreport.c_str())));
    for (const auto& [name, value] : printout.parameters)
      step(print->SetParameter(CComBSTR(name.c_str()), _variant_t(value.c_str())));
    if (!batch) {
      step(print->Print());
    } else {
      step(print->SelectTemplate(templateType, templateId));
      step(print->SetPrinter(printer));
      step(print->SetCopies(copies));
      step(print->SetPrintDate(printDate));
      step(print->PrintDirect());
    }
    // A printout missing data is never taken for a whole one: the result says what it lacks.
    if (!printout.leftOut.empty()) return ComSetErrorInfo(S_FALSE, PrintLeftOutText(printout.leftOut).c_str());
    return S_OK;
  });
}

namespace {

const HeaderPrintouts kPrintouts = {PrintHeaderPrintout, PrintElementPrintout};

// The header's print methods reach this layer through the entries installed at module load.
struct PrintoutsInstaller {
  PrintoutsInstaller() { InstallHeaderPrintouts(&kPrintouts); }
} installer;

}  // namespace
