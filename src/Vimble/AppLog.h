#pragma once

#include "Platform/Log/Log.h"

// The program's category (src/Vimble).
VIMBLE_DECLARE_LOG_CATEGORY(lcApp)
