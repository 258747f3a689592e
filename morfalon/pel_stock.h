// CPelStock: the framework library's stock colours, brushes, pens, fonts and cursors, by index.
#pragma once

#include "platform/mfc/gdi.h"

class CPelStock {
 public:
  // Index 0 the window background, 17 the dialog background of the classic style, 19 the text colour;
  // other indexes a neutral grey.
  static COLORREF GetColor(int index);
  // Brushes and pens of the stock colours, made once and kept for the process.
  static HBRUSH GetColorBrush(int index);
  static HPEN GetColorPen(int index);
  // 0 the dialog font, 1 its bold form.
  static HFONT GetFont(int index);
  static HCURSOR GetPelCursor(int index);
};
