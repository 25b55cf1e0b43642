/*
 * Defines the log category of the sound server client code.
 */
#include "Platform/Pulse/PulseLog.h"

VIMBLE_LOG_CATEGORY(lcPulse, "platform.pulse")
