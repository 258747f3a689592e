/*
 * Carries a definition's field changes and object states to the fields concerned, and turns field
 * definitions and object values into SQL text. A change goes first to the other fields, then to
 * the object, and last to the grids the object names as affected. Select SQL is built by computing
 * the filter and then putting it in place of the placeholder. Missing kind interfaces are recorded
 * in one process-wide list, while failed COM calls are raised as COM errors. The object's field
 * save errors are held until its next validation, which reports them and fails.
 */
#include "framework/factory/factory_helpers.h"

#include <cstdio>
#include <typeinfo>

#include "framework/objects/owner_connection.h"
#include "morfalon/rt_instance.h"
#include "platform/ado/ado_bound.h"

namespace {

// Empty field pointers are skipped, so the getter is never called on null. The comparison is
// exact, and the first match ends the walk.
template <class Get>
FactoryFieldPtr FindField(CFactoryObjectDefinition* definition, const std::wstring& text, Get get) {
  if (!definition) return {};
  for (auto& page : definition->TabPages)
    for (auto& field : page->Fields)
      if (field && get(field.get()) == text) return field;
  return {};
}

// The list is allocated on first use and never deleted, so it can still be used while static
// objects are being destroyed.
std::vector<std::string>& Faults() {
  static auto* faults = new std::vector<std::string>;
  return *faults;
}

}  // namespace

FactoryFieldPtr FindFieldByName(CFactoryObjectDefinition* definition, const std::wstring& name) {
  return FindField(definition, name, [](IFactoryObjectField* f) { return f->GetName(); });
}

FactoryFieldPtr FindFieldByColumn(CFactoryObjectDefinition* definition, const std::wstring& column) {
  // Fields without a column return an empty name, so an empty search text would otherwise match
  // the first of them.
  if (column.empty()) return {};
  return FindField(definition, column, [](IFactoryObjectField* f) { return f->GetColumnName(); });
}

// A null definition returns before the data are looked at. Null data raise E_POINTER only after
// the other fields have been told.
void BroadcastFieldChange(CFactoryObjectDefinition* definition, IFactoryObjectData* data, const std::wstring& name) {
  if (!definition) return;
  for (auto& page : definition->TabPages)
    for (auto& field : page->Fields)
      if (field && field->GetName() != name)
        if (auto* notifier = dynamic_cast<IFieldChangeNotifier*>(field.get())) notifier->OnFieldChanged(data, name);
  // The text may stand anywhere in the name. Such a change ends here, with the fields told but
  // neither the object nor the grids.
  if (name.find(L"OBIEKT_GLOWNY") != std::wstring::npos) return;
  if (!data) _com_issue_error(E_POINTER);
  _bstr_t changed(name.c_str());
  HRESULT hr = data->BeginFieldChange();
  if (FAILED(hr)) _com_issue_error(hr);
  hr = data->FieldChanged(changed);
  if (FAILED(hr)) _com_issue_error(hr);
  // The object is asked about all the subtype grids before the first one is requeried, so no
  // requery runs between two answers.
  std::vector<FactoryFieldPtr> affected;
  for (auto& grid : definition->SubtypeGridFields) {
    VARIANT_BOOL is = VARIANT_FALSE;
    _bstr_t gridName(grid->GetName().c_str());
    hr = data->IsGridAffected(gridName, &is);
    if (FAILED(hr)) _com_issue_error(hr);
    // Only VARIANT_TRUE, which is -1, counts as affected; an answer of 1 does not.
    if (is == VARIANT_TRUE) affected.push_back(grid);
  }
  for (auto& grid : affected) {
    auto* context = dynamic_cast<IFieldDialogContext*>(grid.get());
    auto* subtype = dynamic_cast<IFactoryObjectFieldSubtypeGrid*>(grid.get());
    if (context) context->RefreshWindow();
    if (subtype) {
      // A failure is raised at once, so the affected grids after this one are not requeried.
      hr = subtype->Requery(data);
      if (FAILED(hr)) _com_issue_error(hr);
    }
    if (context) context->RefreshWindow();
  }
}

void NotifyObjectState(CFactoryObjectDefinition* definition, IFactoryObjectData* data, LONG flags) {
  if (!definition) return;
  // This walks AllFields, not the tab pages as the broadcast does. The cast of an empty pointer
  // gives null, so empty entries are passed over.
  for (auto& field : definition->AllFields)
    if (auto* notifier = dynamic_cast<IFieldChangeNotifier*>(field.get())) notifier->OnObjectState(data, flags);
}

std::string FormatGridConfigKey(const std::string& code, const std::string& gridName) {
  return "FO.Grid." + code + "." + gridName;
}

std::wstring ReplaceFilterPlaceholder(std::wstring sql, const std::wstring& condition, const wchar_t* emptyCondition) {
  static const std::wstring placeholder = L"{filtr}";
  const std::wstring with = condition.empty() ? std::wstring(emptyCondition) : condition;
  // The search resumes behind the inserted text, so a condition that itself holds the placeholder
  // is not expanded again and the loop ends. With "WHERE {filtr}" and "a = 1", the match is at 6
  // and the next search starts at 11.
  for (size_t at = sql.find(placeholder); at != std::wstring::npos; at = sql.find(placeholder, at + with.size()))
    sql.replace(at, placeholder.size(), with);
  return sql;
}

bool HasFilterPlaceholder(const std::wstring& sql) { return sql.find(L"{filtr}") != std::wstring::npos; }

bool SelectFilterIsComputed(IFactoryObjectField* field, IFactoryObjectData* data) {
  auto* select = dynamic_cast<IFactoryObjectFieldSelect*>(field);
  CFactoryObjectDefinition* definition = field ? field->GetDefinition() : nullptr;
  return select && data && definition && definition->Mode != FO_MODE_UNBOUND && HasFilterPlaceholder(select->GetSql());
}

std::wstring ComputeSelectFilter(IFactoryObjectField* field, IFactoryObjectData* data) {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect");
  auto* calc = select ? FieldAs<IFieldWithDynamicSqlCalc>(field, "IFieldWithDynamicSqlCalc") : nullptr;
  // A null field also ends here, but without a log entry, because FieldAs logs only for a field
  // that exists.
  if (!calc) _com_issue_error(E_NOINTERFACE);
  std::wstring filter = select->GetFilter();
  // The filter is passed in raw and changed in place, so what the field leaves in it is the
  // result.
  calc->CalcFilter(data, filter);
  return filter;
}

std::wstring BuildSelectSql(IFactoryObjectField* field, IFactoryObjectData* data) {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(field, "IFactoryObjectFieldSelect");
  if (!select) return std::wstring();
  const std::wstring filter = SelectFilterIsComputed(field, data) ? ComputeSelectFilter(field, data) : std::wstring();
  return ReplaceFilterPlaceholder(select->GetSql(), filter);
}

std::wstring SqlLiteral(const _variant_t& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return L"NULL";
    case VT_BSTR: {
      std::wstring out = L"'";
      // A null BSTR gives '' and not NULL. Copying stops at the first null character, and O'Neil
      // becomes 'O''Neil'.
      for (const wchar_t* p = value.bstrVal; p && *p; ++p) {
        out += *p;
        if (*p == L'\'') out += L'\'';
      }
      return out + L"'";
    }
    case VT_BOOL:
      return value.boolVal ? L"1" : L"0";
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_I8: {
      _variant_t wide;
      // Widening to 64 bits lets one conversion serve all the integer types, signed and unsigned.
      wide.ChangeType(VT_I8, &value);
      return std::to_wstring(wide.llVal);
    }
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL: {
      _variant_t real;
      real.ChangeType(VT_R8, &value);
      char text[64];
      // At most 15 significant digits are written and trailing zeros dropped, so a currency value
      // of 12.50 gives 12.5.
      std::snprintf(text, sizeof text, "%.15g", real.dblVal);
      return std::wstring(text, text + std::char_traits<char>::length(text));
    }
    case VT_DATE: {
      SYSTEMTIME st{};
      // A date outside the range the conversion accepts is refused. Fractions of a day become the
      // time: 1.5 gives '1899-12-31 12:00:00'.
      if (!VariantTimeToSystemTime(value.date, &st)) _com_issue_error(E_INVALIDARG);
      char text[40];
      std::snprintf(text, sizeof text, "'%04d-%02d-%02d %02d:%02d:%02d'", st.wYear, st.wMonth, st.wDay, st.wHour,
                    st.wMinute, st.wSecond);
      return std::wstring(text, text + std::char_traits<char>::length(text));
    }
    default:
      _com_issue_error(E_INVALIDARG);
  }
}

_RecordsetPtr FactoryItemRecordset(IUnknown* item) {
  CComPtr<IVktDataSet> data = QueryObjectInterface<IVktDataSet>(item);
  if (!data) _com_issue_error(E_POINTER);
  CComPtr<IDispatch> set;
  HRESULT hr = data->GetRecordset(0, &set);
  if (FAILED(hr)) _com_issue_error(hr);
  _RecordsetPtr rs(set.p);
  if (!rs) _com_issue_error(E_POINTER);
  return rs;
}

// The field must not be null, which FieldAs checks before calling. Repeated faults are added again
// each time.
void LogFieldFault(IFactoryObjectField* field, const char* interfaceName) {
  std::string text = "definable-object field " + _com_util::ToUtf8(field->GetName()) + " of kind " +
                     std::to_string(field->GetKind()) + " does not offer " + interfaceName;
  std::fprintf(stderr, "%s\n", text.c_str());
  Faults().push_back(std::move(text));
}

const std::vector<std::string>& FactoryFieldFaults() { return Faults(); }

FactoryDefinitionList* CComVktObjectFO::GetDefinitions() {
  if (!SupportsDefinitions()) return nullptr;
  if (!definitions_) definitions_ = std::make_unique<FactoryDefinitionList>();
  return definitions_.get();
}

void CComVktObjectFO::AddFieldSaveError(UINT templateId, INT controlId, const std::string& text) {
  fieldSaveErrors_.push_back(FieldSaveError{templateId, controlId, text});
}

// The base validation runs first, so its own errors are reported too. With no saved field errors
// its result is returned unchanged; otherwise the result is E_FAIL even if the base succeeded.
HRESULT CComVktObjectFO::ValidateObject() {
  HRESULT hr = CComVktObject::ValidateObject();
  if (fieldSaveErrors_.empty()) return hr;
  for (const auto& e : fieldSaveErrors_) AddError(e.templateId, e.controlId, e.text, E_FAIL);
  // Each error is reported by one validation only; a field that still cannot save has to add its
  // error again.
  fieldSaveErrors_.clear();
  return E_FAIL;
}

_ConnectionPtr FactoryHostConnection() {
  CComPtr<IVktDataFactory> factory = CRtInstance::GetDataFactory();
  _ConnectionPtr connection = VktOwnerConnection(factory);
  if (!connection) _com_issue_error(E_POINTER);
  return connection;
}

_RecordsetPtr OpenHostSelect(const std::wstring& sql) { return AdoReadOnlyQuery(FactoryHostConnection(), sql); }
