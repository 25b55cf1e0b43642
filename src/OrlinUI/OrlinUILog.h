#pragma once

#include "Platform/Log/Log.h"

// The interface kit's category.
VIMBLE_DECLARE_LOG_CATEGORY(lcOrlinUI)
