// The Windows user-interface API of the headless platform: window handles, messages, styles, keys,
// menus and accelerators. Nothing is drawn: a window is a record with an id, a class, a text, a state
// and children; messages run synchronously through window procedures. Everything a person could see is
// kept so that it can be read back (platform/mfc/ui_actions.h). Texts are 8-bit (UTF-8).
// One header per concept; this one includes them all.
#pragma once

#include "platform/mfc/winuser_controls.h"
#include "platform/mfc/winuser_dialogs.h"
#include "platform/mfc/winuser_keyboard.h"
#include "platform/mfc/winuser_menus.h"
#include "platform/mfc/winuser_messages.h"
#include "platform/mfc/winuser_styles.h"
#include "platform/mfc/winuser_system.h"
#include "platform/mfc/winuser_types.h"
#include "platform/mfc/winuser_windows.h"
