#pragma once

#include "Platform/Log/Log.h"

// The capture files' category: failures they swallow on purpose get one line here.
VIMBLE_DECLARE_LOG_CATEGORY(lcCaptureFiles)
