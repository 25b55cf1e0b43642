/*
 * Defines the application's log category under the name "app".
 */
#include "Vimble/AppLog.h"

VIMBLE_LOG_CATEGORY(lcApp, "app")
