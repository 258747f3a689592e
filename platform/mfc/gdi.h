// GDI of the headless platform. Nothing is painted; a device context remembers what was drawn on it
// (fills, texts, lines and the colours in force) so that owner-drawn controls can be checked.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/mfc/winuser.h"

enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };
enum : UINT {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
};
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : int { DEFAULT_GUI_FONT = 17, WHITE_BRUSH = 0, NULL_BRUSH = 5, HOLLOW_BRUSH = 5, BLACK_PEN = 7 };
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct LOGFONT {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
  char lfFaceName[32];
};
struct TEXTMETRIC {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth;
};

// One drawing operation recorded on a device context.
struct GdiOp {
  enum Kind { Fill, Text, Line, Rect } kind;
  RECT rect;
  std::string text;
  COLORREF color;      // fill colour, or text colour for Text
  COLORREF backColor;  // background colour in force for Text
};

// GDI handles: unique values with the object's data.
HGDIOBJ GdiCreateBrush(COLORREF color);
HGDIOBJ GdiCreatePen(int style, int width, COLORREF color);
HGDIOBJ GdiCreateFont(const LOGFONT& font);
HGDIOBJ GdiCreateBitmap(int cx, int cy);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// Colour of a brush or pen handle (CLR_INVALID for others).
COLORREF GdiObjectColor(HGDIOBJ object);
BOOL GdiGetFont(HGDIOBJ font, LOGFONT* out);

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  HGDIOBJ m_hObject = nullptr;
  CGdiObject() = default;
  ~CGdiObject() override { DeleteObject(); }
  operator HGDIOBJ() const { return m_hObject; }  // NOLINT
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
};

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
 public:
  CPen() = default;
  // A pen that could not be made stays empty (no handle), and drawing with it draws nothing.
  CPen(int style, int width, COLORREF color) { (void)CreatePen(style, width, color); }
  [[nodiscard]] BOOL CreatePen(int style, int width, COLORREF color);
  operator HPEN() const { return m_hObject; }  // NOLINT
};

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
 public:
  CBrush() = default;
  // As CPen's: empty when it could not be made.
  explicit CBrush(COLORREF color) { (void)CreateSolidBrush(color); }
  [[nodiscard]] BOOL CreateSolidBrush(COLORREF color);
  [[nodiscard]] BOOL CreateSysColorBrush(int index);
  operator HBRUSH() const { return m_hObject; }  // NOLINT
  static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
 public:
  [[nodiscard]] BOOL CreateFontIndirect(const LOGFONT* font);
  [[nodiscard]] BOOL CreatePointFont(int pointSize, LPCTSTR face);
  int GetLogFont(LOGFONT* font) const;
  operator HFONT() const { return m_hObject; }  // NOLINT
  static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
 public:
  [[nodiscard]] BOOL CreateCompatibleBitmap(class CDC* dc, int cx, int cy);
  operator HBITMAP() const { return m_hObject; }  // NOLINT
  static CBitmap* FromHandle(HBITMAP bitmap);
};

class CWnd;

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  HDC m_hDC = nullptr;
  CDC();
  ~CDC() override;
  operator HDC() const { return m_hDC; }  // NOLINT
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();
  [[nodiscard]] BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  CGdiObject* SelectObject(CGdiObject* object);
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  HGDIOBJ SelectObject(HGDIOBJ object);
  CGdiObject* SelectStockObject(int index);
  int SaveDC();
  BOOL RestoreDC(int saved);

  void FillSolidRect(const RECT* rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FillRect(const RECT* rect, CBrush* brush);
  BOOL Rectangle(const RECT* rect);
  void DrawFocusRect(const RECT* rect);
  int DrawText(const char* text, int count, RECT* rect, UINT format);
  int DrawText(const CString& text, RECT* rect, UINT format);
  BOOL TextOut(int x, int y, const char* text, int count);
  BOOL TextOut(int x, int y, const CString& text);
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT count, int* dx);
  SIZE GetTextExtent(const char* text, int count) const;
  SIZE GetTextExtent(const CString& text) const;
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
  POINT MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL Polyline(const POINT* points, int count);
  BOOL BitBlt(int x, int y, int cx, int cy, CDC* src, int xSrc, int ySrc, DWORD rop);
  int GetDeviceCaps(int index) const;

  // What was drawn on this context, in order.
  const std::vector<GdiOp>& Ops() const;

 protected:
  bool owns_ = false;
};

// Contexts of a window; the paint context validates the window as BeginPaint does.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* wnd);
  struct {
    RECT rcPaint;
    BOOL fErase;
  } m_ps{};
};
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* wnd);
};
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd* wnd);
};

// Operations recorded on a device-context handle (owner-draw items are drawn on the handle given in
// DRAWITEMSTRUCT); empty for an unknown handle.
const std::vector<GdiOp>& GdiRecordedOps(HDC dc);
HDC GdiCreateRecordingDC();
void GdiDeleteRecordingDC(HDC dc);

// Thin wrappers as in MFC.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}  // NOLINT
  explicit CPoint(LPARAM lp) : POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)} {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};
class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
  CSize(SIZE s) : SIZE(s) {}  // NOLINT
};
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  operator LPRECT() { return this; }         // NOLINT
  operator LPCRECT() const { return this; }  // NOLINT
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void SetRectEmpty() { left = top = right = bottom = 0; }
  void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToY(int y) { OffsetRect(0, y - top); }
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  void InflateRect(int dx, int dy) { left -= dx, top -= dy, right += dx, bottom += dy; }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
  void NormalizeRect();
  // Two of them compare alike whichever stands first (C++20 tries both orders of the member below).
  friend bool operator==(const CRect& a, const CRect& b) { return a.operator==(static_cast<const RECT&>(b)); }
  bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const RECT& o) const { return !(*this == o); }
};
