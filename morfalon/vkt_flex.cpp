/*
 * Keeps one layout rule per control id and turns a parent's new client size into control
 * positions. A rule moves its control only once a base rectangle has been taken for it. Each
 * placement starts from that base, so rounding does not build up over repeated resizes.
 */
#include "morfalon/vkt_flex.h"

#include <cmath>

void CPelFlexConstraintList::Add(int controlId, UINT flags) {
  Add(controlId, (flags & FLX_SHIFTRIGHT) ? 1.0 : 0.0, (flags & FLX_EXPANDRIGHT) ? 1.0 : 0.0,
      (flags & FLX_SHIFTDOWN) ? 1.0 : 0.0, (flags & FLX_EXPANDDOWN) ? 1.0 : 0.0);
}

void CPelFlexConstraintList::Add(int controlId, double moveX, double growX, double moveY, double growY) {
  // Adding an id again replaces its four factors but keeps a base already taken.
  Rule& r = rules_[controlId];
  r.moveX = moveX, r.growX = growX, r.moveY = moveY, r.growY = growY;
}

void CPelFlexConstraintList::InitConstraint(HWND parent, int controlId) {
  HWND c = GetDlgItem(parent, controlId);
  if (!c) return;
  Rule& r = rules_[controlId];
  GetWindowRect(c, &r.base);
  ScreenToClient(parent, reinterpret_cast<POINT*>(&r.base.left));
  ScreenToClient(parent, reinterpret_cast<POINT*>(&r.base.right));
  RECT client{};
  GetClientRect(parent, &client);
  r.parentBase = SIZE{client.right, client.bottom};
  r.initialised = true;
}

void CPelFlexConstraintList::InitAll(HWND parent) {
  // Retaking a base after a resize would shift the rule's starting point.
  for (auto& [id, rule] : rules_)
    if (!rule.initialised) InitConstraint(parent, id);
}

void CPelFlexConstraintList::Apply(HWND parent, int cx, int cy) const {
  for (const auto& [id, r] : rules_) {
    if (!r.initialised) continue;
    HWND c = GetDlgItem(parent, id);
    if (!c) continue;
    // With a base width of 400 and cx 500, dx is 100, so moveX 0.5 takes left 10 to 60.
    double dx = cx - r.parentBase.cx, dy = cy - r.parentBase.cy;
    int x = int(r.base.left + std::lround(dx * r.moveX));
    int y = int(r.base.top + std::lround(dy * r.moveY));
    int w = int(r.base.right - r.base.left + std::lround(dx * r.growX));
    int h = int(r.base.bottom - r.base.top + std::lround(dy * r.growY));
    // Shrinking far below the base can turn a size negative; it stops at 0.
    MoveWindow(c, x, y, w < 0 ? 0 : w, h < 0 ? 0 : h, TRUE);
  }
}

bool CPelFlexConstraintList::IsInitialised(int controlId) const {
  const Rule* r = Find(controlId);
  return r && r->initialised;
}

const CPelFlexConstraintList::Rule* CPelFlexConstraintList::Find(int controlId) const {
  auto it = rules_.find(controlId);
  return it == rules_.end() ? nullptr : &it->second;
}
