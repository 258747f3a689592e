/*
 * Lets automation callers work with one row of a subtype grid: read and write its columns by field
 * name, edit it in a dialog, ask for its ids and create objects linked to it. A field name is
 * resolved through the subtype definition to a column of the row's recordset. The lookup helpers
 * throw _com_error instead of returning null, and the methods that use them catch it and return
 * its HRESULT. A write goes further than a read: it also notifies the subtype's fields and
 * requeries the grid field.
 */
#include "framework/factory/zqa_position.h"

#include "framework/factory/factory_field_dlg.h"
#include "framework/factory/factory_grid_cells.h"
#include "framework/factory/factory_helpers.h"
#include "framework/module/rt_base.h"
#include "framework/objects/error_info.h"
#include "morfalon/rt_instance.h"
#include "platform/com/comdef.h"

namespace {
// What GetValue and SetValue answer for a field the position's subtype lacks.
constexpr HRESULT kNoSuchField = HRESULT(0x80041771);

// The text is copied by length, so embedded null characters survive. An empty text still gives a
// non-null, zero-length BSTR, which is why null here means only that memory ran out. The caller
// frees the string.
[[nodiscard]] HRESULT NewBstr(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}
}  // namespace

CComPtr<ZQA::ObiektDefiniowalnyPozycja> CZQAObiektDefiniowalnyPozycjaPreview::Create(
    IUnknown* row, IFactoryObjectFieldSubtypeGrid* field) {
  CComObject<CZQAObiektDefiniowalnyPozycjaPreview>* object = nullptr;
  CComPtr<ZQA::ObiektDefiniowalnyPozycja> out;
  if (FAILED(CComObject<CZQAObiektDefiniowalnyPozycjaPreview>::CreateInstance(&object)) || !object) return out;
  object->m_pRow = row;
  object->m_pSubtypeField = field;
  object->m_bChangeMode = false;
  // CreateInstance returns the object with a reference count of zero; this assignment takes the
  // first reference, once the fields are filled.
  out = object;
  return out;
}

// Never returns null, so callers dereference the result unchecked, but they must call it inside a
// try block to keep the exception from crossing the COM boundary.
CFactoryObjectDefinition* CZQAObiektDefiniowalnyPozycja::Subtype() {
  CFactoryObjectDefinition* subtype = m_pSubtypeField ? m_pSubtypeField->GetSubtypeDefinition() : nullptr;
  if (!subtype) _com_issue_error(E_POINTER);
  return subtype;
}

// The type test is exact: a VT_I4 index is refused, and so is a string passed as VT_BSTR |
// VT_BYREF.
FactoryFieldPtr CZQAObiektDefiniowalnyPozycja::FindField(const VARIANT& name) {
  // Only a string names a field.
  if (name.vt != VT_BSTR) _com_issue_error(DISP_E_TYPEMISMATCH);
  const std::wstring text = name.bstrVal ? std::wstring(name.bstrVal, SysStringLen(name.bstrVal)) : std::wstring();
  FactoryFieldPtr field = FindFieldByName(Subtype(), text);
  if (!field) _com_issue_error(kNoSuchField);
  return field;
}

_RecordsetPtr CZQAObiektDefiniowalnyPozycja::GetRowRecordset() { return FactoryItemRecordset(m_pRow); }

HRESULT CZQAObiektDefiniowalnyPozycja::get_Application(IDispatch** out) {
  // Switches the MFC module state until the method returns, so MFC code called below does not run
  // under the caller's state.
  AFX_MANAGE_STATE(VktModuleState());
  return ZqaApplication(*this, out);
}

HRESULT CZQAObiektDefiniowalnyPozycja::get_Parent(IDispatch** out) {
  AFX_MANAGE_STATE(VktModuleState());
  return ZqaParent(m_pHost, out);
}

HRESULT CZQAObiektDefiniowalnyPozycja::get_SubtypeId(LONG* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  try {
    *out = Subtype()->SubtypeId;
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::get_SubtypeCode(BSTR* out) {
  AFX_MANAGE_STATE(VktModuleState());
  try {
    // The subtype is looked up before NewBstr tests out, so a missing subtype is reported even
    // when out is null.
    return NewBstr(Subtype()->Code, out);
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::get_SubtypeTitle(BSTR* out) {
  AFX_MANAGE_STATE(VktModuleState());
  try {
    return NewBstr(Subtype()->Title, out);
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::GetValue(VARIANT name, VARIANT* value) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!value) return E_POINTER;
  try {
    FactoryFieldPtr field = FindField(name);
    _variant_t read = RowRecordset()->GetCollect(_variant_t(field->GetColumnName().c_str()));
    // VariantCopy clears its destination first, and an out parameter may arrive uninitialised, so
    // it must be made empty before the copy. If the lookup or the read throws, the caller's
    // variant stays untouched.
    VariantInit(value);
    return VariantCopy(value, &read);
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::SetValue(VARIANT name, VARIANT value) {
  AFX_MANAGE_STATE(VktModuleState());
  try {
    FactoryFieldPtr field = FindField(name);
    // The value is read as the position's window reads a typed one: the column's type, its limits, its reasons.
    FieldPtr column = RowRecordset()->GetFields()->GetItem(_variant_t(field->GetColumnName().c_str()));
    _variant_t stored;
    std::wstring why;
    // A refused value leaves the column as it was. The error text starts with the field's label,
    // or with its name when the label is empty.
    if (!TypedColumnValue(column, value, &stored, &why)) {
      const std::wstring label = LabelInText(field->GetLabel());
      return ReportErrorText(CLSID_NULL, __uuidof(ZQA::ObiektDefiniowalnyPozycja), DISP_E_TYPEMISMATCH,
                             (label.empty() ? field->GetName() : label) + L": " + why);
    }
    // The row gets the value before the broadcast and the requery, so whatever they set off finds
    // the new one there.
    column->PutValue(stored);
    CComPtr<IFactoryObjectData> data = QueryObjectInterface<IFactoryObjectData>(m_pRow);
    if (!data) return E_POINTER;
    CComPtr<IUnknown> ownerUnknown;
    HRESULT hr = data->GetOwner(&ownerUnknown);
    if (FAILED(hr)) return hr;
    CComPtr<IFactoryObjectData> owner = QueryObjectInterface<IFactoryObjectData>(ownerUnknown);
    if (!owner) return E_FAIL;
    // In change mode the owner's mode is switched off around the broadcast and the requery, then
    // on again before AfterPositionChange. Objects made by the preview's Create have the flag
    // false and skip both steps.
    if (m_bChangeMode) {
      hr = owner->SetChangeMode(FALSE);
      if (FAILED(hr)) return hr;
    }
    CFactoryObjectDefinition* subtype = Subtype();
    BroadcastFieldChange(subtype, data, field->GetName());
    hr = m_pSubtypeField->Requery(owner);
    if (FAILED(hr)) return hr;
    if (m_bChangeMode) {
      hr = owner->SetChangeMode(TRUE);
      if (FAILED(hr)) return hr;
      m_pSubtypeField->AfterPositionChange();
    }
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::get_RowProperty(LONG property, VARIANT* value) {
  AFX_MANAGE_STATE(VktModuleState());
  // S_FALSE is a success code: a caller testing only SUCCEEDED must not take value as filled.
  if (!m_pRow) return S_FALSE;
  try {
    CComPtr<ITrafnikCtxCtrls> ctx = QueryObjectInterface<ITrafnikCtxCtrls>(m_pRow);
    if (!ctx) return E_POINTER;
    return ctx->get_RowProperty(property, value);
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::put_RowProperty(LONG property, VARIANT value) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!m_pRow) return S_FALSE;
  try {
    CComPtr<ITrafnikCtxCtrls> ctx = QueryObjectInterface<ITrafnikCtxCtrls>(m_pRow);
    if (!ctx) return E_POINTER;
    return ctx->put_RowProperty(property, value);
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::Edit() {
  AFX_MANAGE_STATE(VktModuleState());
  if (!m_pRow) return S_FALSE;
  try {
    OnBeforeEdit();
    CComPtr<IVktItemView> view = QueryObjectInterface<IVktItemView>(m_pRow);
    if (!view) return E_POINTER;
    HRESULT hr = view->EditInDialog(nullptr, CRtInstance::GetInstance());
    if (FAILED(hr)) return hr;
    // Reached on any success code from the dialog, S_FALSE included, and the caller then gets
    // S_OK.
    OnAfterEdit();
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

HRESULT CZQAObiektDefiniowalnyPozycja::get_RowId(LONG* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  try {
    // The subtype names the key column directly, without a field lookup. A key that is not VT_I4,
    // such as VT_NULL, gives 0 with S_OK.
    _variant_t id = RowRecordset()->GetCollect(_variant_t(Subtype()->KeyColumn.c_str()));
    *out = id.vt == VT_I4 ? id.lVal : 0;
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// Goes up two steps: from this position to its host, then to the host's own host, whose id is
// returned. A missing parent or an id that is not VT_I4 gives 0 with S_OK; a missing host is an
// error.
HRESULT CZQAObiektDefiniowalnyPozycja::get_ParentId(LONG* out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = 0;
  CComPtr<ZQE::IObject> host = HostObject();
  if (!host) return E_POINTER;
  CComPtr<ZQE::IObject> parent;
  if (SUCCEEDED(host->GetHostInterface(&parent)) && parent) {
    _variant_t id;
    if (SUCCEEDED(parent->GetId(&id)) && id.vt == VT_I4) *out = id.lVal;
  }
  return S_OK;
}

HRESULT CZQAObiektDefiniowalnyPozycja::CreateChildObject(LONG kind, IUnknown** out) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    CComPtr<IFactoryObjectData> data = QueryObjectInterface<IFactoryObjectData>(m_pRow);
    if (!data) return E_FAIL;
    CComPtr<IUnknown> child;
    HRESULT hr = data->CreateLinkedObject(kind, static_cast<ZQE::IObject*>(this), &child);
    if (FAILED(hr)) return hr;
    if (!child) return E_POINTER;
    // QueryInterface takes the caller's reference, as child releases its own on return. The
    // pointer handed out is the IID_FactoryLinkedObject interface, though out is typed IUnknown.
    return child->QueryInterface(IID_FactoryLinkedObject, reinterpret_cast<void**>(out));
  } catch (const _com_error& e) {
    return e.Error();
  }
}

// S_OK tells a client that error details, such as the text SetValue reports, can be fetched for
// that interface.
HRESULT CZQAObiektDefiniowalnyPozycja::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == __uuidof(ZQA::ObiektDefiniowalnyPozycja) || riid == __uuidof(ZQE::IObject) ? S_OK : S_FALSE;
}
