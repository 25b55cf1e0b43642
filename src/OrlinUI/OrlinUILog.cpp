/*
 * Defines the interface kit's log category under the name "ui".
 */
#include "OrlinUI/OrlinUILog.h"

VIMBLE_LOG_CATEGORY(lcOrlinUI, "ui")
