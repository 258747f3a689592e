// Namespace-prefix maps of Jednostka mikro and Jednostka organizacji pozarządowych. The 1-2 schemas of both
// kinds declare the namespaces of the 1-0E ones; each version keeps its own map all the same.
#include "definitions/mikro_op/mikro_op.h"

#include <string>

namespace {

const wchar_t kNsBase[] = L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";
const wchar_t kNsEtd[] = L"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";

std::wstring Ns(const wchar_t* tail) { return std::wstring(kNsBase) + tail; }

// tns is the kind's main schema; the borrowed tables of Jednostka inna need jin.
XmlDefPrefiksy KindPrefixes(const wchar_t* mainSchema) {
  return XmlDefPrefiksy{
      {Ns(mainSchema), L"tns"},
      {kNsEtd, L"etd"},
      {Ns(L"DefinicjeTypySprawozdaniaFinansowe/"), L"dtsf"},
      {Ns(L"JednostkaInnaStruktury"), L"jin"},
  };
}

// The micro kind also offers the element types of Jednostka mała, hence jma.
XmlDefPrefiksy MikroPrefixes() {
  XmlDefPrefiksy m = KindPrefixes(L"JednostkaMikroWZlotych");
  m.emplace(Ns(L"JednostkaMalaStruktury"), L"jma");
  m.emplace(Ns(L"JednostkaMikroStruktury"), L"jmi");
  return m;
}

XmlDefPrefiksy OpPrefixes() {
  XmlDefPrefiksy m = KindPrefixes(L"JednostkaOrganizacjiPozarzadowejWZlotych");
  m.emplace(Ns(L"JednostkaOpStruktury"), L"jop");
  return m;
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
