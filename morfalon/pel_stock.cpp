/*
 * Serves stock GDI objects by index. The brush, pen and font getters each keep a function-local
 * map, create an object on the first request for an index and return that same shared handle
 * afterwards, so a caller must not delete it.
 */
#include "morfalon/pel_stock.h"

#include <cstring>
#include <map>

COLORREF CPelStock::GetColor(int index) {
  switch (index) {
    case 0:
      return GetSysColor(COLOR_WINDOW);
    case 17:
      return GetSysColor(COLOR_BTNFACE);
    case 19:
      return GetSysColor(COLOR_WINDOWTEXT);
    default:
      return RGB(192, 192, 192);
  }
}

HBRUSH CPelStock::GetColorBrush(int index) {
  static auto* brushes = new std::map<int, HBRUSH>;
  // A new index starts as a null handle; if creation fails it stays null and the next call tries
  // again.
  HBRUSH& b = (*brushes)[index];
  if (!b) b = GdiCreateBrush(GetColor(index));
  return b;
}

HPEN CPelStock::GetColorPen(int index) {
  static auto* pens = new std::map<int, HPEN>;
  HPEN& p = (*pens)[index];
  if (!p) p = GdiCreatePen(PS_SOLID, 1, GetColor(index));
  return p;
}

HFONT CPelStock::GetFont(int index) {
  static auto* fonts = new std::map<int, HFONT>;
  HFONT& f = (*fonts)[index];
  if (!f) {
    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = index == 1 ? FW_BOLD : FW_NORMAL;
    std::strcpy(lf.lfFaceName, "MS Shell Dlg");
    f = GdiCreateFont(lf);
  }
  return f;
}

HCURSOR CPelStock::GetPelCursor(int index) { return LoadCursorId(index == 1 ? IDC_HAND : IDC_ARROW); }
