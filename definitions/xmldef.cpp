/*
 * Two lookups over definition tables: an element's children, found by nesting level, and a
 * financial position, found by id.
 */
#include "definitions/xmldef.h"

#include <algorithm>
#include <cassert>

std::vector<size_t> XmlDefChildren(const std::vector<XmlDef>& tree, size_t index) {
  std::vector<size_t> out;
  if (index >= tree.size()) return out;
  const int32_t level = tree[index].m_nLevel;
  // Levels 2, 3, 4, 3, 2 from index 0 give indexes 1 and 3: the 4 is a grandchild, the last 2 ends
  // the walk.
  for (size_t i = index + 1; i < tree.size() && tree[i].m_nLevel > level; ++i)
    if (tree[i].m_nLevel == level + 1) out.push_back(i);
  return out;
}

const XmlDefPozycja* FindPozycja(const std::vector<XmlDefPozycja>& positions, int32_t id) {
  for (auto it = positions.begin(); it != positions.end(); ++it)
    if (it->m_nId == id) {
      // A tree names each position once, so the first found is the one.
      assert(std::none_of(it + 1, positions.end(), [id](const XmlDefPozycja& p) { return p.m_nId == id; }));
      return &*it;
    }
  return nullptr;
}
