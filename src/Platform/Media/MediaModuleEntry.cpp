// Built into the media module only: the entry LoadedMediaEngine looks up.

#include "Platform/Media/LibraryMediaEngine.h"

extern "C" __attribute__((visibility("default"))) vimble::MediaEngine*
vimble_media_engine(int interfaceVersion) {
    if (interfaceVersion != vimble::MediaEngine::interfaceVersion) {
        return nullptr;
    }
    return &vimble::libraryMediaEngine();
}
