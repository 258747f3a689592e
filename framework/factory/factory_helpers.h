// Walking a definable object's definition: finding fields, spreading a change to the other fields,
// the object and the subtype grids it affects, and the select SQL of a field with its filter.
#pragma once

#include <string>
#include <vector>

#include "framework/factory/factory_object.h"
#include "framework/objects/error_info.h"

// The first field of the definition's tab pages (in page and field order) with that name or column;
// empty when none. Case-sensitive; fields without a column never match a column.
FactoryFieldPtr FindFieldByName(CFactoryObjectDefinition* definition, const std::wstring& name);
FactoryFieldPtr FindFieldByColumn(CFactoryObjectDefinition* definition, const std::wstring& column);

// Tells every other field of the tab pages; unless the name holds "OBIEKT_GLOWNY", tells the object
// (data required) and requeries the subtype grids the object says are affected. COM errors raised.
void BroadcastFieldChange(CFactoryObjectDefinition* definition, IFactoryObjectData* data, const std::wstring& name);
void NotifyObjectState(CFactoryObjectDefinition* definition, IFactoryObjectData* data, LONG flags);
std::string FormatGridConfigKey(const std::string& code, const std::string& gridName);

// The select field's SQL with every "{filtr}" replaced by the computed filter, or "1 = 1" when it is
// empty, the definition is unbound or there are no object data. A filter that is to be computed by a
// field that cannot compute it raises E_NOINTERFACE (see ComputeSelectFilter).
std::wstring BuildSelectSql(IFactoryObjectField* field, IFactoryObjectData* data);
// Whether BuildSelectSql computes the field's filter: its SQL holds "{filtr}", the definition is bound
// and there are object data.
bool SelectFilterIsComputed(IFactoryObjectField* field, IFactoryObjectData* data);
bool HasFilterPlaceholder(const std::wstring& sql);
// The select field's filter computed for the object data. The raw filter, with its column marks, must
// never reach SQL: a field without IFieldWithDynamicSqlCalc (or without its select interface) is logged
// and raises E_NOINTERFACE.
std::wstring ComputeSelectFilter(IFactoryObjectField* field, IFactoryObjectData* data);
// Every "{filtr}" of the SQL replaced by the condition, or by emptyCondition when it is empty.
std::wstring ReplaceFilterPlaceholder(std::wstring sql, const std::wstring& condition,
                                      const wchar_t* emptyCondition = L"1 = 1");

// Literals for filter conditions computed from an object's values: text quoted with ' doubled, numbers
// and dates written out explicitly; Null and Empty give NULL. A value of another type raises E_INVALIDARG.
std::wstring SqlLiteral(const _variant_t& value);

// The object's interface, or null when it does not offer it; another failure of the query is raised.
template <class T>
CComPtr<T> QueryObjectInterface(IUnknown* object) {
  CComPtr<T> out;
  if (!object) return out;
  HRESULT hr = object->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&out));
  if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  return out;
}

// The current record's recordset of a business object or position item: its data set 0. A missing
// object or data set, or one without a recordset, raises E_POINTER; a failing GetRecordset its HRESULT.
_RecordsetPtr FactoryItemRecordset(IUnknown* item);

// The host's database connection (through the host's data factory), and a definition's SQL run on it as
// AdoReadOnlyQuery runs it: one read-only SELECT or nothing. Failures are raised as COM errors.
_ConnectionPtr FactoryHostConnection();
_RecordsetPtr OpenHostSelect(const std::wstring& sql);

// The kind interface of a field, or null (the fault is logged) when the field does not offer it.
template <class T>
T* FieldAs(IFactoryObjectField* field, const char* interfaceName);
void LogFieldFault(IFactoryObjectField* field, const char* interfaceName);
// What was logged about faulty field definitions (newest last).
const std::vector<std::string>& FactoryFieldFaults();

template <class T>
T* FieldAs(IFactoryObjectField* field, const char* interfaceName) {
  T* kind = dynamic_cast<T*>(field);
  if (!kind && field) LogFieldFault(field, interfaceName);
  return kind;
}
