// Statement of changes in equity of a Jednostka inna statement, schema 1-2.
//
// The structure type ZestZmianWKapitaleJednostkaInna is the same in both versions, so the position tree is
// built by the 1-0E file's builder (definitions/inna/zestawienie.cpp); this version keeps its own copy, its
// own column set and root. The part's element is itself the grid node.
#include "definitions/inna/inna.h"
#include "definitions/kontrolki.h"
#include "definitions/pozycje.h"
#include "platform/com/com.h"

namespace {}  // namespace

const XmlDefTabela& TabelaZestZmianWKapitaleJednostkaInna12() {
  static const XmlDefTabela t{ZestZmianWKapitaleJednostkaInna12(), KolumnyKwot12()};
  return t;
}

const std::vector<XmlDef>& RootZestZmianWKapitaleJednostkaInna12() {
  static const std::vector<XmlDef> v = {
      XmlDef({.level = 1,
              .element = L"tns:ZestZmianWKapitale",
              .page = ESF_PAGE_GRID,
              .control = ESF_CTRL_GRID,
              .source = ESF_SRC_AMOUNTS,
              .required = true,
              .table = &TabelaZestZmianWKapitaleJednostkaInna12()}),
  };
  return v;
}
