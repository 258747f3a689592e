// The change log of business objects and the XML snapshot it stores.
#include "framework/objects/change_log.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "framework/objects/object_lock.h"
#include "framework/objects/owner_connection.h"
#include "framework/objects/rs_tools.h"
#include "framework/objects/sql_scalar.h"
#include "morfalon/rt_instance.h"
#include "platform/base/text_util.h"
#include "platform/com/runtime.h"
#include "platform/mfc/oledate.h"

#ifndef ESF_PROGRAM_VERSION
// Stands in when the build defines no version; the text ends up in the "wersja" element of each
// snapshot.
#define ESF_PROGRAM_VERSION "1.0.0.0"
#endif

namespace {

using _com_util::FromUtf8;
using _com_util::ToUtf8;

// The first maxChars characters (code points) of UTF-8 text.
std::string CutChars(const std::string& text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
    // The cut falls on the first byte of a character, so a multi-byte character is never split.
    // For "a", a two-byte letter and "b" with maxChars 2, the loop returns at index 3 and keeps
    // three bytes.
    if (chars == maxChars) return text.substr(0, i);
    ++chars;
  }
  return text;
}

// Without a precision, to_chars gives the shortest text that reads back as the same double, with a
// point as separator in any locale. NaN and the infinities are handled first and get their XML
// Schema spelling.
std::string DoubleText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A currency value is an integer count of ten-thousandths. For -12345000 the whole part is 1234
// and the fraction 5000, whose trailing zeros are dropped, giving "-1234.5"; a zero fraction
// leaves out the point as well.
std::string CurrencyText(LONGLONG scaled) {
  const bool negative = scaled < 0;
  // Negating in unsigned arithmetic keeps the lowest LONGLONG valid, since its magnitude does not
  // fit the signed type.
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
  std::string text = std::to_string(magnitude / 10000);
  unsigned long long fraction = magnitude % 10000;
  if (fraction) {
    char digits[8];
    // The padding to four digits carries the place value: 10005 has the fraction 5 and must become
    // "1.0005", not "1.5".
    std::snprintf(digits, sizeof digits, "%04llu", fraction);
    std::string f = digits;
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return negative ? "-" + text : text;
}

// Carries the writer and row name through the walker's untyped context pointer. Both are borrowed
// from WriteRecordsetElement, so the context is valid only during its walk.
struct RowContext {
  CVktXmlTextWriter* writer;
  const std::string* rowName;
};

void RowCallback(void* context, IDispatch* element, void*) {
  auto* row = static_cast<RowContext*>(context);
  const FieldsPtr fields(element);
  if (fields) WriteRowElement(*row->writer, fields, *row->rowName);
}

void FieldCallback(void* context, IDispatch* element, void*) {
  const FieldPtr field(element);
  if (field) WriteFieldElement(*static_cast<CVktXmlTextWriter*>(context), field);
}

// ADO reports BOF and EOF together only for an empty recordset, so this holds wherever the current
// position is. It does not promise a current row; a caller that reads one has to test both ends
// itself.
bool HasRows(_Recordset* rs) { return !(rs->GetBOF() && rs->GetadoEOF()); }

// A client-side, static recordset of a query on the connection.
_RecordsetPtr OpenRS(_Connection* connection, const _variant_t& source, LockTypeEnum lock) {
  if (!connection) _com_issue_error(E_POINTER);
  _RecordsetPtr rs;
  const HRESULT hr = rs.CreateInstance(CLSID_AdoRecordset);
  if (FAILED(hr)) _com_issue_error(hr);
  // The cursor location has to be chosen before Open, because it cannot be changed on an open
  // recordset.
  rs->PutCursorLocation(adUseClient);
  rs->Open(source, _variant_t(static_cast<IDispatch*>(connection)), adOpenStatic, lock, adCmdText);
  return rs;
}

// Takes the length from the BSTR itself, so embedded null characters survive; a null BSTR becomes
// an empty string.
std::wstring BstrText(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// Keeps a missing text apart from an empty one: the first is stored as a database NULL, the second
// as a string of length zero.
_variant_t TextOrNull(const std::wstring& text, bool present) {
  if (!present) {
    _variant_t null;
    null.vt = VT_NULL;
    return null;
  }
  return _variant_t(text);
}

}  // namespace

// ---- writer --------------------------------------------------------------------------------------
CVktXmlTextWriter::CVktXmlTextWriter() : text_("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\r\n") {}

void CVktXmlTextWriter::WriteIndent() { text_.append(open_.size(), '\t'); }

void CVktXmlTextWriter::OpenElement(const std::string& name) {
  WriteIndent();
  text_ += "<" + name + ">\r\n";
  open_.push_back(name);
}

// The name is popped before the indent is written, so the closing tag lines up with its opening
// tag. With no element open the call does nothing.
void CVktXmlTextWriter::CloseElement() {
  if (open_.empty()) return;
  const std::string name = open_.back();
  open_.pop_back();
  WriteIndent();
  text_ += "</" + name + ">\r\n";
}

// Blank text is written as an empty element, so a NULL field and a field holding a blank string
// look the same in the snapshot.
void CVktXmlTextWriter::WriteTextElement(const std::string& name, const std::string& text) {
  WriteIndent();
  if (IsBlankText(text))
    text_ += "<" + name + "/>\r\n";
  else
    text_ += "<" + name + ">" + XmlEscaped(text, XmlEscape::kContent) + "</" + name + ">\r\n";
}

// ---- recordset elements --------------------------------------------------------------------------
void WriteRecordsetElement(CVktXmlTextWriter& writer, _RecordsetPtr& rs, const std::string& tableName,
                           const std::string& rowName) {
  CVktXmlElementScope table(writer, tableName);
  // The walk moves through the caller's own recordset, so its current position is kept first and
  // put back afterwards.
  CRsPosition position(rs);
  RowContext context{&writer, &rowName};
  Tools::RS::CRsFunctor functor;
  functor.function = &RowCallback;
  functor.context = &context;
  Tools::RS::WalkRows(Tools::RS::RowsBegin(rs), Tools::RS::RowsEnd(rs), functor);
  position.Restore();
}

void WriteRowElement(CVktXmlTextWriter& writer, Fields* fields, const std::string& rowName) {
  CVktXmlElementScope row(writer, rowName);
  Tools::RS::CRsFunctor functor;
  functor.function = &FieldCallback;
  functor.context = &writer;
  Tools::RS::CRsCollectionRange range(fields);
  Tools::RS::WalkFields(range.Begin(), functor);
}

void WriteFieldElement(CVktXmlTextWriter& writer, Field* field) {
  const _variant_t value = field->GetValue();
  const _bstr_t name = field->GetName();
  writer.WriteTextElement(ToUtf8(static_cast<const wchar_t*>(name) ? static_cast<const wchar_t*>(name) : L""),
                          VariantToStr(value, 0, 1024));
}

// Turns a field value into text independent of the user's locale for the types listed, then cuts
// it to maxChars characters. Empty and null values, and values that cannot be converted, give an
// empty string.
std::string VariantToStr(const VARIANT& input, DWORD /*flags*/, size_t maxChars) {
  const VARIANT* v = &input;
  // Unwraps one level of reference to another variant; the switch below then sees the type of the
  // value itself.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  std::string text;
  switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL:
      break;
    case VT_BSTR:
      text = ToUtf8(v->bstrVal ? v->bstrVal : L"", SysStringLen(v->bstrVal));
      break;
    case VT_BOOL:
      text.assign(1, v->boolVal ? '1' : '0');
      break;
    case VT_I1:
      text = std::to_string(int(v->cVal));
      break;
    case VT_UI1:
      text = std::to_string(unsigned(v->bVal));
      break;
    case VT_I2:
      text = std::to_string(v->iVal);
      break;
    case VT_UI2:
      text = std::to_string(v->uiVal);
      break;
    case VT_I4:
    case VT_INT:
      text = std::to_string(v->lVal);
      break;
    case VT_UI4:
    case VT_UINT:
      text = std::to_string(v->ulVal);
      break;
    case VT_I8:
      text = std::to_string(v->llVal);
      break;
    case VT_UI8:
      text = std::to_string(v->ullVal);
      break;
    case VT_R4:
      text = DoubleText(v->fltVal);
      break;
    case VT_R8:
      text = DoubleText(v->dblVal);
      break;
    case VT_CY:
      text = CurrencyText(v->cyVal.int64);
      break;
    case VT_DATE:
      text = COleDateTime(v->date).Format("%Y-%m-%d %H:%M:%S").GetString();
      break;
    default:
      if (v->vt == (VT_ARRAY | VT_UI1)) {
        const BYTE* data = nullptr;
        size_t size = 0;
        if (SUCCEEDED(ReadByteArrayVariant(v, &data, &size))) {
          static const char kHex[] = "0123456789ABCDEF";
          // Each byte yields two digits, so reading more would be wasted work. A limit of 1024
          // reads at most 512 bytes; a limit of 5 reads 3 bytes, whose six digits the final cut
          // shortens to five.
          size = std::min(size, (maxChars + 1) / 2);
          text.reserve(size * 2);
          for (size_t i = 0; i < size; ++i) {
            text += kHex[data[i] >> 4];
            text += kHex[data[i] & 15];
          }
        }
      } else {
        _variant_t converted;
        if (SUCCEEDED(VariantChangeType(&converted, v, 0, VT_BSTR)) && converted.bstrVal)
          text = ToUtf8(converted.bstrVal, SysStringLen(converted.bstrVal));
      }
      break;
  }
  return CutChars(text, maxChars);
}

std::string GetProgramVersionText() {
  static const std::string version = [] {
    const std::string text = ESF_PROGRAM_VERSION;
    return text.empty() ? std::string("???") : text;
  }();
  return version;
}

// ---- snapshot and name ---------------------------------------------------------------------------
std::string BuildSnapshotXml(IPelSpyObjTables* tables, LONG level, LONG operation) {
  CVktXmlTextWriter writer;
  {
    // The inner block ends the root element's scope before GetText reads the finished document.
    CVktXmlElementScope root(writer, "tabele");
    writer.WriteTextElement("wersja", GetProgramVersionText());
    // Level 1 logs the table at index 0 alone; another level walks all the tables the object
    // reports.
    const LONG count = level == 1 ? 1 : tables->GetTableCount();
    for (LONG i = 0; i < count; ++i) {
      _RecordsetPtr rs;
      // The returned pointer carries a reference that is given back here, once the smart pointer
      // holds its own. A table without a recordset, a name or at least one row leaves no element.
      if (IDispatch* dispatch = tables->GetTableRecordset(i, operation)) {
        rs.QueryFrom(dispatch);
        dispatch->Release();
      }
      const std::wstring name = tables->GetTableName(i);
      if (rs && !name.empty() && rs->GetRecordCount() >= 1) WriteRecordsetElement(writer, rs, ToUtf8(name), "wiersz");
    }
  }
  return writer.GetText();
}

// Finds the display name of the object in its main table, the one at index 0. The table's first
// column is taken as the key, and a VT_I4 key is used to select columnExpression from the
// database. A missing table, a COM error or a result that is not a string gives an empty name.
std::wstring ReadObjectName(IPelSpyObjTables* tables, const std::wstring& columnExpression, LONG operation) {
  if (!tables || columnExpression.empty() || tables->GetTableCount() <= 0) return std::wstring();
  try {
    _RecordsetPtr main;
    if (IDispatch* dispatch = tables->GetTableRecordset(0, operation)) {
      main.QueryFrom(dispatch);
      dispatch->Release();
    }
    if (!main) return std::wstring();
    // Without a VT_I4 key in a current row no query runs and the main recordset itself is read
    // below: if its first column holds a string, that string becomes the name.
    _RecordsetPtr result = main;
    if (HasRows(main) && !main->GetBOF() && !main->GetadoEOF()) {
      FieldPtr first = main->GetFields()->GetItem(_variant_t(0L));
      const _variant_t key = first->GetValue();
      if (key.vt == VT_I4) {
        CComPtr<IVktDataFactory> factory;
        factory.Attach(tables->GetDataFactory());
        _ConnectionPtr connection = VktOwnerConnection(factory);
        // The key travels as a bound value; the names are the object's own.
        const std::wstring sql =
            VktFormatW(L"SELECT %ls FROM %ls WHERE %ls = ?", columnExpression.c_str(), tables->GetTableName(0).c_str(),
                       static_cast<const wchar_t*>(first->GetName()));
        _CommandPtr command;
        HRESULT hr = command.CreateInstance(CLSID_AdoCommand);
        if (FAILED(hr)) _com_issue_error(hr);
        command->PutRefActiveConnection(connection);
        command->PutCommandType(adCmdText);
        command->PutCommandText(sql.c_str());
        command->GetParameters()->Append(command->CreateParameter(L"IN0", adInteger, adParamInput, 4, key));
        result = OpenRS(connection, _variant_t(static_cast<IDispatch*>(command.GetInterfacePtr())), adLockReadOnly);
      }
    }
    if (!HasRows(result) || result->GetBOF() || result->GetadoEOF()) return std::wstring();
    const _variant_t name = result->GetFields()->GetItem(_variant_t(0L))->GetValue();
    if (name.vt != VT_BSTR) return std::wstring();
    return BstrText(name.bstrVal);
  } catch (const _com_error&) {
    return std::wstring();
  }
}

// ---- ISO-8859-2 ----------------------------------------------------------------------------------
std::string ToIso88592(const std::string& utf8) {
  // Converts through wide characters so that a character iconv refuses can be read as one whole
  // code point and replaced. The result matches the encoding named in the XML declaration that the
  // writer puts first.
  const std::wstring wide = FromUtf8(utf8);
  std::string out;
  out.reserve(wide.size());
  iconv_t cd = iconv_open("ISO-8859-2", "WCHAR_T");
  if (cd == reinterpret_cast<iconv_t>(-1)) _com_issue_error(E_FAIL);
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(wide.data()));
  size_t inLeft = wide.size() * sizeof(wchar_t);
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Appended before the result is tested, because a call that stops with an error may already
    // have converted part of the input.
    out.append(buffer, size_t(outPtr - buffer));
    if (done != size_t(-1)) break;
    // The output buffer is full, not the input wrong. iconv has advanced in and inLeft, so the
    // next pass goes on from there with an empty buffer.
    if (errno == E2BIG) continue;
    // A character without a place in ISO-8859-2: its character reference.
    const wchar_t c = *reinterpret_cast<const wchar_t*>(in);
    // The euro sign, U+20AC, becomes "&#8364;". The character is then stepped over by hand, since
    // iconv stays on input it cannot convert and the loop would not end.
    out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    in += sizeof(wchar_t);
    inLeft -= sizeof(wchar_t);
  }
  iconv_close(cd);
  return out;
}

// ---- the log -------------------------------------------------------------------------------------
CPelSpyLog::CPelSpyLog(IPelSpyObj* object, IVktInstance* instance) : object_(object), instance_(instance) {
  // Paired with the Release in the destructor, which also gives back an instance that Instance()
  // fetched later.
  if (instance_) instance_->AddRef();
}

CPelSpyLog::~CPelSpyLog() {
  if (instance_) instance_->Release();
}

// Fetches the global instance on first need and keeps it with its reference. The caller gets a
// borrowed pointer and must not release it. A failed fetch leaves null, so the next call tries
// again.
IVktInstance* CPelSpyLog::Instance() {
  if (!instance_) {
    try {
      CComPtr<IVktInstance> global = CRtInstance::GetInstance();
      instance_ = global.Detach();
    } catch (const _com_error&) {
      instance_ = nullptr;
    }
  }
  return instance_;
}

// Returns a reference that the caller owns and takes over with Attach. It uses instance_ as it
// stands and does not fetch one; with no instance the global data factory is used instead.
IVktDataFactory* CPelSpyLog::DataFactory() {
  IVktDataFactory* factory = nullptr;
  if (instance_) {
    // A host that is no factory leaves factory null, which the caller tests.
    (void)instance_->QueryInterface(IID_IVktDataFactory, reinterpret_cast<void**>(&factory));
    return factory;
  }
  CComPtr<IVktDataFactory> global = CRtInstance::GetDataFactory();
  return global.Detach();
}

// Follows the same choice as DataFactory: the connection of the given instance's factory, or the
// global connection when there is no instance.
_ConnectionPtr CPelSpyLog::Connection() {
  _ConnectionPtr connection;
  if (instance_) {
    CComPtr<IVktDataFactory> factory;
    factory.Attach(DataFactory());
    return VktOwnerConnection(factory);
  }
  CComPtr<IUnknown> global = CRtInstance::GetConnection();
  connection.QueryFrom(global);
  return connection;
}

// Looks up the object's type pair in the settings recordset that the instance hands out. A missing
// row, a state that is not VT_I4 or a failure on the way counts as level 0, which GetSnapshotXml
// treats as logging switched off.
LONG CPelSpyLog::GetLogLevel() {
  if (!object_) return 0;
  IVktInstance* instance = Instance();
  if (!instance) return 0;
  try {
    IUnknown* answer = nullptr;
    if (FAILED(instance->GetParam(277, &answer)) || !answer) return 0;
    _RecordsetPtr rs;
    const HRESULT hr = rs.QueryFrom(answer);
    answer->Release();
    if (FAILED(hr) || !rs) return 0;
    // The recordset comes from the instance and is not a private copy made here, so the filter
    // found on it is kept and put back after the lookup.
    const _variant_t kept = rs->GetFilter();
    LONG level = 0;
    // The inner try lets a failed lookup still reach the line that restores the filter.
    try {
      const std::wstring filter = VktFormatW(L"pelspt_Typ = %ld AND pelspt_TypEx = %ld", long(object_->GetLogType()),
                                             long(object_->GetLogTypeEx()));
      rs->PutFilter(_variant_t(filter.c_str()));
      if (!rs->GetadoEOF() && !rs->GetBOF()) {
        const _variant_t state = rs->GetCollect(_variant_t(L"pelspt_Stan"));
        if (state.vt == VT_I4) level = state.lVal;
      }
    } catch (const _com_error&) {
      level = 0;
    }
    rs->PutFilter(kept);
    return level;
  } catch (const _com_error&) {
    return 0;
  }
}

// Asks the object whether it can log, then reads the level, and only then has the snapshot built.
// An empty string covers both a refusal and a failure; Log takes it as nothing to write.
std::string CPelSpyLog::GetSnapshotXml(LONG operation) {
  if (!object_) return std::string();
  try {
    if (!object_->CanLog()) return std::string();
    const LONG level = GetLogLevel();
    if (level == 0) return std::string();
    std::string text;
    if (FAILED(object_->GetSnapshotXml(text, level, operation))) return std::string();
    return text;
  } catch (const _com_error&) {
    return std::string();
  }
}

// One row is enough to answer, hence TOP 1. A database error also gives FALSE, so that answer does
// not prove that no entry exists.
BOOL CPelSpyLog::HasLogEntry() {
  if (!object_) return FALSE;
  try {
    const std::wstring sql = VktFormatW(
        L"SELECT TOP 1 * FROM pel_Szpieg WHERE pels_TypObiektu = %ld AND pels_TypObiektuEx = %ld AND pels_IdObiektu = "
        L"%ld",
        long(object_->GetLogType()), long(object_->GetLogTypeEx()), long(object_->GetLogObjectId()));
    _RecordsetPtr rs = OpenRS(Connection(), _variant_t(sql.c_str()), adLockReadOnly);
    return HasRows(rs) ? TRUE : FALSE;
  } catch (const _com_error&) {
    return FALSE;
  }
}

// Gathers one entry, with its snapshot, user, object and time, and hands it to WriteEntry. A
// snapshot passed in is used as it is, without asking CanLog or the log level; that lets a caller
// log a state captured earlier.
HRESULT CPelSpyLog::Log(LONG operation, const std::string* snapshot) {
  if (!object_) return E_POINTER;
  try {
    Entry entry;
    entry.snapshot = snapshot ? *snapshot : GetSnapshotXml(operation);
    // Nothing to log is a success, so an object whose logging is switched off does not fail its
    // caller.
    if (entry.snapshot.empty()) return S_OK;

    CComPtr<IVktDataFactory> factory;
    factory.Attach(DataFactory());
    if (!factory) return E_POINTER;
    CComPtr<IVktUserContext> user;
    HRESULT hr = factory.QueryInterface(&user);
    if (FAILED(hr)) return hr;
    if (!user) return E_NOINTERFACE;
    BSTR text = nullptr;
    hr = user->GetUserName(&text);
    entry.userName = BstrText(text);
    // Freed before hr is tested, so the early return does not leak the text; the same order is
    // used for the permission user below.
    SysFreeString(text);
    if (FAILED(hr)) return hr;
    hr = user->GetUserId(&entry.userId);
    if (FAILED(hr)) return hr;
    text = nullptr;
    hr = user->GetPermissionUserName(&text);
    entry.permissionUserName = BstrText(text);
    // BstrText turns a null text into an empty one, so the difference is recorded here; it decides
    // between NULL and an empty string in the log row.
    const bool hasPermissionName = text != nullptr;
    SysFreeString(text);
    if (FAILED(hr)) return hr;
    hr = user->GetPermissionUserId(&entry.permissionUserId);
    if (FAILED(hr)) return hr;
    // Zero and the lowest LONG both count as no permission user. Both permission columns are then
    // written as NULL, even if a name was returned.
    entry.hasPermissionUser = entry.permissionUserId != 0 && entry.permissionUserId != LONG(0x80000000u);
    entry.hasPermissionUserName = entry.hasPermissionUser && hasPermissionName;

    entry.type = object_->GetLogType();
    entry.typeEx = object_->GetLogTypeEx();
    entry.objectId = object_->GetLogObjectId();
    entry.operation = operation;
    // A name that cannot be read does not stop the entry; it is logged with an empty name.
    if (FAILED(object_->GetLogObjectName(entry.objectName, operation))) entry.objectName.clear();
    entry.workstation = PelGetComputerName();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // Rebuilding the time from its parts leaves whole seconds only.
    entry.time =
        COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond()).m_dt;
    return WriteEntry(entry);
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CPelSpyLog::WriteEntry(const Entry& entry) {
  try {
    // The condition is never true, so the query brings the columns of the table without its rows,
    // ready for AddNew.
    _RecordsetPtr rs = OpenRS(Connection(), _variant_t(L"SELECT * FROM pel_Szpieg WHERE 1 = 0"), adLockBatchOptimistic);
    rs->AddNew();
    rs->PutCollect(_variant_t(L"pels_TypObiektu"), _variant_t(entry.type));
    rs->PutCollect(_variant_t(L"pels_TypObiektuEx"), _variant_t(entry.typeEx));
    rs->PutCollect(_variant_t(L"pels_IdObiektu"), _variant_t(entry.objectId));
    rs->PutCollect(_variant_t(L"pels_NazwaObiektu"), _variant_t(entry.objectName));
    rs->PutCollect(_variant_t(L"pels_TypOperacji"), _variant_t(entry.operation));
    rs->PutCollect(_variant_t(L"pels_CzasOperacji"), _variant_t(static_cast<double>(entry.time)));
    rs->PutCollect(_variant_t(L"pels_IdUzytkownika"), _variant_t(entry.userId));
    rs->PutCollect(_variant_t(L"pels_PoziomUprawnienUzytkownik"),
                   TextOrNull(entry.permissionUserName, entry.hasPermissionUser && entry.hasPermissionUserName));
    _variant_t permissionId;
    permissionId.vt = VT_NULL;
    if (entry.hasPermissionUser) permissionId = _variant_t(entry.permissionUserId);
    rs->PutCollect(_variant_t(L"pels_PoziomUprawnienIdUzytkownika"), permissionId);
    rs->PutCollect(_variant_t(L"pels_Uzytkownik"), _variant_t(entry.userName));
    rs->PutCollect(_variant_t(L"pels_Stanowisko"), _variant_t(entry.workstation));
    const std::string bytes = ToIso88592(entry.snapshot);
    _variant_t xml;
    HRESULT hr = MakeByteArrayVariant(bytes.data(), bytes.size(), &xml);
    // With the batch lock the new row exists only on the client until UpdateBatch, so returning
    // here leaves the table unchanged.
    if (FAILED(hr)) return hr;
    rs->PutCollect(_variant_t(L"pels_ObiektXml"), xml);
    rs->UpdateBatch(adAffectAll);
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}
