/*
 * Supplies fallback definitions of the prefix-map and root accessors, so the program links whether
 * or not a kind has its own. The prefix maps have real content, while the roots are empty vectors.
 * An ordinary definition of the same function, such as RootBilansJednostkaOp in pozycje_op.cpp,
 * replaces the fallback at link time without a change at the call sites. An empty root is
 * therefore a valid result here, and code that reads one must check for it before taking the first
 * record.
 */
#include "definitions/roots_pending.h"

#include <string>

// A GCC and Clang attribute: the linker prefers an ordinary definition and reports no duplicate.
// The signatures must match exactly, or the two become separate functions and the fallback stays
// in use.
#define ESF_WEAK __attribute__((weak))

namespace {
const wchar_t kNsBase[] = L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";
const wchar_t kNsEtd[] = L"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";

// Plain joining: the base already ends in a slash, so the tail must not start with one. XML
// compares namespaces character by character, so the closing slash in the dtsf tail counts too.
std::wstring Ns(const wchar_t* tail) { return std::wstring(kNsBase) + tail; }

// The entries every kind shares; "tns" is the kind's own main schema.
XmlDefPrefiksy CommonPrefixes(const wchar_t* mainSchema) {
  return XmlDefPrefiksy{
      {Ns(mainSchema), L"tns"},
      {kNsEtd, L"etd"},
      {Ns(L"DefinicjeTypySprawozdaniaFinansowe/"), L"dtsf"},
      {Ns(L"JednostkaInnaStruktury"), L"jin"},
  };
}

XmlDefPrefiksy MalaPrefixes() {
  XmlDefPrefiksy m = CommonPrefixes(L"JednostkaMalaWZlotych");
  m.emplace(Ns(L"JednostkaMalaStruktury"), L"jma");
  return m;
}

// Yields the four common entries plus jma and jmi, the same six that prefiksy.cpp builds, so
// either definition gives the same map.
XmlDefPrefiksy MikroPrefixes() {
  XmlDefPrefiksy m = CommonPrefixes(L"JednostkaMikroWZlotych");
  m.emplace(Ns(L"JednostkaMalaStruktury"), L"jma");
  m.emplace(Ns(L"JednostkaMikroStruktury"), L"jmi");
  return m;
}

XmlDefPrefiksy OpPrefixes() {
  XmlDefPrefiksy m = CommonPrefixes(L"JednostkaOrganizacjiPozarzadowejWZlotych");
  m.emplace(Ns(L"JednostkaOpStruktury"), L"jop");
  return m;
}

}  // namespace

// Each accessor keeps its own empty vector, so every element type keeps a distinct root address.
#define ESF_PENDING_ROOT(name)                 \
  ESF_WEAK const std::vector<XmlDef>& name() { \
    static const std::vector<XmlDef> root;     \
    return root;                               \
  }

// The 1-2 schemas of every kind declare the same namespaces as the 1-0E ones; each version keeps its own map.
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaMala() {
  static const XmlDefPrefiksy m = MalaPrefixes();
  return m;
}
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaMala12() {
  static const XmlDefPrefiksy m = MalaPrefixes();
  return m;
}
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaMikro() {
  static const XmlDefPrefiksy m = MikroPrefixes();
  return m;
}
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaMikro12() {
  static const XmlDefPrefiksy m = MikroPrefixes();
  return m;
}
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaOp() {
  static const XmlDefPrefiksy m = OpPrefixes();
  return m;
}
ESF_WEAK const XmlDefPrefiksy& PrefiksyJednostkaOp12() {
  static const XmlDefPrefiksy m = OpPrefixes();
  return m;
}

// Placeholders until the kinds' own tables are written.
ESF_PENDING_ROOT(InformacjeOgolneJednostkaMikro)
ESF_PENDING_ROOT(InformacjeOgolneJednostkaMikro12)
ESF_PENDING_ROOT(RootBilansJednostkaMikro)
ESF_PENDING_ROOT(RootBilansJednostkaMikro12)
ESF_PENDING_ROOT(RootRZiSJednostkaMikro)
ESF_PENDING_ROOT(RootRZiSJednostkaMikro12)
ESF_PENDING_ROOT(InformacjeUzupelniajaceDoBilansuJednostkaMikro)
ESF_PENDING_ROOT(InformacjeUzupelniajaceDoBilansuJednostkaMikro12)
ESF_PENDING_ROOT(WprowadzenieJednostkaOp)
ESF_PENDING_ROOT(WprowadzenieJednostkaOp12)
ESF_PENDING_ROOT(RootBilansJednostkaOp)
ESF_PENDING_ROOT(RootBilansJednostkaOp12)
ESF_PENDING_ROOT(RootRZiSJednostkaOp)
ESF_PENDING_ROOT(RootRZiSJednostkaOp12)
ESF_PENDING_ROOT(InformacjaDodatkowaJednostkaOp)
ESF_PENDING_ROOT(InformacjaDodatkowaJednostkaOp12)
ESF_PENDING_ROOT(DodatkoweInformacjeOpJednostkaInna)
ESF_PENDING_ROOT(DodatkoweInformacjeOpJednostkaInna12)
ESF_PENDING_ROOT(WprowadzenieOpJednostkaInna)
ESF_PENDING_ROOT(WprowadzenieOpJednostkaInna12)
