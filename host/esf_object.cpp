#include "host/esf_object.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>

#include "host/data/dictionary_service.h"
#include "host/data/host_database.h"
#include "host/data/record_lookups.h"
#include "host/data/sql_util.h"
#include "host/esf_cli.h"
#include "host/host_instance.h"
#include "host/ui/cli_ui_driver.h"
#include "interfaces/module.h"
#include "morfalon/rt_instance.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado_stored.h"
#include "platform/atl/atlbase.h"
#include "platform/base/parse_number.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"
#include "platform/mfc/oledate.h"
#include "platform/mfc/ui_driver.h"

namespace {

const char kUsage[] =
    "  [--db FILE] object new CODE | object edit ID [--answer ..] [--dialog ..]\n"
    "                                      make a definable object of the definition CODE, or change object\n"
    "                                      ID, in its window (--dialog 31021:.., a field's control by the\n"
    "                                      path of its field window: 1003/1387); OK stores it\n"
    "  [--db FILE] object show ID          the fields of definable object ID with their values, the rows of\n"
    "                                      its editable list grids and its positions\n";

// The definable object's windows: the object's and a position's.
constexpr unsigned kObjectWindow = 31021, kPositionWindow = 31020;

std::string Failure(HRESULT hr) {
  std::string text = ErrorDescription();
  if (text.empty() && hr == REGDB_E_CLASSNOTREG) text = EsfNotRegistered();
  return text.empty() ? EsfCodeText(hr) : text;
}

bool SameName(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

[[nodiscard]] bool ParseId(const std::string& text, LONG* id) {
  return ParseWholeNumber<LONG>(text, 1, std::numeric_limits<LONG>::max(), id);
}

// The definable object, made by the module that the registry names for the module's classes: the class
// is the module's own and is not registered by itself.
[[nodiscard]] HRESULT CreateDefinableObject(CComPtr<IVktItem>& item) {
  HKEY key = nullptr;
  if (RegOpenInprocServerKey(CLSID_CoSprawozdanieFinHeader, &key) != ERROR_SUCCESS) return REGDB_E_CLASSNOTREG;
  std::wstring path;
  const LONG rc = RegQueryString(key, nullptr, &path);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || path.empty()) return REGDB_E_CLASSNOTREG;
  void* module = nullptr;
  std::string error;
  HRESULT hr = CoLoadServerModule(_com_util::ToUtf8(path).c_str(), &module, &error);
  if (FAILED(hr)) return ComSetErrorInfo(hr, _com_util::FromUtf8(error).c_str());
  typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObjectFn>(CoGetServerProc(module, "DllGetClassObject"));
  if (!get) return CO_E_ERRORINDLL;
  CComPtr<IClassFactory> factory;
  hr = get(CLSID_CoObiektDefiniowalny, IID_IClassFactory, reinterpret_cast<void**>(&factory.p));
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID_IVktItem, reinterpret_cast<void**>(&item.p));
}

// A stored value as text: dates as YYYY-MM-DD (with the time when it has one), flags as yes or no.
std::string ValueText(const _variant_t& value) {
  if (VariantIsNull(value)) return "";
  if (value.vt == VT_BOOL) return value.boolVal ? "yes" : "no";
  if (value.vt == VT_DATE) {
    const COleDateTime day(value.date);
    return day.Format(value.date == double(long(value.date)) ? "%Y-%m-%d" : "%Y-%m-%d %H:%M:%S").str();
  }
  _variant_t text;
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || !text.bstrVal) return "?";
  return _com_util::ToUtf8(text.bstrVal, SysStringLen(text.bstrVal));
}

// The rows of a query, one a line: "NUMBER: column=value; ..." of the columns from the second on that
// hold a value (the first is the row's number).
void WriteRows(std::ostream& out, const std::string& head, _Recordset* rows) {
  if (rows->GetState() != adStateOpen || (rows->GetBOF() && rows->GetadoEOF())) return;
  FieldsPtr fields = rows->GetFields();
  for (rows->MoveFirst(); !rows->GetadoEOF(); rows->MoveNext()) {
    std::string line;
    for (LONG f = 1; f < fields->GetCount(); ++f) {
      const _variant_t value = fields->GetItem(_variant_t(f))->GetValue();
      if (VariantIsNull(value)) continue;
      line += (line.empty() ? "" : "; ") +
              _com_util::ToUtf8(static_cast<const wchar_t*>(fields->GetItem(f)->GetName())) + "=" + ValueText(value);
    }
    out << head << "\t" << ValueText(fields->GetItem(0L)->GetValue()) << ": " << line << "\n";
  }
}

// What object id holds, field by field in the order of the definition's pages (fields on no page last);
// false when there is no such object.
[[nodiscard]] bool WriteObject(_Connection* cn, LONG id, std::ostream& out) {
  using esf::host::QueryRecords;
  _RecordsetPtr object = QueryRecords(cn, L"SELECT * FROM fo_Obiekt WHERE foo_Id = ?", {_variant_t(id)});
  if (object->GetadoEOF()) return false;
  const LONG definition = esf::host::VariantToLong(object->GetCollect(_variant_t(L"foo_IdDefinicji")));
  _RecordsetPtr head =
      QueryRecords(cn, L"SELECT fod_Kod, fod_Tytul FROM fo_Definicja WHERE fod_Id = ?", {_variant_t(definition)});
  out << "object " << id;
  if (!head->GetadoEOF())
    out << " \"" << ValueText(head->GetCollect(_variant_t(1L))) << "\" (" << ValueText(head->GetCollect(_variant_t(0L)))
        << ")";
  out << "\n";
  _RecordsetPtr fields =
      QueryRecords(cn,
                   L"SELECT fop_Id, fop_Nazwa, fop_Rodzaj, fop_Kolumna, fop_IdPodtypu FROM fo_Pole LEFT JOIN "
                   L"fo_Zakladka ON foz_Id = "
                   L"fop_IdZakladki WHERE fop_IdDefinicji = ? ORDER BY foz_Id IS NULL, foz_Lp, foz_Id, fop_Lp, fop_Id",
                   {_variant_t(definition)});
  for (; !fields->GetadoEOF(); fields->MoveNext()) {
    const std::string name = ValueText(fields->GetCollect(_variant_t(1L)));
    const LONG kind = esf::host::VariantToLong(fields->GetCollect(_variant_t(2L)));
    const std::string head = name + "\t" + std::to_string(kind);
    const _variant_t column = fields->GetCollect(_variant_t(3L));
    if (kind == 15) {
      _RecordsetPtr rows = QueryRecords(cn,
                                        L"SELECT fow_Lp, fow_Tekst, fow_Kwota, fow_Data, fow_Znacznik FROM fo_Wiersz "
                                        L"WHERE fow_IdObiektu = ? AND fow_IdPola = ? ORDER BY fow_Lp, fow_Id",
                                        {_variant_t(id), fields->GetCollect(_variant_t(0L))});
      WriteRows(out, head, rows);
    } else if (kind == 16 || kind == 17) {
      _RecordsetPtr rows =
          QueryRecords(cn,
                       L"SELECT fopz_Lp, fopz_Tekst, fopz_Kwota, fopz_Data, fopz_Wybor, fopz_Znacznik FROM fo_Pozycja "
                       L"WHERE fopz_IdObiektu = ? AND fopz_IdPodtypu = ? ORDER BY fopz_Lp, fopz_Id",
                       {_variant_t(id), fields->GetCollect(_variant_t(4L))});
      WriteRows(out, head, rows);
    } else if (column.vt == VT_BSTR && SysStringLen(column.bstrVal) > 0) {
      // The column is the definition's text: it reaches the row only as a name the row has.
      FieldsPtr row = object->GetFields();
      for (LONG f = 0; f < row->GetCount(); ++f)
        if (SameName(static_cast<const wchar_t*>(row->GetItem(f)->GetName()), column.bstrVal))
          out << head << "\t" << ValueText(row->GetItem(f)->GetValue()) << "\n";
    }
  }
  return true;
}

// Records the rows this process commits while it lives.
struct StoredRowsScope {
  StoredRowsScope() { ado::RecordStoredRows(true); }
  ~StoredRowsScope() { ado::RecordStoredRows(false); }
  StoredRowsScope(const StoredRowsScope&) = delete;
  StoredRowsScope& operator=(const StoredRowsScope&) = delete;
};

}  // namespace

const char* EsfObjectUsage() { return kUsage; }

int EsfObjectMain(std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string registry, database;
  bool registryGiven = false, databaseGiven = false;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i)
    if (!EsfGlobalOption(args, &i, &registry, &registryGiven, &database, &databaseGiven)) return -1;
  if (i >= args.size() || args[i] != "object") return -1;
  std::vector<std::string> rest(args.begin() + long(i) + 1, args.end());
  if (EsfHelpAsked(args[i], rest, out)) return 0;
  CCommandLineUiDriver driver(out);
  // The object's windows and the host's own that its fields open (a lookup's list, a dictionary's entry).
  driver.SetWindows({kPositionWindow, kObjectWindow, esf::host::HOST_LOOKUP_DIALOG, esf::host::HOST_DICTIONARY_DIALOG});
  std::string error;
  if (!driver.ParseOptions(rest, &error)) {
    if (!driver.nameRefused) return EsfUsageError(err, error);
    err << "esf: " << error << "\n";  // a name refused, not a line written wrong
    return 1;
  }
  if (rest.empty() || (rest[0] != "new" && rest[0] != "edit" && rest[0] != "show"))
    return EsfUsageError(err, "object needs new CODE, edit ID or show ID");
  const std::string verb = rest[0];
  if (rest.size() < 2 || rest[1].empty())
    return EsfUsageError(err, verb == "new" ? "object new needs the CODE of a definition"
                                            : "object " + verb + " needs the ID of an object (a number from 1)");
  LONG id = 0;
  if (verb != "new" && !ParseId(rest[1], &id))
    return EsfUsageError(err, "object " + verb + " needs the ID of an object (a number from 1), not '" + rest[1] + "'");
  if (rest.size() > 2) return EsfUsageError(err, "unexpected argument '" + rest[2] + "' for object " + verb);

  std::unique_ptr<esf::host::HostDatabase> db;
  if (!EsfOpenDatabase(databaseGiven, database, &db, err)) return 1;
  if (verb == "show") {
    if (!WriteObject(db->Plain(), id, out)) {
      err << "esf: there is no object " << id << "\n";
      return 1;
    }
    return 0;
  }
  // The module reads a missing object as a failed read: the object is named as not there.
  if (verb == "edit") {
    bool missing = false;
    try {
      missing = esf::host::QueryRecords(db->Plain(), L"SELECT foo_Id FROM fo_Obiekt WHERE foo_Id = ?", {_variant_t(id)})
                    ->GetadoEOF();
    } catch (const _com_error&) {
      // Unread here, the module's own read says why.
    }
    if (missing) {
      err << "esf: there is no object " << id << "\n";
      return 1;
    }
  }

  registry = EsfChooseRegistry(registryGiven, registry, err);
  if (registry.empty()) return 1;
  if (!RegistryUseFile(registry, &error)) {
    err << "esf: " << error << "\n";
    return 1;
  }
  std::unique_ptr<esf::host::HostInstance> host;
  SetErrorInfo(0, nullptr);
  HRESULT hr = esf::host::HostInstance::Create(db.get(), &host);
  if (FAILED(hr)) {
    err << "esf: the host cannot start: " << Failure(hr) << "\n";
    return 1;
  }
  CUiDriverScope scope(&driver);
  // Pages of definitions are what a host of that kind gives its object windows; for this command the
  // stand-in is one.
  struct ErpScope {
    ErpScope() { CRtInstance::SetERP(true); }
    ~ErpScope() { CRtInstance::SetERP(false); }
  } erp;
  CComPtr<IVktItem> item;
  SetErrorInfo(0, nullptr);
  hr = CreateDefinableObject(item);
  if (FAILED(hr)) {
    err << "esf: the definable object cannot be made: " << Failure(hr) << "\n";
    return 1;
  }
  SetErrorInfo(0, nullptr);
  if (verb == "new") {
    const _variant_t code(_com_util::FromUtf8(rest[1]).c_str());
    hr = item->New(host->Factory(), code);
    if (FAILED(hr)) {
      err << "esf: no object of the definition '" << rest[1] << "' can be made: " << Failure(hr) << "\n";
      return 1;
    }
  } else {
    hr = item->Load(host->Factory(), _variant_t(id));
    if (FAILED(hr)) {
      err << "esf: object " << id << " cannot be read: " << Failure(hr) << "\n";
      return 1;
    }
  }
  CComQIPtr<IVktItemView> view(item);
  if (!view) {
    err << "esf: the definable object has no window\n";
    return 1;
  }
  SetErrorInfo(0, nullptr);
  std::vector<ado::StoredRow> written;
  {
    const StoredRowsScope recording;
    hr = view->EditInDialog(nullptr, host->GetUnknown());
    written = ado::StoredRows();
  }
  if (FAILED(hr)) err << "esf: " << Failure(hr) << "\n";
  if (verb == "new") {
    _variant_t stored;
    CComQIPtr<IVktData> data(item);
    if (hr == S_OK && data && SUCCEEDED(data->GetId(&stored)) && !VariantIsNull(stored)) {
      driver.Report(err, "object new", true);
      out << "object new: stored as object " << esf::host::VariantToLong(stored) << "\n";
      return 0;
    }
    driver.Report(err, "object new", false);
    out << "object new: nothing stored\n";
    return 1;
  }
  // The module's own answer: its window closed with OK (S_OK) once the save was committed, and the rows that
  // save wrote. What the object holds now says nothing of it: another's save may have changed it meanwhile.
  const bool changed = hr == S_OK && std::any_of(written.begin(), written.end(), [](const ado::StoredRow& row) {
                         return row.table == "fo_Obiekt" || row.table == "fo_Pozycja" || row.table == "fo_Wiersz";
                       });
  std::ostringstream said;
  driver.Report(said, "object edit", changed);
  err << said.str();
  // An exit 1 says why: a window confirmed as it was stored is no change, as with the statement's window.
  if (!changed && SUCCEEDED(hr) && said.str().empty())
    err << "esf: object edit: nothing changed: "
        << (hr == S_OK ? "its window was confirmed with every value as it was stored"
                       : "its window was closed without a save")
        << "\n";
  out << "object edit: " << (changed ? "done" : "nothing changed") << "\n";
  return changed ? 0 : 1;
}
