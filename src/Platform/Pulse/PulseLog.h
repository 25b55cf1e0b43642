#pragma once

#include "Platform/Log/Log.h"

// The sound server client's category.
VIMBLE_DECLARE_LOG_CATEGORY(lcPulse)
