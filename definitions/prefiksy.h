// Namespace-prefix maps of the statement kinds: every kind's main schema imports the same type schemas, so
// the maps differ only in the main schema (tns) and the structure schemas of the kinds whose types they
// offer.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "definitions/xmldef.h"

namespace prefiksy {

inline constexpr wchar_t kNsBase[] = L"http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";
inline constexpr wchar_t kNsEtd[] = L"http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";

inline std::wstring Ns(const wchar_t* tail) { return std::wstring(kNsBase) + tail; }

// tns (the kind's main schema), etd, dtsf and jin, then each structure schema (namespace tail, prefix).
inline XmlDefPrefiksy Kind(const wchar_t* mainSchema,
                           std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> structures) {
  XmlDefPrefiksy m{
      {Ns(mainSchema), L"tns"},
      {kNsEtd, L"etd"},
      {Ns(L"DefinicjeTypySprawozdaniaFinansowe/"), L"dtsf"},
      {Ns(L"JednostkaInnaStruktury"), L"jin"},
  };
  for (const auto& [tail, prefix] : structures) m.emplace(Ns(tail), prefix);
  return m;
}

}  // namespace prefiksy
