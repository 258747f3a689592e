// The host's change log of business objects (table pel_Szpieg): one row per logged operation with
// who, when, where and an XML snapshot of the object's rows. Host parameter 277 says per object type
// whether it is logged (pelspt_Stan 0 or no row: no; 1: the first table only; other: all tables).
//
// The snapshot is built as the module's 8-bit text (UTF-8) and declares the encoding "iso-8859-2";
// it is stored as ISO-8859-2 bytes (characters outside that set as character references), so that
// the stored document is what it declares.
#pragma once

#include <string>
#include <vector>

#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"

// ---- XML text writer -----------------------------------------------------------------------------
// An indented XML text: one element per line (CR LF), one tab per enclosing element.
class CVktXmlTextWriter {
 public:
  // Starts with the declaration of version "1.0", encoding "iso-8859-2".
  CVktXmlTextWriter();
  void OpenElement(const std::string& name);
  // Closes the innermost open element; nothing when none is open.
  void CloseElement();
  // "<name/>" when the text is empty or blank, else "<name>text</name>" (text escaped, blanks kept).
  void WriteTextElement(const std::string& name, const std::string& text);
  size_t Depth() const { return open_.size(); }
  void WriteIndent();
  const std::string& GetText() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> open_;
};

// Opens an element for the life of the scope.
class CVktXmlElementScope {
 public:
  CVktXmlElementScope(CVktXmlTextWriter& writer, const std::string& name) : writer_(writer) {
    writer_.OpenElement(name);
  }
  ~CVktXmlElementScope() { writer_.CloseElement(); }
  CVktXmlElementScope(const CVktXmlElementScope&) = delete;
  CVktXmlElementScope& operator=(const CVktXmlElementScope&) = delete;

 private:
  CVktXmlTextWriter& writer_;
};

// The element of a table: one row element per row from the first, each with one element per field.
// The recordset's position is put back afterwards. ADO failures are raised.
void WriteRecordsetElement(CVktXmlTextWriter& writer, _RecordsetPtr& rs, const std::string& tableName,
                           const std::string& rowName);
void WriteRowElement(CVktXmlTextWriter& writer, Fields* fields, const std::string& rowName);
void WriteFieldElement(CVktXmlTextWriter& writer, Field* field);

// A value as text in one fixed, culture-independent form, at most maxChars characters: NULL and
// empty ""; numbers in C notation ('.' decimal point, shortest exact form); booleans "1" / "0";
// dates "YYYY-MM-DD HH:MM:SS"; byte arrays as upper-case hexadecimal; text as it is.
std::string VariantToStr(const VARIANT& value, DWORD flags, size_t maxChars);

// The version text of the running program, read once ("???" when there is none).
std::string GetProgramVersionText();

// The snapshot of an object's tables (the first only at level 1). Raises ADO failures.
std::string BuildSnapshotXml(IPelSpyObjTables* tables, LONG level, LONG operation);
// The object's display name: the column expression read from the main table's row (or from the main
// recordset itself when its first field holds no 32-bit integer); empty on any failure.
std::wstring ReadObjectName(IPelSpyObjTables* tables, const std::wstring& columnExpression, LONG operation);

// 8-bit text (UTF-8) as ISO-8859-2 bytes; a character outside ISO-8859-2 becomes "&#N;" (decimal).
std::string ToIso88592(const std::string& utf8);

// ---- the log writer of one object ----------------------------------------------------------------
class CPelSpyLog {
 public:
  // instance: the host instance, or null for the host instance of the process (CRtInstance).
  CPelSpyLog(IPelSpyObj* object, IVktInstance* instance);
  ~CPelSpyLog();
  CPelSpyLog(const CPelSpyLog&) = delete;
  CPelSpyLog& operator=(const CPelSpyLog&) = delete;

  // The object type's level from host parameter 277; 0 on any problem.
  LONG GetLogLevel();
  // The object's snapshot when it can be logged at a level other than 0; otherwise (and on any
  // failure) empty.
  std::string GetSnapshotXml(LONG operation);
  // Whether pel_Szpieg has a row of the object (FALSE also when it cannot be read).
  BOOL HasLogEntry();
  // Logs the operation with the given snapshot, or with the object's snapshot when none is given;
  // an empty snapshot writes nothing and answers S_OK (the type is not logged).
  [[nodiscard]] HRESULT Log(LONG operation, const std::string* snapshot = nullptr);

  // One row of pel_Szpieg.
  struct Entry {
    LONG type = 0;
    LONG typeEx = 0;
    LONG objectId = 0;
    std::wstring objectName;
    LONG operation = 0;
    DATE time = 0;
    LONG userId = 0;
    std::wstring userName;
    bool hasPermissionUser = false;  // false writes NULL into both permission-level columns
    std::wstring permissionUserName;
    bool hasPermissionUserName = true;  // false: the host gave no name (NULL written)
    LONG permissionUserId = 0;
    std::wstring workstation;
    std::string snapshot;  // 8-bit text (UTF-8); stored as ISO-8859-2 bytes
  };
  [[nodiscard]] HRESULT WriteEntry(const Entry& entry);

 private:
  IVktInstance* Instance();        // no reference added; null when there is none
  IVktDataFactory* DataFactory();  // reference added; null when there is none
  _ConnectionPtr Connection();

  IPelSpyObj* object_;
  IVktInstance* instance_ = nullptr;  // reference held
};
