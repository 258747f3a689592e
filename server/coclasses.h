// The six classes of the object map, each from the layer that builds it.
#pragma once

#include "editing/pkd_lookup.h"
#include "list/statement_list.h"
#include "sending/sending.h"
#include "statement/element.h"
#include "statement/element_param.h"
#include "statement/header.h"
