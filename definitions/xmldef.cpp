#include "definitions/xmldef.h"

std::vector<size_t> XmlDefChildren(const std::vector<XmlDef>& tree, size_t index) {
  std::vector<size_t> out;
  if (index >= tree.size()) return out;
  const int32_t level = tree[index].m_nLevel;
  for (size_t i = index + 1; i < tree.size() && tree[i].m_nLevel > level; ++i)
    if (tree[i].m_nLevel == level + 1) out.push_back(i);
  return out;
}

const XmlDefPozycja* FindPozycja(const std::vector<XmlDefPozycja>& positions, int32_t id) {
  for (const auto& p : positions)
    if (p.m_nId == id) return &p;
  return nullptr;
}
