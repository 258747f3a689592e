// Everything of COM and OLE Automation in one include.
#pragma once

#include "platform/com/com.h"
#include "platform/com/comdef.h"
#include "platform/com/dispatch.h"
#include "platform/com/errorinfo.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
