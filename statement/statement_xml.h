// The e-statement XML document: built from a header row and the stored XML of its element rows,
// validated against the published schemas kept among the module's resources, written to a file, and
// read back from a file into a header row and new element rows.
//
// The operations take what they read and write as arguments instead of the header object, so that the
// header object wires them to its data sets: the header's current row (data set 0) and its element rows
// (data set 1) as ADO recordsets. Failures answer an HRESULT; where the module has a text for the user,
// it is given in the optional errorText (8-bit, UTF-8) and set as the thread's error information.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"
#include "platform/msxml/msxml.h"
#include "statement/registry.h"
#include "statement/xml_document.h"

struct _Recordset;

// The document does not satisfy its schemas (the text says why); also a stored part that cannot be
// read or does not parse while the document is built.
constexpr HRESULT ESF_E_XML_INVALID = HR(0x800418AC);
// The statement definition names an element type that the registry does not hold, or one without
// definition records (import).
constexpr HRESULT ESF_E_IMPORT_DEFINITION = HR(0x800418C8);
// The import file cannot be read, is too large, is no well-formed XML, carries a DTD or an entity
// declaration, or is of no known statement definition.
constexpr HRESULT ESF_E_IMPORT_FILE = HR(0x800418C9);

namespace StatementXml {

// ---- building and validating --------------------------------------------------------------------

// Reads the stored part of the elements' current row as UTF-8 text.
using PartReader = std::function<HRESULT(_Recordset* elements, std::string& text)>;

// Builds the document of the header's current row and its element rows. approvalDate (null: none)
// becomes dtsf:DataSporzadzenia; without it the row's sfn_DataZatwierdzenia is used, and when that is
// NULL too, today's date (the process clock). Moves the elements recordset. Answers S_OK and the text;
// E_FAIL when no statement definition matches the header's kind and version; ESF_E_XML_INVALID when a
// chosen part's stored XML is damaged or does not parse; field errors unchanged. The text is UTF-8.
// readPart reads the stored part of the elements' current row (default: from the row's own column).
[[nodiscard]] HRESULT BuildXml(const DATE* approvalDate, _Recordset* header, _Recordset* elements, std::string& xml,
                               std::string* errorText = nullptr, const PartReader& readPart = nullptr);
// The same as wide text.
[[nodiscard]] HRESULT BuildXml(const DATE* approvalDate, _Recordset* header, _Recordset* elements, std::wstring& xml,
                               std::string* errorText = nullptr);
// The same text in a byte array (VT_ARRAY | VT_UI1), its last line ended as a file's is: the bytes a signer
// takes, written straight into the array.
[[nodiscard]] HRESULT BuildXmlLine(const DATE* approvalDate, _Recordset* header, _Recordset* elements, VARIANT* bytes,
                                   std::string* errorText = nullptr, const PartReader& readPart = nullptr);

// Validates the text against the schema set of the header's statement definition. S_OK, or
// ESF_E_XML_INVALID with the parser's reason (no text when no definition matches). The document's bytes
// (UTF-8 unless they declare otherwise) or wide text.
[[nodiscard]] HRESULT ValidateXml(_Recordset* header, std::string_view xml, std::string& errorText);
[[nodiscard]] HRESULT ValidateXml(_Recordset* header, const std::wstring& xml, std::string& errorText);
// With line and column, also the place the parser or the schemas reported (0 when none).
[[nodiscard]] HRESULT ValidateXml(const XmlDefSprawozdanie& definition, std::string_view xml, std::string& errorText,
                                  long* line = nullptr, long* column = nullptr);
[[nodiscard]] HRESULT ValidateXml(const XmlDefSprawozdanie& definition, const std::wstring& xml,
                                  std::string& errorText);

// The compiled schema set of a definition, built from its "XSD" resources on first use and kept for
// the life of the process. A resource that does not load gives ESF_E_XML_INVALID with the text
// "Błąd w strukturze zasobu XMLDEF_XSD:..." (nothing is kept then, so the next call tries again).
[[nodiscard]] HRESULT GetSchemaSet(const XmlDefSprawozdanie& definition, IXMLDOMSchemaCollection** set,
                                   std::string* errorText = nullptr);
// Whether the compiled set of a definition is kept now.
[[nodiscard]] bool SchemaSetKept(const XmlDefSprawozdanie& definition);
// Builds and compiles a schema set from the "XSD" resources of a module, in order (a schema without
// target namespace is skipped). Used by GetSchemaSet with the module's own resources.
[[nodiscard]] HRESULT BuildSchemaSet(HMODULE module, const std::vector<int32_t>& resourceIds,
                                     IXMLDOMSchemaCollection** set, std::string* errorText = nullptr);

// ---- files --------------------------------------------------------------------------------------

// Builds the document (the header's own approval date) and writes it to path as UTF-8.
[[nodiscard]] HRESULT GenerujPlik(_Recordset* header, _Recordset* elements, const std::wstring& path,
                                  std::string* errorText = nullptr);
// The same with the document built already.
[[nodiscard]] HRESULT GenerujPlik(std::string xml, const std::wstring& path, std::string* errorText = nullptr);

// Builds the document, asks for a file (save dialog through the UI driver, proposing sfn_Nazwa made a
// valid file name), writes it, and sets sfn_Wyeksportowany once the file is written. S_FALSE when the
// dialog is cancelled. Does not save anything else.
[[nodiscard]] HRESULT Eksportuj(_Recordset* header, _Recordset* elements, std::string* errorText = nullptr);
// The same with the document built already; written (when given) takes the file's path once it is written.
[[nodiscard]] HRESULT Eksportuj(_Recordset* header, std::string xml, std::string* errorText = nullptr,
                                std::wstring* written = nullptr);

// ---- import -------------------------------------------------------------------------------------

struct ImportHooks {
  // The file fails the schemas: answers whether to import it all the same; the text is the validation
  // error. Default: the message box "Błąd walidacji xml'a: ... Czy mimo to chesz kontynuować import?"
  // (Yes/No, warning icon, No by default).
  std::function<bool(const std::string& validationError)> confirmInvalid;
  // Adds a new row to the element recordset (the header object's detail-row operation, which gives the
  // row its temporary id and link). Default: AddNew on the recordset.
  std::function<HRESULT(_Recordset* elements)> addElementRow;
};

// Reads the document file at path (UTF-8) into the header's current row and new element rows, one per
// part found. Nothing is changed unless the file is read in full: a file that cannot be read, is larger
// than kMaxImportFileBytes, does not parse, carries a DTD, or is of no known statement definition
// answers ESF_E_IMPORT_FILE; a definition that names an unusable element type ESF_E_IMPORT_DEFINITION;
// a file failing the schemas that the user declines to import S_FALSE. XML signatures (ds:Signature)
// are not carried into the stored parts.
[[nodiscard]] HRESULT ImportujPlik(const std::string& path, _Recordset* header, _Recordset* elements,
                                   const ImportHooks& hooks = ImportHooks(), std::string* errorText = nullptr);

// Asks for the file (open dialog through the UI driver; S_FALSE when cancelled), then ImportujPlik.
[[nodiscard]] HRESULT Importuj(_Recordset* header, _Recordset* elements, const ImportHooks& hooks = ImportHooks(),
                               std::string* errorText = nullptr);

}  // namespace StatementXml
