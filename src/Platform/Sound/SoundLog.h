#pragma once

#include "Platform/Log/Log.h"

// The capture sound's category.
VIMBLE_DECLARE_LOG_CATEGORY(lcSound)
