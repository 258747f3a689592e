#include "framework/factory/factory_trafnik_dlg.h"

#include "framework/objects/error_info.h"
#include "morfalon/rt_instance.h"
#include "platform/mfc/ui_driver.h"

namespace {
const FactoryLookupKind kLookupKinds[] = {
    {FO_TRAFNIK_KH, &CLSID_CoKhTrafnik, &CLSID_CoKhLookup, false, 0},
    {FO_TRAFNIK_TW, &CLSID_CoTwTrafnik, &CLSID_CoTwLookup, false, 0},
    {FO_TRAFNIK_PK, &CLSID_CoKontoTrafnik, &CLSID_CoKontoLookup, true, 4},
    {FO_TRAFNIK_PR, &CLSID_CoPracTrafnik, &CLSID_CoPracLookupHVB, true, 3},
    {FO_TRAFNIK_DOK, &CLSID_CoDokumentTrafnik, &CLSID_CoDokZQALookup, true, -1},
};
}  // namespace

const FactoryLookupKind* FindFactoryLookupKind(LONG kind) {
  for (const FactoryLookupKind& k : kLookupKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

void CPelSenseSubExtFilter::InitKind(const FactoryLookupKind& kind, const std::wstring& sql) {
  CComPtr<IVktDataFactory> factory = CRtInstance::GetDataFactory();
  Init(factory, *kind.trafnik, 20, _variant_t(sql.c_str()), nullptr);
  Init(*kind.trafnik, GUID_NULL, _variant_t(), *kind.lookup, kind.Context(), GUID_NULL, GUID_NULL);
}

long CPelSenseSubExtFilter::ShowDictWnd() {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(m_pField, "IFactoryObjectFieldSelect");
  if (!select) return E_NOINTERFACE;
  try {
    const std::wstring sql = select->GetSql();
    std::wstring filter;
    if (m_pData && HasFilterPlaceholder(sql)) filter = ComputeSelectFilter(m_pField, m_pData);
    SetLookupExternalFilter(_com_util::ToUtf8(ReplaceFilterPlaceholder(sql, filter)).c_str());
  } catch (const _com_error& e) {
    // Without its filter the window would list records the field must not offer: it stays closed.
    UiMessageBox(_com_util::ToUtf8(ComErrorText(e)), "Błąd", MB_OK | MB_ICONHAND);
    return e.Error();
  }
  return CPelSenseSub::ShowDictWnd();
}

BEGIN_MESSAGE_MAP(CFactoryObjectFieldTrafnikDlgCore, CFactoryObjectFieldBaseDlg)
ON_CONTROL(PEL_SENSE_CHOSEN, FO_IDC_VALUE, &CFactoryObjectFieldTrafnikDlgCore::OnSelected)
END_MESSAGE_MAP()

CFactoryObjectFieldTrafnikDlgCore::CFactoryObjectFieldTrafnikDlgCore(const FactoryLookupKind& kind, CWnd* parent)
    : CFactoryObjectFieldBaseDlg("IDD_FACTORY_FIELD_EDIT", parent), m_context(kind.Context()), m_kind(kind) {}

CFactoryObjectFieldTrafnikDlgCore::~CFactoryObjectFieldTrafnikDlgCore() {
  m_sense.SetObjectData(nullptr);
  m_context.Clear();
}

void CFactoryObjectFieldTrafnikDlgCore::SetObject(IVktItem* object) {
  CFactoryObjectFieldBaseDlg::SetObject(object);
  m_sense.SetObjectData(QueryObjectInterface<IFactoryObjectData>(object));
}

void CFactoryObjectFieldTrafnikDlgCore::SetElement(std::shared_ptr<IFactoryObjectField> element) {
  CFactoryObjectFieldBaseDlg::SetElement(std::move(element));
  m_sense.SetField(GetElement());
}

void CFactoryObjectFieldTrafnikDlgCore::SubclassControls() {
  auto* select = FieldAs<IFactoryObjectFieldSelect>(GetElement(), "IFactoryObjectFieldSelect");
  if (!select) {
    m_bFaulty = true;
    return;
  }
  // A filter the object's values decide but the field cannot compute would leave the lookup window
  // with the raw filter text.
  if (m_sense.GetObjectData() && HasFilterPlaceholder(select->GetSql()) &&
      !FieldAs<IFieldWithDynamicSqlCalc>(GetElement(), "IFieldWithDynamicSqlCalc")) {
    m_bFaulty = true;
    return;
  }
  // Typing searches all the records the SQL gives; only the lookup window applies the filter.
  const std::wstring sql = ReplaceFilterPlaceholder(select->GetSql(), L"", L"1=1");
  m_sense.InitKind(m_kind, sql);
  m_sense.Install(GetDlgItem(FO_IDC_VALUE));
  m_sense.m_bFreeText = false;
  m_sense.m_bClearOnEmpty = true;
  m_sense.SetContextControls(QueryObjectInterface<ITrafnikCtxCtrls>(object_));
}

void CFactoryObjectFieldTrafnikDlgCore::LoadControl(CVktDataExchange&, const _variant_t& value) {
  m_sense.SetText(value);
}

void CFactoryObjectFieldTrafnikDlgCore::SaveControl(CVktDataExchange&, _variant_t& value) {
  // A text typed whole but not picked is the record it names, or no value of the field's at all: never an
  // empty field, nor the record chosen before, in its place.
  if (m_sense.TakeTypedText() == CPelSenseSub::Typed::kUnknown) {
    CString typed;
    m_sense.GetWindowText(typed);
    _com_issue_error(ReportErrorText(
        CLSID_NULL, GUID_NULL, E_INVALIDARG,
        L"\"" + _com_util::FromUtf8(typed.str()) + L"\" nie jest całym tekstem jednej pozycji; wybierz ją z listy."));
  }
  _variant_t id;
  HRESULT hr = VariantCopy(&id, &m_sense.GetID());
  if (FAILED(hr)) _com_issue_error(hr);
  if (id.vt != VT_I4 || id.lVal <= 0) {
    value.Clear();
    value.vt = VT_NULL;
    return;
  }
  value = id;
}

void CFactoryObjectFieldTrafnikDlgCore::OnSelected() {
  SetModified(TRUE);
  OnValueChanged();
}
