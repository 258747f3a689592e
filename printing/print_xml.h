// A part's XML read for a printout into a compact tree: element names kept once each, texts left where they
// stand in the text and decoded only when shown. A part of many rows as a property tree takes many times its
// text; this takes little more than the text. It reads only the plain form the module writes (elements,
// attributes, texts with the predefined and numeric references); anything else is left to the property
// tree's parser, which reads it as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "statement/xml_helpers.h"

class PrintXml {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Reads text (UTF-8, which must outlive the tree); false, with nothing read, when it is not in the plain
  // form or not well formed.
  [[nodiscard]] bool Read(const std::string& text);
  bool Read(const std::string&& text) = delete;  // the tree refers to the text

  // A node: an element, or the attributes of one (named kXmlAttributes, its children the attributes),
  // as the property tree holds them.
  struct Node {
    const PrintXml* tree;
    uint32_t index;
    const std::wstring& Name() const { return tree->names_[tree->nodes_[index].name]; }
    // The text (an element of the plain form has one at most), decoded; empty when there is none.
    std::wstring Data() const;
    bool HasText() const { return tree->nodes_[index].textLength != 0; }
    // Calls f(name, child) for each child in document order.
    template <class F>
    void ForEachChild(F&& f) const {
      for (uint32_t c = tree->nodes_[index].firstChild; c != kNone; c = tree->nodes_[c].nextSibling)
        f(tree->names_[tree->nodes_[c].name], Node{tree, c});
    }
    bool HasElements() const;
  };

  // The document's top (its root element is the one child); the first node at the dotted path below node.
  Node Top() const { return Node{this, 0}; }
  bool Find(const Node& from, const std::wstring& path, Node& out) const;
  // The root element with its attributes and one empty child of each name its children have: what the
  // prefix map of the document reads.
  wptree Head() const;

 private:
  // Kept small: a part of many rows has millions. A text's offset fits, as the text is shorter than 4 GiB.
  struct Entry {
    uint32_t name;
    uint32_t firstChild = kNone, nextSibling = kNone;
    uint32_t textLength = 0, textOffset = 0;
  };
  // Adds a node after last, the last child of parent so far (kNone: none), and makes it the last.
  uint32_t Add(uint32_t parent, uint32_t& last, std::string_view name);
  uint32_t NameOf(std::string_view name);

  const std::string* text_ = nullptr;
  std::vector<Entry> nodes_;
  std::vector<std::wstring> names_;
  std::unordered_map<std::string_view, uint32_t> nameIndex_;
};
