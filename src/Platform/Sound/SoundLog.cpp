/*
 * Defines the sound log category that the capture sound player writes to.
 */
#include "Platform/Sound/SoundLog.h"

VIMBLE_LOG_CATEGORY(lcSound, "platform.sound")
