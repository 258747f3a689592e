// The grid kit's cell addressing and cell styles.
//
// Rows and columns are numbered from 1; row 0 holds the column headings and column 0 the row headings.
// A style carries only the attributes that were set; composing styles (ChangeStyle) lets the later
// one win attribute by attribute, as a cell's style overrides its column's.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/mfc/coll.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/gdi.h"

typedef ULONG ROWCOL;
constexpr ROWCOL GX_INVALID = ROWCOL(-1);
constexpr ROWCOL GX_MAXROWCOL = ROWCOL(-2);

// A block of cells; whole rows or columns carry GX_MAXROWCOL in the open dimension.
class CGXRange {
 public:
  ROWCOL top = GX_INVALID, left = GX_INVALID, bottom = GX_INVALID, right = GX_INVALID;
  CGXRange() = default;
  CGXRange(ROWCOL row, ROWCOL col) : top(row), left(col), bottom(row), right(col) {}
  CGXRange(ROWCOL t, ROWCOL l, ROWCOL b, ROWCOL r) : top(t), left(l), bottom(b), right(r) {}
  CGXRange& SetRows(ROWCOL first, ROWCOL last);
  CGXRange& SetRows(ROWCOL row) { return SetRows(row, row); }
  CGXRange& SetCols(ROWCOL first, ROWCOL last);
  CGXRange& SetCols(ROWCOL col) { return SetCols(col, col); }
  CGXRange& SetTable();
  BOOL IsValid() const { return top != GX_INVALID && left != GX_INVALID; }
  BOOL IsCellInRange(ROWCOL row, ROWCOL col) const;
  bool operator==(const CGXRange&) const = default;
};

typedef CArray<ROWCOL, ROWCOL> CRowColArray;

// Attribute-wise font: only what was set counts.
class CGXFont {
 public:
  CGXFont& SetBold(BOOL on) {
    m_bold = on != FALSE;
    return *this;
  }
  CGXFont& SetItalic(BOOL on) {
    m_italic = on != FALSE;
    return *this;
  }
  CGXFont& SetUnderline(BOOL on) {
    m_underline = on != FALSE;
    return *this;
  }
  CGXFont& SetSize(int points) {
    m_size = points;
    return *this;
  }
  CGXFont& SetFaceName(const char* name) {
    m_face = CString(name);
    return *this;
  }
  BOOL GetBold() const { return m_bold.value_or(false); }
  BOOL GetItalic() const { return m_italic.value_or(false); }
  BOOL GetUnderline() const { return m_underline.value_or(false); }
  int GetSize() const { return m_size.value_or(0); }
  CString GetFaceName() const { return m_face.value_or(CString()); }
  // Takes the attributes other has set.
  CGXFont& ChangeFont(const CGXFont& other);
  bool operator==(const CGXFont&) const = default;

 private:
  std::optional<bool> m_bold, m_italic, m_underline;
  std::optional<int> m_size;
  std::optional<CString> m_face;
};

class CGXPen {
 public:
  CGXPen() = default;
  CGXPen(int style, int width, COLORREF color) : m_style(style), m_width(width), m_color(color) {}
  CGXPen& SetStyle(int style) {
    m_style = style;
    return *this;
  }
  CGXPen& SetWidth(int width) {
    m_width = width;
    return *this;
  }
  CGXPen& SetColor(COLORREF color) {
    m_color = color;
    return *this;
  }
  int GetStyle() const { return m_style; }
  int GetWidth() const { return m_width; }
  COLORREF GetColor() const { return m_color; }
  bool operator==(const CGXPen&) const = default;

 private:
  int m_style = PS_SOLID, m_width = 1;
  COLORREF m_color = RGB(0, 0, 0);
};

enum GXBorderType { gxBorderLeft = 0, gxBorderRight = 1, gxBorderTop = 2, gxBorderBottom = 3 };
constexpr GXBorderType GX_BORDER_LEFT = gxBorderLeft;
constexpr GXBorderType GX_BORDER_RIGHT = gxBorderRight;
constexpr GXBorderType GX_BORDER_TOP = gxBorderTop;
constexpr GXBorderType GX_BORDER_BOTTOM = gxBorderBottom;

// How a style is stored or composed: copy replaces, override takes what the new one sets, apply
// takes only what the old one lacks.
enum GXModifyType { gxOverride = 0, gxApplyNew = 1, gxCopy = 2, gxExclude = 3 };

// Control ids of the kit's cell controls (RegisterControl adds others).
constexpr WORD GX_IDS_CTRL_EDIT = 0xD000;
constexpr WORD GX_IDS_CTRL_STATIC = 0xD001;
constexpr WORD GX_IDS_CTRL_CHECKBOX = 0xD002;
constexpr WORD GX_IDS_CTRL_HEADER = 0xD003;

class CGXStyle {
 public:
  CGXStyle() = default;

  // The cell's text (what the cell shows and what its editor starts with).
  CGXStyle& SetValue(const CString& value) {
    m_value = value;
    return *this;
  }
  CGXStyle& SetValue(const char* value) { return SetValue(CString(value)); }
  BOOL GetIncludeValue() const { return m_value.has_value(); }
  const CString& GetValue() const;
  CGXStyle& SetReadOnly(BOOL on) {
    m_readOnly = on != FALSE;
    return *this;
  }
  BOOL GetIncludeReadOnly() const { return m_readOnly.has_value(); }
  BOOL GetReadOnly() const { return m_readOnly.value_or(false); }
  CGXStyle& SetEnabled(BOOL on) {
    m_enabled = on != FALSE;
    return *this;
  }
  BOOL GetEnabled() const { return m_enabled.value_or(true); }
  CGXStyle& SetInterior(COLORREF color) {
    m_interior = color;
    return *this;
  }
  BOOL GetIncludeInterior() const { return m_interior.has_value(); }
  COLORREF GetInterior() const { return m_interior.value_or(RGB(255, 255, 255)); }
  CGXStyle& SetTextColor(COLORREF color) {
    m_textColor = color;
    return *this;
  }
  BOOL GetIncludeTextColor() const { return m_textColor.has_value(); }
  COLORREF GetTextColor() const { return m_textColor.value_or(RGB(0, 0, 0)); }
  // Combines with the font attributes set so far.
  CGXStyle& SetFont(const CGXFont& font);
  BOOL GetIncludeFont() const { return m_font.has_value(); }
  CGXFont GetFont() const { return m_font.value_or(CGXFont()); }
  CGXStyle& SetBorders(GXBorderType side, const CGXPen& pen) {
    m_borders[side] = pen;
    return *this;
  }
  BOOL GetIncludeBorders(GXBorderType side) const { return m_borders.count(side) != 0; }
  CGXPen GetBorders(GXBorderType side) const;
  // DT_LEFT, DT_CENTER or DT_RIGHT.
  CGXStyle& SetHorizontalAlignment(UINT align) {
    m_align = align;
    return *this;
  }
  BOOL GetIncludeHorizontalAlignment() const { return m_align.has_value(); }
  UINT GetHorizontalAlignment() const { return m_align.value_or(DT_LEFT); }
  CGXStyle& SetControl(WORD id) {
    m_control = id;
    return *this;
  }
  BOOL GetIncludeControl() const { return m_control.has_value(); }
  WORD GetControl() const { return m_control.value_or(GX_IDS_CTRL_EDIT); }
  // A display format (the framework's format strings, e.g. a date format) the cell's text follows.
  CGXStyle& SetFormat(const CString& format) {
    m_format = format;
    return *this;
  }
  BOOL GetIncludeFormat() const { return m_format.has_value(); }
  CString GetFormat() const { return m_format.value_or(CString()); }
  // Further attributes by number, as text.
  CGXStyle& SetUserAttribute(WORD id, const CString& value) {
    m_user[id] = value;
    return *this;
  }
  CGXStyle& SetUserAttribute(WORD id, const char* value) { return SetUserAttribute(id, CString(value)); }
  BOOL GetIncludeUserAttribute(WORD id) const { return m_user.count(id) != 0; }
  const CString& GetUserAttribute(WORD id) const;
  const std::map<WORD, CString>& GetUserAttributes() const { return m_user; }
  CGXStyle& SetItemDataPtr(void* p) {
    m_itemData = p;
    return *this;
  }
  void* GetItemDataPtr() const { return m_itemData; }

  // Composes other into this style (see GXModifyType).
  void ChangeStyle(const CGXStyle& other, GXModifyType mt);
  void Free() { *this = CGXStyle(); }

 private:
  std::optional<CString> m_value;
  std::optional<bool> m_readOnly, m_enabled;
  std::optional<COLORREF> m_interior, m_textColor;
  std::optional<CGXFont> m_font;
  std::map<int, CGXPen> m_borders;
  std::optional<UINT> m_align;
  std::optional<WORD> m_control;
  std::optional<CString> m_format;
  std::map<WORD, CString> m_user;
  void* m_itemData = nullptr;
};
