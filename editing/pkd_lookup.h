// The PKD code pick list: CCoPkdLookup (coclass CoPkdLookup), a lookup over the host's dictionary
// sl_KodPKD whose picked row carries the code (Nazwa) and its description (Opis), and its dialog
// CPkdLookupDlg (template 16861) with one list grid of the dictionary.
#pragma once

#include "framework/dialogs/lookup.h"
#include "framework/dialogs/lookup_dlg.h"
#include "framework/module/resource_ids.h"
#include "framework/module/vkt_com_object.h"
#include "interfaces/module.h"

class CPkdLookupDlg : public CVktLookupDlg {
  DECLARE_DYNAMIC(CPkdLookupDlg)
 public:
  enum { IDD = 16861 };
  static constexpr int IDC_COLOR_STRIP = 6110;
  static constexpr int IDC_LIST = 16417;

  CPkdLookupDlg(CComVktLookup* lookup, CWnd* parent);
  void AddFlexConstraints() override;
  void SubclassControls() override;
};

class CCoPkdLookup : public CComVktLookup, public CComCoClass<CCoPkdLookup, &CLSID_CoPkdLookup>, public IPkdLookup {
 public:
  DECLARE_VKT_COMOBJECT(CCoPkdLookup)
  DECLARE_REGISTRY_RESOURCEID(IDR_PKDLOOKUP)
  BEGIN_COM_MAP(CCoPkdLookup)
  COM_INTERFACE_ENTRY(IPkdLookup)
  COM_INTERFACE_ENTRY_CHAIN(CComVktLookup)
  END_COM_MAP()

  void AddColumns() override;
  BOOL FillRow(_Recordset* source) override;
  void TakeSelection(_Recordset* source) override;
  INT_PTR ShowDialog(HWND parent) override;
};
