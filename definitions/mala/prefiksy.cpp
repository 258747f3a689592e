#include "definitions/prefiksy.h"

#include "definitions/mala/mala.h"

namespace {
XmlDefPrefiksy MalaPrefixes() {
  return prefiksy::Kind(L"JednostkaMalaWZlotych", {{L"JednostkaMalaStruktury", L"jma"}});
}
}  // namespace

// The 1-2 schemas declare the same namespaces as the 1-0E ones; each version keeps its own map.
const XmlDefPrefiksy& PrefiksyJednostkaMala() {
  static const XmlDefPrefiksy m = MalaPrefixes();
  return m;
}
const XmlDefPrefiksy& PrefiksyJednostkaMala12() {
  static const XmlDefPrefiksy m = MalaPrefixes();
  return m;
}
