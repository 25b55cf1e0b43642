/*
 * Defines the platform.storage log category that the header declares.
 */
#include "Platform/Storage/StorageLog.h"

VIMBLE_LOG_CATEGORY(lcStorage, "platform.storage")
