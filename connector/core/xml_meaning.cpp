#include "connector/core/xml_meaning.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/fault_point.h"

namespace esf::connector {
namespace {

// Two documents of megabytes are compared node by node: the names, attributes and texts are read where
// the trees hold them, and text is put together only where a piece of it was split.

constexpr char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";

const xmlChar* Href(xmlNsPtr ns) { return ns && ns->href ? ns->href : BAD_CAST ""; }

bool IsText(xmlNodePtr c) {
  return c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE || c->type == XML_ENTITY_REF_NODE;
}

bool IsChildElement(xmlNodePtr c, const MeaningOptions& options) {
  return c->type == XML_ELEMENT_NODE && !(options.leaveOut && options.leaveOut(c));
}

// An entity the parser left unexpanded is compared by its name: it cannot match expanded text.
std::string PieceText(xmlNodePtr c) {
  if (c->type == XML_ENTITY_REF_NODE) return "&" + std::string(reinterpret_cast<const char*>(c->name)) + ";";
  return c->content ? reinterpret_cast<const char*>(c->content) : "";
}

bool BlankPiece(xmlNodePtr c) {
  if (c->type == XML_ENTITY_REF_NODE) return false;
  for (const xmlChar* p = c->content; p && *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  return true;
}

// One child as the comparison sees it: an element, or a run of text from first to last (adjacent pieces
// of text and CDATA, joined across what counts for nothing: comments, instructions, elements left out).
struct Item {
  xmlNodePtr element = nullptr;
  xmlNodePtr first = nullptr, last = nullptr;
  bool single = true;  // the run is one piece
};

// The children of a node, item by item.
class Items {
 public:
  Items(xmlNodePtr node, const MeaningOptions& options) : next_(node->children), options_(options) {
    // Text of blanks only beside child elements is layout.
    if (options.ignoreLayout)
      for (xmlNodePtr c = node->children; c && !dropBlank_; c = c->next) dropBlank_ = IsChildElement(c, options);
  }

  // The next item; false at the end.
  bool Next(Item* item) {
    for (;;) {
      if (!Take(item)) return false;
      if (item->element || !dropBlank_ || !BlankRun(*item)) return true;
    }
  }

 private:
  bool Take(Item* item) {
    *item = Item();
    for (; next_; next_ = next_->next) {
      if (IsText(next_)) {
        if (!item->first) {
          item->first = next_;
        } else if (item->last != next_) {
          item->single = false;
        }
        item->last = next_;
      } else if (IsChildElement(next_, options_)) {
        if (item->first) return true;  // the run ends here; the element is the next item
        item->element = next_;
        next_ = next_->next;
        return true;
      }
    }
    return item->first != nullptr;
  }

  bool BlankRun(const Item& item) const {
    for (xmlNodePtr c = item.first;; c = c->next) {
      if (IsText(c) && !BlankPiece(c)) return false;
      if (c == item.last) return true;
    }
  }

  xmlNodePtr next_;
  const MeaningOptions& options_;
  bool dropBlank_ = false;
};

std::string RunText(const Item& item) {
  std::string text;
  for (xmlNodePtr c = item.first;; c = c->next) {
    if (IsText(c)) text += PieceText(c);
    if (c == item.last) return text;
  }
}

bool SameText(const Item& a, const Item& b) {
  const bool plainA = a.single && a.first->type != XML_ENTITY_REF_NODE;
  const bool plainB = b.single && b.first->type != XML_ENTITY_REF_NODE;
  if (plainA && plainB)
    return std::strcmp(a.first->content ? reinterpret_cast<const char*>(a.first->content) : "",
                       b.first->content ? reinterpret_cast<const char*>(b.first->content) : "") == 0;
  return RunText(a) == RunText(b);
}

bool IsSchemaLocation(xmlAttrPtr a) {
  return a->ns && xmlStrEqual(a->ns->href, BAD_CAST kXsiNs) &&
         (xmlStrEqual(a->name, BAD_CAST "schemaLocation") ||
          xmlStrEqual(a->name, BAD_CAST "noNamespaceSchemaLocation"));
}

bool Counted(xmlAttrPtr a, const MeaningOptions& options) {
  return !(options.ignoreSchemaLocations && IsSchemaLocation(a));
}

bool SameValue(xmlNodePtr ownerA, xmlAttrPtr a, xmlNodePtr ownerB, xmlAttrPtr b) {
  const auto simple = [](xmlAttrPtr x) {
    return !x->children || (x->children->type == XML_TEXT_NODE && !x->children->next);
  };
  if (simple(a) && simple(b)) {
    const xmlChar* va = a->children ? a->children->content : nullptr;
    const xmlChar* vb = b->children ? b->children->content : nullptr;
    return xmlStrEqual(va ? va : BAD_CAST "", vb ? vb : BAD_CAST "");
  }
  xmlChar* va = xmlNodeListGetString(ownerA->doc, a->children, 1);
  xmlChar* vb = xmlNodeListGetString(ownerB->doc, b->children, 1);
  const bool same = xmlStrEqual(va ? va : BAD_CAST "", vb ? vb : BAD_CAST "");
  xmlFree(va);
  xmlFree(vb);
  return same;
}

// The attributes by namespace URI, local name and value, in any order. An element holds an attribute of
// a name once, so each of a's has one partner in b at most.
bool SameAttributes(xmlNodePtr a, xmlNodePtr b, const MeaningOptions& options) {
  size_t count = 0;
  for (xmlAttrPtr x = a->properties; x; x = x->next) count += Counted(x, options);
  for (xmlAttrPtr y = b->properties; y; y = y->next) count -= Counted(y, options);
  if (count != 0) return false;
  for (xmlAttrPtr x = a->properties; x; x = x->next) {
    if (!Counted(x, options)) continue;
    xmlAttrPtr partner = nullptr;
    for (xmlAttrPtr y = b->properties; y && !partner; y = y->next)
      if (Counted(y, options) && xmlStrEqual(x->name, y->name) && xmlStrEqual(Href(x->ns), Href(y->ns))) partner = y;
    if (!partner || !SameValue(a, x, b, partner)) return false;
  }
  return true;
}

// The fields of a meaning fed to the digest, each led by its kind and length, so that no two meanings feed
// the same bytes. They go to it in large pieces: a call per field would cost more than most fields. False
// when the digest did not take them: a digest of part of a meaning could be another's.
class Feed {
 public:
  explicit Feed(EVP_MD_CTX* md) : md_(md) {}

  [[nodiscard]] bool operator()(char kind, std::string_view text = {}) { return Head(kind, text.size()) && Add(text); }

  // A field given in pieces: its kind and whole length, then the pieces, which make up that length.
  [[nodiscard]] bool Head(char kind, size_t size) {
    char head[24];
    head[0] = kind;
    char* end = std::to_chars(head + 1, head + sizeof head - 1, size).ptr;
    *end++ = ':';
    pending_.append(head, end);
    return pending_.size() < kPiece || Flush();
  }
  [[nodiscard]] bool Add(std::string_view text) {
    if (text.size() >= kPiece) return Flush() && Update(text);
    pending_.append(text);
    return pending_.size() < kPiece || Flush();
  }

  [[nodiscard]] bool Flush() {
    const bool ok = Update(pending_);
    pending_.clear();
    return ok;
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  [[nodiscard]] bool Update(std::string_view bytes) {
    return !EsfFailsAt("EVP_DigestUpdate") && EVP_DigestUpdate(md_, bytes.data(), bytes.size()) == 1;
  }
  EVP_MD_CTX* md_;
  std::string pending_;
};

std::string_view View(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// A run of text fed as RunText gives it, its pieces read where the tree holds them: an attachment's
// megabytes are not copied to be digested.
[[nodiscard]] bool FeedRun(Feed& feed, const Item& item) {
  size_t size = 0;
  for (xmlNodePtr c = item.first;; c = c->next) {
    if (IsText(c)) size += c->type == XML_ENTITY_REF_NODE ? PieceText(c).size() : View(c->content).size();
    if (c == item.last) break;
  }
  if (!feed.Head('T', size)) return false;
  for (xmlNodePtr c = item.first;; c = c->next) {
    if (IsText(c) && !(c->type == XML_ENTITY_REF_NODE ? feed.Add(PieceText(c)) : feed.Add(View(c->content))))
      return false;
    if (c == item.last) return true;
  }
}

[[nodiscard]] bool FeedElement(Feed& feed, xmlNodePtr e, const MeaningOptions& options) {
  if (!feed('N', View(Href(e->ns))) || !feed('E', View(e->name))) return false;
  // Attributes in any order: sorted by namespace and name, which an element holds once.
  std::vector<std::array<std::string, 3>> attributes;
  for (xmlAttrPtr a = e->properties; a; a = a->next) {
    if (!Counted(a, options)) continue;
    xmlChar* value = xmlNodeListGetString(e->doc, a->children, 1);
    attributes.push_back({std::string(View(Href(a->ns))), std::string(View(a->name)), std::string(View(value))});
    xmlFree(value);
  }
  std::sort(attributes.begin(), attributes.end());
  for (const auto& [ns, name, value] : attributes)
    if (!feed('a', ns) || !feed('A', name) || !feed('V', value)) return false;
  Items items(e, options);
  for (Item item; items.Next(&item);)
    if (!(item.element ? FeedElement(feed, item.element, options) : FeedRun(feed, item))) return false;
  return feed('e');
}

}  // namespace

std::string MeaningDigest(xmlNodePtr element, const MeaningOptions& options) {
  if (!element || element->type != XML_ELEMENT_NODE) return std::string();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return std::string();
  Feed feed(md.get());
  if (!FeedElement(feed, element, options) || !feed.Flush() || EVP_DigestFinal_ex(md.get(), value, &size) != 1)
    return std::string();
  return std::string(reinterpret_cast<const char*>(value), size);
}

bool SameMeaning(xmlNodePtr a, xmlNodePtr b, const MeaningOptions& options) {
  if (!a || !b || a->type != XML_ELEMENT_NODE || b->type != XML_ELEMENT_NODE) return false;
  if (!xmlStrEqual(a->name, b->name) || !xmlStrEqual(Href(a->ns), Href(b->ns)) || !SameAttributes(a, b, options))
    return false;
  Items left(a, options), right(b, options);
  Item x, y;
  for (;;) {
    const bool more = left.Next(&x);
    if (more != right.Next(&y)) return false;
    if (!more) return true;
    if (!x.element != !y.element) return false;
    if (x.element ? !SameMeaning(x.element, y.element, options) : !SameText(x, y)) return false;
  }
}

}  // namespace esf::connector
