// The row-information strip of a list pane (CGridInfoImpl): the current row, the selected rows and
// the row count of the list it watches, drawn at the pane's right edge as the user chose in his row
// of the host's user table, with a menu to change that choice. CGridInfoWndImpl mixes it into a
// window class and binds it to the window.
#pragma once

#include <string>

#include "platform/mfc/wnd.h"

// Bits of the per-user setting pd_Uzytkownik.uz_RodzajInfoOWierszachListy.
constexpr long GRIDINFO_ROWCOUNT = 1;
constexpr long GRIDINFO_CURRENTROW = 2;
constexpr long GRIDINFO_SELECTED = 4;

// Commands of the strip's menu.
constexpr UINT ID_GRIDINFO_ROWCOUNT = 17542;
constexpr UINT ID_GRIDINFO_SELECTED = 17543;
constexpr UINT ID_GRIDINFO_CURRENTROW = 17544;

// The filter pane's row-information strip as the grid-event listener feeds it.
class IVktGridInfoStrip {
 public:
  virtual void SetRowCount(int count) = 0;
  virtual void SetCurrentRow(int row) = 0;
  virtual void SetSelectedCount(int count) = 0;
  virtual void SetSelectAll(bool on) = 0;

 protected:
  ~IVktGridInfoStrip() = default;
};

class CGridInfoImpl : public IVktGridInfoStrip {
 public:
  explicit CGridInfoImpl(CWnd* owner) : m_pOwner(owner) {}
  virtual ~CGridInfoImpl() = default;
  CGridInfoImpl(const CGridInfoImpl&) = delete;
  CGridInfoImpl& operator=(const CGridInfoImpl&) = delete;

  // Virtual operations, in slot order.
  void SetRowCount(int n) override;
  void SetCurrentRow(int n) override;
  void SetSelectedCount(int n) override;
  virtual int GetRowCount() { return m_nRowCount; }
  // 0 while the list has no rows.
  virtual int GetCurrentRow() { return m_nRowCount == 0 ? 0 : m_nCurrentRow; }
  virtual bool IsInfoMenuEnabled() { return true; }
  virtual void GetInfoRect(RECT* rect);
  // The user's setting; 0 (nothing shown) when it cannot be read.
  virtual long GetInfoFlags();

  // The list allows selecting several rows (the menu then offers "select all").
  void SetSelectAll(bool on) override { m_bSelectAll = on; }
  bool GetSelectAll() const { return m_bSelectAll; }
  bool HasRowCount() const { return m_nRowCount >= 0; }

  // The strip's text for the setting: the current row (bit 2), "/" and the selected count (bit 4; the
  // "/" only after a number), "/" and the row count (bit 1, the "/" also alone); empty for flags of 0
  // or less.
  static std::wstring FormatInfoText(long flags, int currentRow, int selected, int rowCount);
  // The text rebuilt from the members and the user's setting.
  std::wstring BuildText();
  // The text as last built.
  const std::wstring& GetText() const { return m_strText; }
  // Draws the text at the right edge of the owner's client area (once there is a row count).
  void DrawInfo(CDC* dc);
  // The strip's menu at a screen point: toggles the chosen bit of the user's setting, stores it and
  // has every open list refreshed. Nothing before the first row count or when the menu is off.
  void ShowInfoMenu(POINT screen);
  // Stores the setting for the logged-on user; false when it could not be stored.
  [[nodiscard]] static bool SaveInfoFlags(long flags);

 protected:
  // The owner's area that the text takes (from the right edge leftward by the text's width).
  void InvalidateText();
  void OnInfoChanged();

  CWnd* m_pOwner;
  std::wstring m_strText;
  int m_nRowCount = -1;
  int m_nCurrentRow = 1;
  int m_nSelectedCount = 0;
  bool m_bSelectAll = false;
};

// A window class with the strip bound to its window.
template <class TBase>
class CGridInfoWndImpl : public TBase, public CGridInfoImpl {
 public:
  CGridInfoWndImpl(UINT templateId, CWnd* parent) : TBase(templateId, parent), CGridInfoImpl(this) {}
  CGridInfoImpl* GetGridInfo() { return this; }
};
