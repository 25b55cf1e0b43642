/*
 * Defines the "recording" log category that the header declares.
 */
#include "VimbleRecording/RecordingLog.h"

VIMBLE_LOG_CATEGORY(lcRecording, "recording")
