// Namespace-prefix maps of Jednostka mikro and Jednostka organizacji pozarządowych. The 1-2 schemas of both
// kinds declare the namespaces of the 1-0E ones; each version keeps its own map all the same.
#include "definitions/prefiksy.h"

#include "definitions/mikro_op/mikro_op.h"

namespace {

// The micro kind also offers the element types of Jednostka mała, hence jma.
XmlDefPrefiksy MikroPrefixes() {
  return prefiksy::Kind(L"JednostkaMikroWZlotych",
                        {{L"JednostkaMalaStruktury", L"jma"}, {L"JednostkaMikroStruktury", L"jmi"}});
}

XmlDefPrefiksy OpPrefixes() {
  return prefiksy::Kind(L"JednostkaOrganizacjiPozarzadowejWZlotych", {{L"JednostkaOpStruktury", L"jop"}});
}

}  // namespace

const XmlDefPrefiksy& PrefiksyJednostkaMikro() {
  static const XmlDefPrefiksy m = MikroPrefixes();
  return m;
}
const XmlDefPrefiksy& PrefiksyJednostkaMikro12() {
  static const XmlDefPrefiksy m = MikroPrefixes();
  return m;
}
const XmlDefPrefiksy& PrefiksyJednostkaOp() {
  static const XmlDefPrefiksy m = OpPrefixes();
  return m;
}
const XmlDefPrefiksy& PrefiksyJednostkaOp12() {
  static const XmlDefPrefiksy m = OpPrefixes();
  return m;
}
