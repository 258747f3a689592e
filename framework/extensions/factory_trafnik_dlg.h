// The lookup-while-typing fields of definable objects: an edit that finds a contractor, goods, an
// account, an employee or a document of the host while the person types, and opens the host's lookup
// window of that record kind; the value is the chosen record's id. The search while typing runs on the
// field's select SQL without its filter; the lookup window gets the filter computed from the object's
// values.
#pragma once

#include "framework/extensions/factory_field_dlg.h"
#include "morfalon/pel_sense.h"

// The type-ahead of a lookup-while-typing field: its lookup window lists the field's select SQL with
// "{filtr}" replaced by the condition computed from the object's values.
class CPelSenseSubExtFilter : public CPelSenseSub {
 public:
  void SetField(IFactoryObjectField* field) { m_pField = field; }
  void SetObjectData(IFactoryObjectData* data) { m_pData = data; }
  IFactoryObjectData* GetObjectData() const { return m_pData; }
  long ShowDictWnd() override;
  using CPelSenseSub::ShowDictWnd;

 private:
  IFactoryObjectField* m_pField = nullptr;
  CComPtr<IFactoryObjectData> m_pData;
};

class CFactoryObjectFieldTrafnikDlgCore : public CFactoryObjectFieldBaseDlg {
 public:
  CFactoryObjectFieldTrafnikDlgCore(REFCLSID trafnik, REFCLSID lookup, CWnd* parent);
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
  CLSID m_trafnik;
  CLSID m_lookup;
  CPelSenseSubExtFilter m_sense;
};

// One instance per record kind: the host's lookup-while-typing class and lookup class of the kind.
template <const CLSID* Trafnik, const CLSID* Lookup>
class CFactoryObjectFieldTrafnikBaseDlg : public CFactoryObjectFieldTrafnikDlgCore {
 public:
  explicit CFactoryObjectFieldTrafnikBaseDlg(CWnd* parent = nullptr)
      : CFactoryObjectFieldTrafnikDlgCore(*Trafnik, *Lookup, parent) {}
};

class CFactoryObjectFieldTrafnikKhDlg
    : public CFactoryObjectFieldTrafnikBaseDlg<&CLSID_CoKhTrafnik, &CLSID_CoKhLookup> {
 public:
  using CFactoryObjectFieldTrafnikBaseDlg::CFactoryObjectFieldTrafnikBaseDlg;
};

class CFactoryObjectFieldTrafnikTwDlg
    : public CFactoryObjectFieldTrafnikBaseDlg<&CLSID_CoTwTrafnik, &CLSID_CoTwLookup> {
 public:
  using CFactoryObjectFieldTrafnikBaseDlg::CFactoryObjectFieldTrafnikBaseDlg;
};

class CFactoryObjectFieldTrafnikPkDlg
    : public CFactoryObjectFieldTrafnikBaseDlg<&CLSID_CoKontoTrafnik, &CLSID_CoKontoLookup> {
 public:
  explicit CFactoryObjectFieldTrafnikPkDlg(CWnd* parent = nullptr) : CFactoryObjectFieldTrafnikBaseDlg(parent) {
    m_context = _variant_t(4L);
  }
};

class CFactoryObjectFieldTrafnikPrDlg
    : public CFactoryObjectFieldTrafnikBaseDlg<&CLSID_CoPracTrafnik, &CLSID_CoPracLookupHVB> {
 public:
  explicit CFactoryObjectFieldTrafnikPrDlg(CWnd* parent = nullptr) : CFactoryObjectFieldTrafnikBaseDlg(parent) {
    m_context = _variant_t(3L);
  }
};

class CFactoryObjectFieldTrafnikDokDlg
    : public CFactoryObjectFieldTrafnikBaseDlg<&CLSID_CoDokumentTrafnik, &CLSID_CoDokZQALookup> {
 public:
  explicit CFactoryObjectFieldTrafnikDokDlg(CWnd* parent = nullptr) : CFactoryObjectFieldTrafnikBaseDlg(parent) {
    m_context = _variant_t(-1L);
  }
};
