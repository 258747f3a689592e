// Shapes of the parts that both kinds build alike: a part that is one position grid, and the additional
// information made of an attachments list and the income-tax grid.
#pragma once

#include <vector>

#include "definitions/kontrolki.h"
#include "definitions/pozycje.h"
#include "definitions/xmldef.h"
#include "platform/com/com.h"

namespace mikro_op {

inline std::vector<XmlDef> GridRoot(const wchar_t* element, const XmlDefTabela& table) {
  return {XmlDef({.level = 1,
                  .element = element,
                  .page = ESF_PAGE_GRID,
                  .control = ESF_CTRL_GRID,
                  .source = ESF_SRC_AMOUNTS,
                  .required = true,
                  .table = &table})};
}

// A list reads nothing but its pair's column set; this record only fills the pair's place.
inline std::vector<XmlDefPozycja> AttachmentRecord(const wchar_t* element) { return {pozycje::Zalacznik(element)}; }

// The root, one list item per attachment, and the income-tax grid. Both nodes are required; the list
// brings no message of its own, and the income tax is written also where the schema makes it optional.
inline std::vector<XmlDef> AttachmentsAndIncomeTax(const wchar_t* root, const wchar_t* item,
                                                   const XmlDefTabela& attachments, const XmlDefTabela& incomeTax) {
  return {
      XmlDef({.level = 1, .element = root, .required = true}),
      XmlDef({.level = 2,
              .element = item,
              .page = ESF_PAGE_ATTACHMENTS,
              .control = ESF_CTRL_GRID,
              .source = ESF_SRC_ITEMS,
              .required = true,
              .table = &attachments}),
      XmlDef({.level = 2,
              .element = L"tns:InformacjaDodatkowaDotyczacaPodatkuDochodowego",
              .page = ESF_PAGE_GRID,
              .control = ESF_CTRL_GRID,
              .source = ESF_SRC_AMOUNTS,
              .required = true,
              .table = &incomeTax}),
  };
}

}  // namespace mikro_op
