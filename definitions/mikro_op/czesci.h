// Shapes of the parts that both kinds build alike: a part that is one position grid, and the additional
// information made of an attachments list and the income-tax grid.
#pragma once

#include <vector>

#include "definitions/pozycje.h"
#include "definitions/xmldef.h"
#include "platform/com/com.h"

namespace mikro_op {

constexpr int32_t kPageGrid = 26237;
constexpr int32_t kPageZalaczniki = 26243;
constexpr int32_t kGrid = 26001;

inline std::vector<XmlDef> GridRoot(const wchar_t* element, const XmlDefTabela& table) {
  return {XmlDef(1, kPageGrid, kGrid, 0, VT_NULL, ESF_SRC_AMOUNTS, element, L"", true, L"", L"", L"", &table, "")};
}

// A list reads nothing but its pair's column set; this record only fills the pair's place.
inline std::vector<XmlDefPozycja> AttachmentRecord(const wchar_t* element) {
  return {XmlDefPozycja(1, VT_NULL, L"Załącznik", element, false, pozycje::kAllColumns, true, false, true, {})};
}

// The root, one list item per attachment, and the income-tax grid. Both nodes are required; the list
// brings no message of its own, and the income tax is written also where the schema makes it optional.
inline std::vector<XmlDef> AttachmentsAndIncomeTax(const wchar_t* root, const wchar_t* item,
                                                   const XmlDefTabela& attachments, const XmlDefTabela& incomeTax) {
  return {
      XmlDef(1, 0, 0, 0, VT_NULL, ESF_SRC_TYPED, root, L"", true, L"", L"", L"", nullptr, ""),
      XmlDef(2, kPageZalaczniki, kGrid, 0, VT_NULL, ESF_SRC_ITEMS, item, L"", true, L"", L"", L"", &attachments, ""),
      XmlDef(2, kPageGrid, kGrid, 0, VT_NULL, ESF_SRC_AMOUNTS, L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego",
             L"", true, L"", L"", L"", &incomeTax, ""),
  };
}

}  // namespace mikro_op
