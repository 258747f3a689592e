/*
 * Stands in for GDI by recording: drawing calls append operations to a list kept per device
 * context instead of painting pixels. Objects and contexts are heap records held in two maps, and
 * a record's address serves as its handle. The wrapper classes hold only handles and look the
 * record up on each call, so a handle that is not in the map makes the call fail. Colours are
 * resolved when an operation is recorded, which leaves the list independent of objects deleted
 * later. Wrappers returned for bare handles come from per-type caches and belong to those caches,
 * not to the caller.
 */
#include "platform/mfc/gdi.h"

#include <cstring>
#include <map>
#include <memory>
#include <type_traits>

#include "platform/mfc/wnd.h"

namespace {

struct GdiData {
  enum Kind { Brush, Pen, Font, Bitmap } kind;
  COLORREF color = 0;
  // A bitmap reuses these two: width holds its width and style its height.
  int style = 0, width = 0;
  LOGFONT font{};
};

// The object slots start null, so the first selection of each kind returns no previous object. ops
// grows until the context is deleted.
struct DcData {
  std::vector<GdiOp> ops;
  COLORREF text = RGB(0, 0, 0);
  COLORREF back = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  HGDIOBJ brush = nullptr, pen = nullptr, font = nullptr, bitmap = nullptr;
  POINT cur{0, 0};
};

std::map<HGDIOBJ, std::unique_ptr<GdiData>>& Objects() {
  // Never destroyed: GDI objects with static storage may be released after it at exit.
  static auto* objects = new std::map<HGDIOBJ, std::unique_ptr<GdiData>>;
  return *objects;
}
std::map<HDC, std::unique_ptr<DcData>>& Dcs() {
  // Left undestroyed for the same reason as the objects: a CDC with static storage may delete its
  // context at exit.
  static auto* dcs = new std::map<HDC, std::unique_ptr<DcData>>;
  return *dcs;
}
// Temporary wrapper objects never own their handles: the deleter lets go of the handle first.
template <class T>
struct TempDeleter {
  void operator()(T* p) const {
    // The choice must be made at compile time, since a CDC has m_hDC and the GDI wrappers have
    // m_hObject.
    if constexpr (std::is_base_of_v<CDC, T>)
      p->m_hDC = nullptr;
    else
      p->m_hObject = nullptr;
    delete p;
  }
};
template <class T>
using TempPtr = std::unique_ptr<T, TempDeleter<T>>;
template <class T>
std::map<void*, TempPtr<T>>& Temps() {
  // Each wrapper type has its own map, so one handle can have, say, a brush wrapper and a font
  // wrapper side by side.
  static auto* temps = new std::map<void*, TempPtr<T>>;
  return *temps;
}

// The address is taken before the move, after which d is empty.
HGDIOBJ NewObject(std::unique_ptr<GdiData> d) {
  HGDIOBJ h = d.get();
  Objects()[h] = std::move(d);
  return h;
}

// Null for a null or deleted handle; callers test the result instead of casting the handle
// themselves.
DcData* Dc(HDC dc) {
  auto it = Dcs().find(dc);
  return it == Dcs().end() ? nullptr : it->second.get();
}

GdiData* Obj(HGDIOBJ h) {
  auto it = Objects().find(h);
  return it == Objects().end() ? nullptr : it->second.get();
}

}  // namespace

HGDIOBJ GdiCreateBrush(COLORREF color) {
  auto d = std::make_unique<GdiData>();
  d->kind = GdiData::Brush;
  d->color = color;
  return NewObject(std::move(d));
}
HGDIOBJ GdiCreatePen(int style, int width, COLORREF color) {
  auto d = std::make_unique<GdiData>();
  d->kind = GdiData::Pen;
  d->style = style;
  d->width = width;
  d->color = color;
  return NewObject(std::move(d));
}
HGDIOBJ GdiCreateFont(const LOGFONT& font) {
  auto d = std::make_unique<GdiData>();
  d->kind = GdiData::Font;
  d->font = font;
  return NewObject(std::move(d));
}
HGDIOBJ GdiCreateBitmap(int cx, int cy) {
  auto d = std::make_unique<GdiData>();
  d->kind = GdiData::Bitmap;
  d->width = cx;
  d->style = cy;
  return NewObject(std::move(d));
}
BOOL DeleteObject(HGDIOBJ object) { return Objects().erase(object) ? TRUE : FALSE; }
// Each stock object is made on first request and then shared by index, so callers get the same
// handle every time. An index without a case of its own gets a brush whose colour is CLR_INVALID.
HGDIOBJ GetStockObject(int index) {
  static std::map<int, HGDIOBJ> stock;
  // A reference into the map: a new index starts as null, and assigning h below stores the handle
  // for later calls.
  auto& h = stock[index];
  if (!h) {
    if (index == BLACK_PEN) {
      h = GdiCreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    } else if (index == DEFAULT_GUI_FONT) {
      LOGFONT lf{};
      lf.lfHeight = -11;
      lf.lfWeight = FW_NORMAL;
      std::strcpy(lf.lfFaceName, "MS Shell Dlg");
      h = GdiCreateFont(lf);
    } else {
      h = GdiCreateBrush(index == WHITE_BRUSH ? RGB(255, 255, 255) : CLR_INVALID);
    }
  }
  return h;
}
// CLR_INVALID means there is no colour to report: an unknown or null handle, a font or a bitmap.
COLORREF GdiObjectColor(HGDIOBJ object) {
  GdiData* d = Obj(object);
  return d && (d->kind == GdiData::Brush || d->kind == GdiData::Pen) ? d->color : CLR_INVALID;
}
BOOL GdiGetFont(HGDIOBJ font, LOGFONT* out) {
  GdiData* d = Obj(font);
  if (!d || d->kind != GdiData::Font || !out) return FALSE;
  *out = d->font;
  return TRUE;
}

HDC GdiCreateRecordingDC() {
  auto d = std::make_unique<DcData>();
  HDC h = d.get();
  Dcs()[h] = std::move(d);
  return h;
}
// The cached wrapper goes together with the context, so a pointer from CDC::FromHandle must not be
// used after this call.
void GdiDeleteRecordingDC(HDC dc) {
  auto& t = Temps<CDC>();
  auto it = t.find(dc);
  if (it != t.end()) {
    it->second->m_hDC = nullptr;
    t.erase(it);
  }
  Dcs().erase(dc);
}
// Refers to the live list, not a copy: later drawing extends it and deleting the context ends it.
// An unknown context gets a shared empty list.
const std::vector<GdiOp>& GdiRecordedOps(HDC dc) {
  static const std::vector<GdiOp> none;
  DcData* d = Dc(dc);
  return d ? d->ops : none;
}

// ---- GDI objects ---------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

BOOL CGdiObject::Attach(HGDIOBJ object) {
  // A wrapper holds one handle at a time; a held one has to be detached or deleted before another
  // is accepted.
  if (m_hObject || !object) return FALSE;
  m_hObject = object;
  return TRUE;
}
// Nothing is deleted: the caller takes over the handle.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // The :: picks the global function; without it the call would look for this member. The handle
  // is cleared afterwards even if the object was already gone.
  BOOL ok = ::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return ok;
}
BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(GdiCreatePen(style, width, color)); }
BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(GdiCreateBrush(color)); }
// The system colour is read once, here; a later change does not reach the brush.
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(GdiCreateBrush(GetSysColor(index))); }
BOOL CFont::CreateFontIndirect(const LOGFONT* font) { return font ? Attach(GdiCreateFont(*font)) : FALSE; }
BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face) {
  LOGFONT lf{};
  // pointSize is in tenths of a point, and the whole-number steps run left to right: 80 gives -8,
  // then -768, then -10. The negative sign marks a character height rather than a cell height.
  lf.lfHeight = -pointSize / 10 * 96 / 72;
  lf.lfWeight = FW_NORMAL;
  // Copying at most one byte less than the array leaves the zero from lf{} as the terminator of a
  // long name.
  std::strncpy(lf.lfFaceName, face ? face : "", sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}
int CFont::GetLogFont(LOGFONT* font) const { return GdiGetFont(m_hObject, font) ? int(sizeof(LOGFONT)) : 0; }
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int cx, int cy) { return Attach(GdiCreateBitmap(cx, cy)); }

namespace {
template <class T>
T* TempFor(void* h) {
  if (!h) return nullptr;
  auto& t = Temps<T>();
  // Creates an empty slot for a new handle, filled below. Later calls for the same handle and type
  // return the same wrapper, which the caller must not delete.
  auto& p = t[h];
  if (!p) {
    p = TempPtr<T>(new T);
    p->m_hObject = h;
  }
  return p.get();
}
}  // namespace
CBrush* CBrush::FromHandle(HBRUSH brush) { return TempFor<CBrush>(brush); }
CFont* CFont::FromHandle(HFONT font) { return TempFor<CFont>(font); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return TempFor<CBitmap>(bitmap); }

// ---- device contexts -----------------------------------------------------------------------------
CDC::CDC() = default;
// Only a context this wrapper created is deleted; one taken with Attach stays with its owner.
CDC::~CDC() {
  if (owns_ && m_hDC) GdiDeleteRecordingDC(m_hDC);
}
// Written out apart from TempFor because a CDC keeps its handle in m_hDC.
CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  auto& t = Temps<CDC>();
  auto& p = t[dc];
  if (!p) {
    p = TempPtr<CDC>(new CDC);
    p->m_hDC = dc;
  }
  return p.get();
}
BOOL CDC::Attach(HDC dc) {
  if (m_hDC || !dc) return FALSE;
  m_hDC = dc;
  return TRUE;
}
// Clearing owns_ passes the duty to delete the context on to the caller.
HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  owns_ = false;
  return h;
}
BOOL CDC::CreateCompatibleDC(CDC*) {
  if (m_hDC) return FALSE;
  m_hDC = GdiCreateRecordingDC();
  owns_ = true;
  return TRUE;
}
// For a context it does not own, this only forgets the handle and still reports success.
BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  if (owns_) GdiDeleteRecordingDC(m_hDC);
  m_hDC = nullptr;
  owns_ = false;
  return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
  DcData* d = Dc(m_hDC);
  if (!d) return CLR_INVALID;
  COLORREF old = d->text;
  d->text = color;
  return old;
}
COLORREF CDC::GetTextColor() const {
  DcData* d = Dc(m_hDC);
  return d ? d->text : CLR_INVALID;
}
COLORREF CDC::SetBkColor(COLORREF color) {
  DcData* d = Dc(m_hDC);
  if (!d) return CLR_INVALID;
  COLORREF old = d->back;
  d->back = color;
  return old;
}
COLORREF CDC::GetBkColor() const {
  DcData* d = Dc(m_hDC);
  return d ? d->back : CLR_INVALID;
}
int CDC::SetBkMode(int mode) {
  DcData* d = Dc(m_hDC);
  if (!d) return 0;
  int old = d->bkMode;
  d->bkMode = mode;
  return old;
}
int CDC::GetBkMode() const {
  DcData* d = Dc(m_hDC);
  return d ? d->bkMode : 0;
}
// The object's kind picks the slot, and the previous handle is returned so that the caller can
// select it back. Null can mean an unknown handle or simply a first selection. The slot holds just
// the handle, so the object has to live as long as it is drawn with.
HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  DcData* d = Dc(m_hDC);
  GdiData* o = Obj(object);
  if (!d || !o) return nullptr;
  HGDIOBJ* slot = o->kind == GdiData::Brush  ? &d->brush
                  : o->kind == GdiData::Pen  ? &d->pen
                  : o->kind == GdiData::Font ? &d->font
                                             : &d->bitmap;
  HGDIOBJ old = *slot;
  *slot = object;
  return old;
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (!object) return nullptr;
  HGDIOBJ old = SelectObject(object->m_hObject);
  if (!old) return nullptr;
  GdiData* o = Obj(old);
  if (o && o->kind == GdiData::Brush) return TempFor<CBrush>(old);
  if (o && o->kind == GdiData::Font) return TempFor<CFont>(old);
  if (o && o->kind == GdiData::Bitmap) return TempFor<CBitmap>(old);
  return TempFor<CBrush>(old);
}
CPen* CDC::SelectObject(CPen* pen) {
  if (!pen) return nullptr;
  HGDIOBJ old = SelectObject(pen->m_hObject);
  if (!old) return nullptr;
  auto& t = Temps<CPen>();
  auto& p = t[old];
  if (!p) {
    p = TempPtr<CPen>(new CPen);
    p->m_hObject = old;
  }
  return p.get();
}
CBrush* CDC::SelectObject(CBrush* brush) {
  HGDIOBJ old = brush ? SelectObject(brush->m_hObject) : nullptr;
  return old ? TempFor<CBrush>(old) : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
  HGDIOBJ old = font ? SelectObject(font->m_hObject) : nullptr;
  return old ? TempFor<CFont>(old) : nullptr;
}
CGdiObject* CDC::SelectStockObject(int index) { return TempFor<CBrush>(SelectObject(GetStockObject(index))); }
int CDC::SaveDC() { return 1; }
BOOL CDC::RestoreDC(int) { return TRUE; }

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
  DcData* d = Dc(m_hDC);
  if (!d || !rect) return;
  // As in MFC, a solid fill also changes the background colour, which later text operations then
  // record.
  d->back = color;
  d->ops.push_back(GdiOp{GdiOp::Fill, *rect, std::string(), color, color});
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}
void CDC::FillRect(const RECT* rect, CBrush* brush) {
  DcData* d = Dc(m_hDC);
  if (!d || !rect) return;
  // A null brush, or one without a live object, is recorded with the colour CLR_INVALID.
  COLORREF c = brush ? GdiObjectColor(brush->m_hObject) : CLR_INVALID;
  d->ops.push_back(GdiOp{GdiOp::Fill, *rect, std::string(), c, d->back});
}
BOOL CDC::Rectangle(const RECT* rect) {
  DcData* d = Dc(m_hDC);
  if (!d || !rect) return FALSE;
  // Outline colour first, then fill; a slot with nothing selected gives CLR_INVALID.
  d->ops.push_back(GdiOp{GdiOp::Rect, *rect, std::string(), GdiObjectColor(d->pen), GdiObjectColor(d->brush)});
  return TRUE;
}
void CDC::DrawFocusRect(const RECT* rect) { Rectangle(rect); }
int CDC::DrawText(const char* text, int count, RECT* rect, UINT format) {
  DcData* d = Dc(m_hDC);
  if (!d || !text || !rect) return 0;
  // A negative count means the text is zero-terminated; otherwise exactly count bytes are taken.
  std::string s = count < 0 ? std::string(text) : std::string(text, size_t(count));
  // DT_CALCRECT asks for measuring only, so no text operation is recorded.
  if (!(format & DT_CALCRECT)) d->ops.push_back(GdiOp{GdiOp::Text, *rect, s, d->text, d->back});
  return 16;
}
int CDC::DrawText(const CString& text, RECT* rect, UINT format) { return DrawText(text.GetString(), -1, rect, format); }
BOOL CDC::TextOut(int x, int y, const char* text, int count) {
  DcData* d = Dc(m_hDC);
  if (!d || !text) return FALSE;
  std::string s = count < 0 ? std::string(text) : std::string(text, size_t(count));
  // The recorded rectangle comes from the measured text: "abc" at 10, 20 is 18 by 13 and gives
  // {10, 20, 28, 33}.
  SIZE sz = GetTextExtent(s.c_str(), int(s.size()));
  d->ops.push_back(GdiOp{GdiOp::Text, RECT{x, y, x + sz.cx, y + sz.cy}, s, d->text, d->back});
  return TRUE;
}
BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
BOOL CDC::ExtTextOut(int x, int y, UINT, const RECT*, const char* text, UINT count, int*) {
  return TextOut(x, y, text ? text : "", int(count));
}
// The length is counted after conversion to CStringW, not in bytes. Null text has no width but
// still the full height of 13.
SIZE CDC::GetTextExtent(const char* text, int count) const {
  // An average character of the dialog font: 6 by 13 pixels.
  int n =
      text ? CStringW(count < 0 ? std::string(text).c_str() : std::string(text, size_t(count)).c_str()).GetLength() : 0;
  return SIZE{n * 6, 13};
}
SIZE CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
// The fixed values agree with GetTextExtent, so a layout computed from either one fits the other.
BOOL CDC::GetTextMetrics(TEXTMETRIC* m) const {
  if (!m) return FALSE;
  *m = TEXTMETRIC{13, 10, 3, 0, 0, 6, 12};
  return TRUE;
}
POINT CDC::MoveTo(int x, int y) {
  DcData* d = Dc(m_hDC);
  POINT old = d ? d->cur : POINT{0, 0};
  if (d) d->cur = POINT{x, y};
  return old;
}
BOOL CDC::LineTo(int x, int y) {
  DcData* d = Dc(m_hDC);
  if (!d) return FALSE;
  // The RECT here holds two end points, start and then end, and is not normalized: a line from 10,
  // 5 to 2, 5 is stored as {10, 5, 2, 5}.
  d->ops.push_back(GdiOp{GdiOp::Line, RECT{d->cur.x, d->cur.y, x, y}, std::string(), GdiObjectColor(d->pen), d->back});
  // The end becomes the current position, so the next LineTo continues from it.
  d->cur = POINT{x, y};
  return TRUE;
}
// Built on MoveTo and LineTo, so n points give n - 1 line operations and the current position ends
// at the last point.
BOOL CDC::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  MoveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) LineTo(points[i].x, points[i].y);
  return TRUE;
}
BOOL CDC::BitBlt(int, int, int, int, CDC*, int, int, DWORD) { return m_hDC != nullptr; }
int CDC::GetDeviceCaps(int) const { return 96; }
const std::vector<GdiOp>& CDC::Ops() const { return GdiRecordedOps(m_hDC); }

// Each paint context records into a new list of its own. The destructor deletes that list, so
// Ops() has to be read while the object lives.
CPaintDC::CPaintDC(CWnd* wnd) {
  m_hDC = GdiCreateRecordingDC();
  owns_ = true;
  if (wnd) wnd->GetClientRect(&m_ps.rcPaint);
}
CClientDC::CClientDC(CWnd*) {
  m_hDC = GdiCreateRecordingDC();
  owns_ = true;
}
CWindowDC::CWindowDC(CWnd*) {
  m_hDC = GdiCreateRecordingDC();
  owns_ = true;
}

// Swaps each axis on its own: {10, 5, 2, 8} becomes {2, 5, 10, 8}, with top and bottom untouched.
void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}
