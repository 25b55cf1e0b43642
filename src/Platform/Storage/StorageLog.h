#pragma once

#include "Platform/Log/Log.h"

// The stores' category: writes the user defaults could not make.
VIMBLE_DECLARE_LOG_CATEGORY(lcStorage)
