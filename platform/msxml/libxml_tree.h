// Outside XML parsed into libxml2's own tree, for code that must work on that tree itself (signing
// with xmlsec): the XML layer's one safe parse, with its limits, no DTD and no external load.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/msxml/msxml.h"

struct _xmlDoc;  // libxml2's xmlDoc; its users include libxml2 themselves

namespace esf_msxml {

// A parsed document, shared by whatever holds parts of it, so that a node stays valid as long as
// one holder remains.
struct Tree {
  _xmlDoc* doc = nullptr;
  bool hasDeclaration = false;
  std::string declaredEncoding;  // as written in the XML declaration; "" when none
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree();
};

struct SafeParseOptions {
  bool preserveWhiteSpace = false;
  long maxKB = kDefaultMaxXmlKB;  // 0: no cap
};

// A byte block, or the regular file at path, parsed with DTDs refused and every external load refused.
// Null when it is not well-formed, over the cap, unreadable or without a root element; *reason then
// says why (it may be empty when the text has no root element).
std::shared_ptr<Tree> ParseBytesSafely(const unsigned char* bytes, size_t size, const SafeParseOptions& options,
                                       std::wstring* reason);
std::shared_ptr<Tree> ParseFileSafely(const char* path, const SafeParseOptions& options, std::wstring* reason);

}  // namespace esf_msxml
