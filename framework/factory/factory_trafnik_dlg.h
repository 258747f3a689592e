// The lookup-while-typing fields of definable objects: an edit that finds a contractor, goods, an
// account, an employee or a document of the host while the person types, and opens the host's lookup
// window of that record kind; the value is the chosen record's id. The search while typing runs on the
// field's select SQL without its filter; the lookup window gets the filter computed from the object's
// values.
#pragma once

#include "framework/factory/factory_field_dlg.h"
#include "morfalon/pel_sense.h"

// The host classes of a lookup-while-typing kind: the class that searches while the person types, the
// lookup class whose window lists the records, and the context that window gets.
struct FactoryLookupKind {
  LONG kind;
  const CLSID* trafnik;
  const CLSID* lookup;
  bool hasContext;
  LONG context;
  _variant_t Context() const { return hasContext ? _variant_t(context) : _variant_t(); }
};
// The classes of a field kind; null for a kind that is no lookup-while-typing one.
const FactoryLookupKind* FindFactoryLookupKind(LONG kind);

// The type-ahead of a lookup-while-typing field: its lookup window lists the field's select SQL with
// "{filtr}" replaced by the condition computed from the object's values.
class CPelSenseSubExtFilter : public CPelSenseSub {
 public:
  void SetField(IFactoryObjectField* field) { m_pField = field; }
  void SetObjectData(IFactoryObjectData* data) { m_pData = data; }
  IFactoryObjectData* GetObjectData() const { return m_pData; }
  // Searches as the kind does: typing over the SQL, the lookup window of the kind's lookup class.
  void InitKind(const FactoryLookupKind& kind, const std::wstring& sql);
  long ShowDictWnd() override;
  using CPelSenseSub::ShowDictWnd;

 private:
  IFactoryObjectField* m_pField = nullptr;
  CComPtr<IFactoryObjectData> m_pData;
};

class CFactoryObjectFieldTrafnikDlgCore : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldTrafnikDlgCore(const FactoryLookupKind& kind, CWnd* parent);
  ~CFactoryObjectFieldTrafnikDlgCore() override;

  VARTYPE GetValueType() override { return VT_I4; }
  void LoadControl(CVktDataExchange& dx, const _variant_t& value) override;
  void SaveControl(CVktDataExchange& dx, _variant_t& value) override;
  void SubclassControls() override;
  void SetObject(IVktItem* object) override;
  void SetElement(std::shared_ptr<IFactoryObjectField> element) override;

  CPelSenseSubExtFilter& GetSense() { return m_sense; }
  const _variant_t& GetContextValue() const { return m_context; }

 protected:
  afx_msg void OnSelected();
  DECLARE_MESSAGE_MAP()

  _variant_t m_context;

 private:
  const FactoryLookupKind& m_kind;
  CPelSenseSubExtFilter m_sense;
};

// One instance per record kind.
template <LONG Kind>
class CFactoryObjectFieldTrafnikBaseDlg : public CFactoryObjectFieldTrafnikDlgCore {
 public:
  explicit CFactoryObjectFieldTrafnikBaseDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldTrafnikDlgCore(*FindFactoryLookupKind(Kind), parent) {}
};

class CFactoryObjectFieldTrafnikKhDlg : public CFactoryObjectFieldTrafnikBaseDlg<FO_TRAFNIK_KH> {
 public:
  using CFactoryObjectFieldTrafnikBaseDlg::CFactoryObjectFieldTrafnikBaseDlg;
};

class CFactoryObjectFieldTrafnikTwDlg : public CFactoryObjectFieldTrafnikBaseDlg<FO_TRAFNIK_TW> {
 public:
  using CFactoryObjectFieldTrafnikBaseDlg::CFactoryObjectFieldTrafnikBaseDlg;
};

class CFactoryObjectFieldTrafnikPkDlg : public CFactoryObjectFieldTrafnikBaseDlg<FO_TRAFNIK_PK> {
 public:
  using CFactoryObjectFieldTrafnikBaseDlg::CFactoryObjectFieldTrafnikBaseDlg;
};

class CFactoryObjectFieldTrafnikPrDlg : public CFactoryObjectFieldTrafnikBaseDlg<FO_TRAFNIK_PR> {
 public:
  using CFactoryObjectFieldTrafnikBaseDlg::CFactoryObjectFieldTrafnikBaseDlg;
};

class CFactoryObjectFieldTrafnikDokDlg : public CFactoryObjectFieldTrafnikBaseDlg<FO_TRAFNIK_DOK> {
 public:
  using CFactoryObjectFieldTrafnikBaseDlg::CFactoryObjectFieldTrafnikBaseDlg;
};
