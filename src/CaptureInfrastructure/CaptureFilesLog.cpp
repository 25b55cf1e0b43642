/*
 * Defines the lcCaptureFiles category, under the name "captureinfrastructure", that the header
 * declares.
 */
#include "CaptureInfrastructure/CaptureFilesLog.h"

VIMBLE_LOG_CATEGORY(lcCaptureFiles, "captureinfrastructure")
