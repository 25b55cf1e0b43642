/*
 * Defines the lcDesktop log category, named platform.desktop.
 */
#include "Platform/Desktop/DesktopLog.h"

VIMBLE_LOG_CATEGORY(lcDesktop, "platform.desktop")
