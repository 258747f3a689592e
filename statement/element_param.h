// CCoSprawozdanieFinElementParam: what a new element is made from, handed to the element object's New
// as its context: the header id, the element type (its index in the element-type list) and, for a
// financial part computed from a host statement, that statement's id and its computed figures.
#pragma once

#include "framework/module/resource_ids.h"
#include "framework/module/rt_base.h"
#include "interfaces/module.h"
#include "platform/atl/atlcom.h"

class CCoSprawozdanieFinElementParam
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CCoSprawozdanieFinElementParam, &CLSID_CoSprawozdanieFinElementParam>,
      public ISprawozdanieFinElementParam {
 public:
  CCoSprawozdanieFinElementParam();
  ~CCoSprawozdanieFinElementParam();
  CCoSprawozdanieFinElementParam(const CCoSprawozdanieFinElementParam&) = delete;
  CCoSprawozdanieFinElementParam& operator=(const CCoSprawozdanieFinElementParam&) = delete;

  // A plain ATL object with ATL's class factory: the one class of the module that can be aggregated.
  static CComModule* _AtlObjectModule() { return VktAtlModule(); }
  DECLARE_REGISTRY_RESOURCEID(IDR_SPRAWOZDANIEFINELEMENTPARAM)
  BEGIN_COM_MAP(CCoSprawozdanieFinElementParam)
  COM_INTERFACE_ENTRY(ISprawozdanieFinElementParam)
  END_COM_MAP()

  void FinalRelease();

  [[nodiscard]] HRESULT get_IdNaglowka(LONG* pVal) override;
  [[nodiscard]] HRESULT put_IdNaglowka(LONG newVal) override;
  [[nodiscard]] HRESULT get_IdWersja(LONG* pVal) override;
  [[nodiscard]] HRESULT put_IdWersja(LONG newVal) override;
  [[nodiscard]] HRESULT get_IdZrodla(VARIANT* pVal) override;
  [[nodiscard]] HRESULT put_IdZrodla(VARIANT newVal) override;
  [[nodiscard]] HRESULT get_Zrodlo(IDispatch** pVal) override;
  [[nodiscard]] HRESULT put_Zrodlo(IDispatch* newVal) override;

 private:
  LONG idNaglowka_ = 0;
  LONG idWersja_ = -1;
  VARIANT idZrodla_;
  IDispatch* zrodlo_ = nullptr;
};
