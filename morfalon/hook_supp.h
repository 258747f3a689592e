// Start-up and shut-down of the framework library's controls and of the grid kit, and the visual
// style they draw with. Nothing is drawn on this platform; the state is kept so that start-up and
// shut-down can be checked.
#pragma once

class CHookSupp {
 public:
  // Registers the library's control window classes (once per process).
  static void InitCtrlsDll();
  // Starts the grid kit; flags as the caller passes them (the module passes 2). Calls nest.
  static void InitGrid(unsigned flags);
  // Ends one InitGrid.
  static void TerminateGrid();
  static int GetVisualStyle();
  static void SetVisualStyle(int style);

  // State, for checks.
  static bool IsCtrlsDllInitialized();
  static int GridInitCount();
  static unsigned GridFlags();
};
