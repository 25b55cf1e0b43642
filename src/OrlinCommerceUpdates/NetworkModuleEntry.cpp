// Built into the network module only: the entry ModuleUpdateFeed looks up.

#include "OrlinCommerceUpdates/SiteUpdateFeed.h"

extern "C" __attribute__((visibility("default"))) vimble::UpdateFeed*
vimble_update_feed(int interfaceVersion, const QUrl& origin) {
    if (interfaceVersion != vimble::UpdateFeed::interfaceVersion) {
        return nullptr;
    }
    return new vimble::SiteUpdateFeed(origin);
}
