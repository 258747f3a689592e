/*
 * Holds the values a new element is made from, each behind a getter and setter pair that only
 * stores it or hands it over. Two members own something: the source id is a VARIANT copied in and
 * out, and the source object carries one reference. FinalRelease gives both up.
 */
#include "statement/element_param.h"

#include "platform/com/dispatch.h"
#include "platform/mfc/app.h"

CCoSprawozdanieFinElementParam::CCoSprawozdanieFinElementParam() {
  VariantInit(&idZrodla_);
  idZrodla_.vt = VT_NULL;
}

CCoSprawozdanieFinElementParam::~CCoSprawozdanieFinElementParam() { FinalRelease(); }

// Can run twice, once from ATL and once from the destructor; the null pointer and the emptied
// VARIANT leave the second run nothing to do.
void CCoSprawozdanieFinElementParam::FinalRelease() {
  if (zrodlo_) zrodlo_->Release();
  zrodlo_ = nullptr;
  VariantClear(&idZrodla_);
}

HRESULT CCoSprawozdanieFinElementParam::get_IdNaglowka(LONG* pVal) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!pVal) return E_POINTER;
  *pVal = idNaglowka_;
  return S_OK;
}

HRESULT CCoSprawozdanieFinElementParam::put_IdNaglowka(LONG newVal) {
  AFX_MANAGE_STATE(VktModuleState());
  idNaglowka_ = newVal;
  return S_OK;
}

HRESULT CCoSprawozdanieFinElementParam::get_IdWersja(LONG* pVal) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!pVal) return E_POINTER;
  *pVal = idWersja_;
  return S_OK;
}

HRESULT CCoSprawozdanieFinElementParam::put_IdWersja(LONG newVal) {
  AFX_MANAGE_STATE(VktModuleState());
  idWersja_ = newVal;
  return S_OK;
}

HRESULT CCoSprawozdanieFinElementParam::get_IdZrodla(VARIANT* pVal) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!pVal) return E_POINTER;
  VariantInit(pVal);
  return VariantCopy(pVal, &idZrodla_);
}

HRESULT CCoSprawozdanieFinElementParam::put_IdZrodla(VARIANT newVal) {
  AFX_MANAGE_STATE(VktModuleState());
  VARIANT copy;
  VariantInit(&copy);
  // Copied aside first, so a failed copy leaves the stored id as it was.
  const HRESULT hr = VariantCopy(&copy, &newVal);
  if (FAILED(hr)) return hr;
  VariantClear(&idZrodla_);
  idZrodla_ = copy;
  return S_OK;
}

HRESULT CCoSprawozdanieFinElementParam::get_Zrodlo(IDispatch** pVal) {
  AFX_MANAGE_STATE(VktModuleState());
  if (!pVal) return E_POINTER;
  *pVal = zrodlo_;
  if (zrodlo_) zrodlo_->AddRef();
  return S_OK;
}

HRESULT CCoSprawozdanieFinElementParam::put_Zrodlo(IDispatch* newVal) {
  AFX_MANAGE_STATE(VktModuleState());
  if (newVal == zrodlo_) return S_OK;
  if (newVal) newVal->AddRef();
  // The old object is released last, when zrodlo_ no longer points to it.
  IDispatch* old = zrodlo_;
  zrodlo_ = newVal;
  if (old) old->Release();
  return S_OK;
}
