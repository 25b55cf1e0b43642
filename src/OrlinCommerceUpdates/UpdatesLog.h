#pragma once

#include "Platform/Log/Log.h"

// The update checker's category.
VIMBLE_DECLARE_LOG_CATEGORY(lcUpdates)
