#pragma once

#include "Platform/Log/Log.h"

// The media modules' category: the engine's loader and the codecs built on it.
VIMBLE_DECLARE_LOG_CATEGORY(lcMedia)
