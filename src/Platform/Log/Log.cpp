#include "Platform/Log/Log.h"

VIMBLE_LOG_CATEGORY(lcApp, "app")
VIMBLE_LOG_CATEGORY(lcLogin, "login")
VIMBLE_LOG_CATEGORY(lcRecording, "Recording")
VIMBLE_LOG_CATEGORY(lcUpdates, "updates")
