#pragma once

#include "Platform/Log/Log.h"

// The recorder's category.
VIMBLE_DECLARE_LOG_CATEGORY(lcRecording)
