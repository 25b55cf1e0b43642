/*
 * Defines the update checker's log category with the name "commerceupdates".
 */
#include "OrlinCommerceUpdates/UpdatesLog.h"

VIMBLE_LOG_CATEGORY(lcUpdates, "commerceupdates")
