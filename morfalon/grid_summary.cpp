// The summary row of a grid container (declared in grid_cnt.h): sums over the rows the grid shows, in a
// one-row recordset of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "morfalon/grid_cnt.h"
#include "platform/com/comdef.h"

namespace {

bool IsNumeric(DataTypeEnum type) {
  switch (type) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDecimal:
    case adNumeric:
      return true;
    default:
      return false;
  }
}

// One summed column: amounts add up exactly in currency units, other numbers as doubles.
struct Sum {
  std::string field;
  bool currency = false;
  int64_t units = 0;
  double value = 0;
  bool any = false;
};

}  // namespace

void CBaseCnt::RefreshSummary() {
  if (!m_pSummaryGrid || !m_pSummaryGrid->m_hWnd || !m_pGrid || !m_pGrid->m_hWnd) return;
  try {
    std::vector<Sum> sums;
    FieldsPtr fields = m_rs ? m_rs->GetFields() : nullptr;
    bool marked = false;
    for (const CCustColCfg& c : m_cfg.columns) marked = marked || c.summary;
    for (const CCustColCfg& c : m_cfg.columns) {
      if (!fields || c.fieldIndex < 0 || (c.flags & PCI_KEY) || (marked && !c.summary)) continue;
      const DataTypeEnum type = fields->GetItem(LONG(c.fieldIndex))->GetType();
      if (IsNumeric(type)) sums.push_back({c.field, type == adCurrency});
    }
    // The rows the grid shows: those its filter and the recordset leave, in any order.
    const ROWCOL first = m_pGrid->GetHeaderRows() + 1;
    const long count = m_pGrid->GetRecordCountFromRecordset();
    for (long i = 0; i < count; ++i) {
      for (Sum& s : sums) {
        _variant_t v = m_pGrid->GetValueFromRow(first + ROWCOL(i), _variant_t(s.field.c_str()));
        if (v.vt == VT_EMPTY || v.vt == VT_NULL) continue;
        if (s.currency) {
          if (FAILED(VariantChangeType(&v, &v, 0, VT_CY))) continue;
          s.units += v.cyVal.int64;
        } else {
          if (FAILED(VariantChangeType(&v, &v, 0, VT_R8))) continue;
          s.value += v.dblVal;
        }
        s.any = true;
      }
    }
    _RecordsetPtr row;
    HRESULT hr = row.CreateInstance(CLSID_AdoRecordset);
    if (FAILED(hr)) _com_issue_error(hr);
    for (const Sum& s : sums)
      row->GetFields()->Append(_bstr_t(s.field.c_str()), s.currency ? adCurrency : adDouble, 8, adFldIsNullable);
    if (!sums.empty()) {
      row->Open(vtMissing, vtMissing, adOpenStatic, adLockOptimistic, adOptionUnspecified);
      row->AddNew();
      for (const Sum& s : sums) {
        _variant_t v;
        if (!s.any) {
          v.vt = VT_NULL;
        } else if (s.currency) {
          v.vt = VT_CY;
          v.cyVal.int64 = s.units;
        } else {
          v = s.value;
        }
        row->PutCollect(_variant_t(s.field.c_str()), v);
      }
      row->Update();
    }
    m_summaryRs = sums.empty() ? nullptr : row;
    m_pSummaryGrid->SetRecordset(m_summaryRs);
    CMapCustGridCfg cfg;
    CMapCustGridCfg::GenerateDefaultColumnsInfo(m_summaryRs, cfg);
    m_pSummaryGrid->ApplyCfg(cfg);
  } catch (const _com_error&) {
    // A sum that cannot be made leaves the row empty rather than showing one that is wrong.
    m_summaryRs = nullptr;
    m_pSummaryGrid->SetRecordset(nullptr);
  }
}
