// CElementTypeChoiceDlg: before a part of a statement is computed, the person chooses the element type
// of the part and, optionally, the host statement definition (sf_Sprawozdanie) it is computed from.
#pragma once

#include "morfalon/vkt_dialog.h"

constexpr UINT ESF_IDD_ELEMENT_TYPE = 26235;

class CElementTypeChoiceDlg : public CVktDialog {
 public:
  CElementTypeChoiceDlg(LONG kind, LONG version, LONG part);

  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // After IDOK: the index of the chosen type in the registry of element types, and the chosen host
  // statement definition (0: none).
  LONG GetChosenType() const { return m_nType; }
  LONG GetChosenSource() const { return m_nSource; }

 protected:
  // The list of sources for a type index: "no source" first, then the host definitions of its code.
  void FillSources(LONG typeIndex);
  // The preselection of the profit and loss and the cash flow parts: from the fiscal year's variants.
  void PreselectFromFiscalYear(const std::vector<int32_t>& allowed, LONG* type, LONG* source);

  LONG m_nKind;
  LONG m_nVersion;
  LONG m_nPart;
  LONG m_nType = 0;
  LONG m_nSource = 0;
};
