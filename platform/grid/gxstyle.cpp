/*
 * Fills in cell ranges and composes cell styles one attribute at a time. Fonts, borders and user
 * attributes are merged piece by piece, while the other attributes are taken or dropped whole
 * through Take. Getters answer a fixed default for what was never set, so reading a style does not
 * add to it.
 */
#include "platform/grid/gxstyle.h"

CGXRange& CGXRange::SetRows(ROWCOL first, ROWCOL last) {
  // Starts at column 0, so the row's heading is included; GX_MAXROWCOL lets the plain comparisons
  // in IsCellInRange work for an open end.
  top = first, bottom = last, left = 0, right = GX_MAXROWCOL;
  return *this;
}

CGXRange& CGXRange::SetCols(ROWCOL first, ROWCOL last) {
  left = first, right = last, top = 0, bottom = GX_MAXROWCOL;
  return *this;
}

CGXRange& CGXRange::SetTable() {
  top = left = 0, bottom = right = GX_MAXROWCOL;
  return *this;
}

BOOL CGXRange::IsCellInRange(ROWCOL row, ROWCOL col) const {
  return IsValid() && row >= top && row <= bottom && col >= left && col <= right;
}

CGXFont& CGXFont::ChangeFont(const CGXFont& other) {
  // Tests whether the attribute was set, not its value: an explicit "not bold" still replaces
  // bold.
  if (other.m_bold) m_bold = other.m_bold;
  if (other.m_italic) m_italic = other.m_italic;
  if (other.m_underline) m_underline = other.m_underline;
  if (other.m_size) m_size = other.m_size;
  if (other.m_face) m_face = other.m_face;
  return *this;
}

const CString& CGXStyle::GetValue() const {
  static const CString empty;
  return m_value ? *m_value : empty;
}

CGXStyle& CGXStyle::SetFont(const CGXFont& font) {
  if (!m_font) m_font = CGXFont();
  m_font->ChangeFont(font);
  return *this;
}

CGXPen CGXStyle::GetBorders(GXBorderType side) const {
  auto it = m_borders.find(side);
  return it == m_borders.end() ? CGXPen(PS_NULL, 0, RGB(0, 0, 0)) : it->second;
}

const CString& CGXStyle::GetUserAttribute(WORD id) const {
  static const CString empty;
  auto it = m_user.find(id);
  return it == m_user.end() ? empty : it->second;
}

namespace {
// Takes b's attribute when it has one (override) or when a lacks one (apply).
template <class T>
void Take(std::optional<T>& a, const std::optional<T>& b, GXModifyType mt) {
  if (mt == gxExclude) {
    if (b) a.reset();
  } else if (b && (mt != gxApplyNew || !a)) {
    a = b;
  }
}
}  // namespace

void CGXStyle::ChangeStyle(const CGXStyle& o, GXModifyType mt) {
  // Handled first because a copy must also clear what o lacks, which Take never does.
  if (mt == gxCopy) {
    *this = o;
    return;
  }
  Take(m_value, o.m_value, mt);
  Take(m_readOnly, o.m_readOnly, mt);
  Take(m_enabled, o.m_enabled, mt);
  Take(m_interior, o.m_interior, mt);
  Take(m_textColor, o.m_textColor, mt);
  Take(m_align, o.m_align, mt);
  Take(m_control, o.m_control, mt);
  Take(m_format, o.m_format, mt);
  if (mt == gxExclude) {
    if (o.m_font) m_font.reset();
  } else if (o.m_font) {
    if (!m_font) m_font = CGXFont();
    if (mt == gxApplyNew) {
      // Own attributes go on top: own size 10 with o bold, size 12 gives bold, size 10.
      CGXFont f = *o.m_font;
      f.ChangeFont(*m_font);
      m_font = f;
    } else {
      m_font->ChangeFont(*o.m_font);
    }
  }
  for (auto& [side, pen] : o.m_borders) {
    if (mt == gxExclude)
      m_borders.erase(side);
    else if (mt != gxApplyNew || !m_borders.count(side))
      m_borders[side] = pen;
  }
  for (auto& [id, text] : o.m_user) {
    if (mt == gxExclude)
      m_user.erase(id);
    else if (mt != gxApplyNew || !m_user.count(id))
      m_user[id] = text;
  }
  // Null counts as not set, so an override cannot clear the pointer, and gxExclude leaves it
  // alone.
  if (o.m_itemData && mt != gxExclude && (mt != gxApplyNew || !m_itemData)) m_itemData = o.m_itemData;
}
