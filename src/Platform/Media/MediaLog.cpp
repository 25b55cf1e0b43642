/*
 * Defines the lcMedia log category under the name platform.media.
 */
#include "Platform/Media/MediaLog.h"

VIMBLE_LOG_CATEGORY(lcMedia, "platform.media")
