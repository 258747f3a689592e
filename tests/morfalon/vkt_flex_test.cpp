/*
 * Checks how controls move and grow when their parent's size changes, using real windows. A rule
 * is added by control id, InitAll takes the starting geometry from the live windows, and Apply
 * works out the new rectangles from the size it is given. That order matters: until InitAll has
 * found the control, its rule is not initialised.
 */
#include "morfalon/vkt_flex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/mfc/mfc.h"

namespace {

// A control at (10, 20) sized 40 x 30 in a 300 x 200 parent; the parent is then resized.
struct FlexCase {
  const char* name;
  UINT flags;  // used when fractions is false
  bool fractions;
  double moveX, growX, moveY, growY;
  int cx, cy;     // the parent's new client size
  RECT expected;  // left, top, right, bottom in the parent's client coordinates
};

// Growing from 300 x 200 to 400 x 260 is a change of +100 and +60. Half the change moves left from
// 10 to 60 and widens 40 to 90, so right is 150. Shares round to the nearest pixel: a change of 10
// gives 3.33, so left is 13, and a change of 11 gives 3.67, so bottom is 54. A width stops at
// zero: 40 - 100 puts right back on left at 10. A shift has no such stop and may go negative.
const FlexCase kCases[] = {
    {"fixed", FLX_HORIZONTALLYFIXED | FLX_VERTICALLYFIXED, false, 0, 0, 0, 0, 400, 260, {10, 20, 50, 50}},
    {"expand right", FLX_EXPANDRIGHT, false, 0, 0, 0, 0, 400, 260, {10, 20, 150, 50}},
    {"expand down", FLX_EXPANDDOWN, false, 0, 0, 0, 0, 400, 260, {10, 20, 50, 110}},
    {"shift right", FLX_SHIFTRIGHT, false, 0, 0, 0, 0, 400, 260, {110, 20, 150, 50}},
    {"shift down", FLX_SHIFTDOWN, false, 0, 0, 0, 0, 400, 260, {10, 80, 50, 110}},
    {"expand both", FLX_EXPANDRIGHT | FLX_EXPANDDOWN, false, 0, 0, 0, 0, 400, 260, {10, 20, 150, 110}},
    {"shift right, expand down", FLX_SHIFTRIGHT | FLX_EXPANDDOWN, false, 0, 0, 0, 0, 400, 260, {110, 20, 150, 110}},
    {"half the change", 0, true, 0.5, 0.5, 0, 0, 400, 260, {60, 20, 150, 50}},
    {"a third, rounded", 0, true, 1.0 / 3, 0, 0, 1.0 / 3, 310, 211, {13, 20, 53, 54}},
    {"shrunk past its size", FLX_EXPANDRIGHT, false, 0, 0, 0, 0, 200, 200, {10, 20, 10, 50}},
    {"shrunk and shifted", FLX_SHIFTRIGHT | FLX_SHIFTDOWN, false, 0, 0, 0, 0, 250, 150, {-40, -30, 0, 0}},
};

class FlexLayout : public ::testing::TestWithParam<FlexCase> {};

TEST_P(FlexLayout, ControlFollowsTheParentAsItsRuleSays) {
  const FlexCase& c = GetParam();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, WC_DIALOG, "Okno", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CEdit control;
  ASSERT_TRUE(control.Create(WS_VISIBLE, CRect(10, 20, 50, 50), &parent, 100));

  CPelFlexPlugin flex;
  if (c.fractions)
    flex.AddFlexConstraint(100, c.moveX, c.growX, c.moveY, c.growY);
  else
    flex.AddFlexConstraint(100, c.flags);
  CPelFlexConstraintList& list = flex.GetConstraintList();
  EXPECT_FALSE(list.IsInitialised(100));
  list.InitAll(parent.m_hWnd);
  ASSERT_TRUE(list.IsInitialised(100));
  // The new size is passed in and the parent itself keeps its size, so the result depends on these
  // arguments alone.
  list.Apply(parent.m_hWnd, c.cx, c.cy);

  RECT r{};
  control.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  EXPECT_EQ(r.left, c.expected.left);
  EXPECT_EQ(r.top, c.expected.top);
  EXPECT_EQ(r.right, c.expected.right);
  EXPECT_EQ(r.bottom, c.expected.bottom);
  parent.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Rules, FlexLayout, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // Test names may not hold spaces or commas, so "expand right" becomes "expand_right". The cast
  // is needed because isalnum is undefined for negative char values.
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// A rule without its control takes no part; a control without a rule is never moved.
TEST(FlexLayoutEdges, MissingControlsAndControlsWithoutRules) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, WC_DIALOG, "Okno", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CEdit free;
  ASSERT_TRUE(free.Create(WS_VISIBLE, CRect(5, 5, 25, 15), &parent, 7));
  CPelFlexConstraintList list;
  list.Add(99, FLX_EXPANDRIGHT);  // no such control
  list.InitAll(parent.m_hWnd);
  EXPECT_FALSE(list.IsInitialised(99));
  // Apply has to pass over the rule that InitAll could not match to a window.
  list.Apply(parent.m_hWnd, 500, 500);
  RECT r{};
  free.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  EXPECT_EQ(r.right - r.left, 20);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(list.Find(7), nullptr);
  parent.DestroyWindow();
}

}  // namespace
