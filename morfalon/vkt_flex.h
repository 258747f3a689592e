// Layout rules of the framework's dialogs: how each control follows the dialog when it is resized.
// A control is fixed by default; FLX_EXPANDRIGHT / FLX_EXPANDDOWN grow it with the dialog,
// FLX_SHIFTRIGHT / FLX_SHIFTDOWN move it; fractional rules move and grow it by parts of the change.
#pragma once

#include <map>

#include "platform/mfc/winuser.h"

constexpr UINT FLX_HORIZONTALLYFIXED = 0x00;
constexpr UINT FLX_VERTICALLYFIXED = 0x00;
constexpr UINT FLX_EXPANDRIGHT = 0x01;
constexpr UINT FLX_EXPANDDOWN = 0x02;
constexpr UINT FLX_SHIFTRIGHT = 0x04;
constexpr UINT FLX_SHIFTDOWN = 0x08;

class CPelFlexConstraintList {
 public:
  struct Rule {
    double moveX = 0, growX = 0, moveY = 0, growY = 0;
    RECT base{};        // the control's rectangle when the rule took effect
    SIZE parentBase{};  // the parent's client size then
    bool initialised = false;
  };
  void Add(int controlId, UINT flags);
  void Add(int controlId, double moveX, double growX, double moveY, double growY);
  // Takes the control's present rectangle (and the parent's size) as the base of its rule; a control
  // without a rule gets a fixed one, so that it takes part in the layout.
  void InitConstraint(HWND parent, int controlId);
  void InitAll(HWND parent);
  // Places every initialised control for the parent's new client size.
  void Apply(HWND parent, int cx, int cy) const;
  bool Has(int controlId) const { return rules_.count(controlId) != 0; }
  bool IsInitialised(int controlId) const;
  const Rule* Find(int controlId) const;

 private:
  std::map<int, Rule> rules_;
};

class CPelFlexPlugin {
 public:
  void AddFlexConstraint(int controlId, UINT flags) { list_.Add(controlId, flags); }
  void AddFlexConstraint(int controlId, double moveX, double growX, double moveY, double growY) {
    list_.Add(controlId, moveX, growX, moveY, growY);
  }
  CPelFlexConstraintList& GetConstraintList() { return list_; }

 private:
  CPelFlexConstraintList list_;
};
