// The statement header's printouts: the header with its signatures, and one part of the statement. Each
// builds disconnected recordsets and hands them, with a report type and parameters, to the host's print
// object, one created for each printout. The two are installed as the header's print entries when the
// module is loaded.
#pragma once

#include <string>
#include <vector>

#include "connector/interfaces/esf_connector.h"
#include "morfalon/vkt_host.h"
#include "platform/ado/ado.h"
#include "statement/header.h"

// Creates an outside object as the printouts do: the class for IUnknown in every context, run, then
// asked for the interface. A failure of any step, or a null interface, is the object not created.
[[nodiscard]] HRESULT CreateRunningObject(REFCLSID clsid, REFIID iid, void** out);

// DrukujNaglowek: S_FALSE once handed over; a header column that cannot be read answers its failure;
// any other failure answers E_FAIL with error information.
[[nodiscard]] HRESULT PrintHeaderPrintout(CCoSprawozdanieFinHeader& header);

struct PrintedSignature {
  std::wstring name;  // the signer's name as the connector gives it
  DATE time;          // the signing time
};
// One signature of the connector's answer: its position in the answer (from 0), identifier, signer, time,
// whether the connector trusts the signer (false when it does not say) and the rule the signature breaks.
struct SignatureItem {
  LONG index;
  std::wstring id;
  std::wstring name;
  DATE time;
  bool trusted = false;
  std::wstring problem;       // the rule the signature breaks
  std::wstring distrust;      // why its signer is not trusted
  std::wstring counterSigns;  // the signature it counter-signs ("" for a signature of the statement)
  bool checked = true;        // false: nothing in it can check it, so it is neither valid nor invalid
  std::wstring lapse;         // its certificate ended after the signing time it states, as the rest of "Podpis X ..."
  std::wstring validTo;       // that certificate's end (YYYY-MM-DD), with lapse
};
// The signatures of a SignatureInfo answer in its order, items without IEsfSignatureInfo (or without an
// identifier, a name or a time) skipped; the array is destroyed.
std::vector<SignatureItem> TakeSignatureItems(SAFEARRAY* items);

// Appends one entry per signature that the connector finds in the signed file, in its order; answers
// the connector's result. Items without IEsfSignatureInfo are skipped.
// why (when given) gets, on a failure, why no signature could be read, in words for the printout.
[[nodiscard]] HRESULT ReadSignaturesForPrint(std::vector<PrintedSignature>& signatures, const std::string& path,
                                             std::wstring* why = nullptr);

// DrukujElement: S_OK once handed over, and when the statement has no printable element of the part;
// S_FALSE with error information naming what was left out when the printout was handed over without
// some of its data.
[[nodiscard]] HRESULT PrintElementPrintout(CCoSprawozdanieFinHeader& header, LONG part, LONG batch, LONG copies,
                                           LONG templateType, LONG templateId, BSTR printer, DATE printDate);

// The printout data of one element, as the print object receives them.
struct ElementPrintout {
  LONG reportType = 0;
  struct Source {
    std::wstring name;
    std::wstring subreport;
    _RecordsetPtr recordset;
  };
  std::vector<Source> sources;
  std::vector<std::pair<std::wstring, std::wstring>> parameters;
  std::vector<std::wstring> leftOut;  // what the data could not hold, as a person reads it
};

// Builds the data of an element of the part from its stored XML text (UTF-8), for a statement of the
// definition. S_OK; E_FAIL with error information when the text is empty or damaged, the type code is
// not one the part prints, or the element lacks the node the printout starts from; COM errors of the
// recordsets are raised.
[[nodiscard]] HRESULT BuildElementPrintout(const XmlDefSprawozdanie& definition, LONG part,
                                           const XmlDefTypElementu& type, std::string xml, ElementPrintout& printout);
// The same from wide text.
[[nodiscard]] HRESULT BuildElementPrintout(const XmlDefSprawozdanie& definition, LONG part,
                                           const XmlDefTypElementu& type, std::wstring xml, ElementPrintout& printout);
