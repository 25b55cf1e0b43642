#pragma once

#include "Platform/Log/Log.h"

// The desktop services' category.
VIMBLE_DECLARE_LOG_CATEGORY(lcDesktop)
