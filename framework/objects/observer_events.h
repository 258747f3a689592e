// The events a business object tells its state-change observers of, each named after the operation of
// IStateChangeObserver that hears it (CComVktObject::NotifyObservers).
#pragma once

#include "platform/com/com.h"

enum VktObserverEvent : LONG {
  VKT_ON_SAVED = 0,
  VKT_ON_DELETED = 1,
  VKT_ON_BEFORE_SAVE = 2,
  VKT_ON_COMMITTED = 3,
  VKT_ON_ROLLED_BACK = 4,
};
