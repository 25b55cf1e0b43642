// Checks of the test harness itself: the private home, and the private X session of e2e tests.

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Each variable must start with the private home, because rfind(root, 0) returns 0 only for a
// prefix match. The runtime folder must be mode 0700 exactly, and Qt's own config location must
// also resolve inside the home.
TEST(HarnessTest, HomeAndXdgFoldersArePrivate) {
    const std::string root = vimble::test::testHome().string();
    ASSERT_FALSE(root.empty());
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_EQ(std::string(value).rfind(root, 0), 0u) << variable << "=" << value;
    }
    struct stat info {};
    ASSERT_EQ(::stat(std::getenv("XDG_RUNTIME_DIR"), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                    .startsWith(QString::fromStdString(root)));
}

struct XcbDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
template <class T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
// xcb allocates replies with malloc and the caller frees them with free, so Reply owns each one
// through a unique_ptr with FreeDeleter.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Interns the name and waits for the reply. only_if_exists is 0, so an absent atom is created. A
// failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Asks for up to 1024 32-bit units of the root's client list. The value length is in bytes, so
// dividing by 4 gives the window count. Without a reply the list is empty.
std::vector<xcb_window_t> clientList(xcb_connection_t* c, xcb_window_t root) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr));
    if (!reply) {
        return {};
    }
    auto* windows = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    return {windows, windows + xcb_get_property_value_length(reply.get()) / 4};
}

// Climbs parents until the one directly under the root, which is the frame a reparenting window
// manager puts around the window. A failed query stops at the current window.
xcb_window_t topLevelAncestor(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) {
            return window;
        }
        window = tree->parent;
    }
}

TEST(XSessionE2E, MappedWindowIsManagedAndTrayHostRuns) {
    // The test makes sense only inside the private X session, which is marked by this variable.
    // Anywhere else it fails at once.
    ASSERT_NE(std::getenv("VIMBLE_XSESSION"), nullptr) << "not inside the private X session";
    std::unique_ptr<xcb_connection_t, XcbDeleter> c(xcb_connect(nullptr, nullptr));
    ASSERT_EQ(xcb_connection_has_error(c.get()), 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    const xcb_window_t root = screen->root;

    // The window manager and the tray host announce themselves through root properties and a
    // selection owner.
    Reply<xcb_get_selection_owner_reply_t> tray;
    // Polls the tray selection owner up to 100 times, 50 ms apart, for about five seconds in all,
    // because the tray host may still be starting.
    for (int i = 0; i < 100; ++i) {
        tray.reset(xcb_get_selection_owner_reply(
            c.get(), xcb_get_selection_owner(c.get(), atom(c.get(), "_NET_SYSTEM_TRAY_S0")),
            nullptr));
        if (tray && tray->owner != XCB_WINDOW_NONE) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(tray);
    EXPECT_NE(tray->owner, static_cast<xcb_window_t>(XCB_WINDOW_NONE)) << "no tray host";

    const xcb_window_t window = xcb_generate_id(c.get());
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, window, root, 100, 100, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(c.get(), window);
    xcb_flush(c.get());

    bool managed = false;
    // Waits the same five seconds at most for the window manager to list the new window among its
    // clients.
    for (int i = 0; i < 100 && !managed; ++i) {
        for (xcb_window_t client : clientList(c.get(), root)) {
            managed = managed || client == window;
        }
        if (!managed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_TRUE(managed) << "window not in _NET_CLIENT_LIST";

    // A managed window is reparented into a frame, so its top-level ancestor must be a direct
    // child of the root, not the window itself.
    const xcb_window_t frame = topLevelAncestor(c.get(), window, root);
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), root), nullptr));
    ASSERT_TRUE(tree);
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const std::vector<xcb_window_t> rootChildren(
        children, children + xcb_query_tree_children_length(tree.get()));
    EXPECT_NE(std::find(rootChildren.begin(), rootChildren.end(), frame), rootChildren.end());
}

} // namespace
