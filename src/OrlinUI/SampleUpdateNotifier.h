#pragma once

#include "OrlinUI/UpdateNotifier.h"

#include <QStringList>

namespace vimble {

// The maker's download location fixed at build time (empty when the build has none), and its
// downloads page: origin + "/downloads/". The update checker links to the same place.
[[nodiscard]] QUrl makerDownloadOrigin();
[[nodiscard]] QUrl makerDownloadsPage(const QUrl& origin);

// A fixed offer for preview runs: version "1.1" on the maker's downloads page. It never checks;
// set aside, it offers nothing again.
class SampleUpdateNotifier : public UpdateNotifier {
    Q_OBJECT
public:
    explicit SampleUpdateNotifier(QObject* parent = nullptr);

    // The launch argument that asks for it, and whether the arguments hold it exactly.
    static constexpr char launchArgument[] = "--snapshot-update";
    [[nodiscard]] static bool isRequested(const QStringList& arguments);

    [[nodiscard]] const std::optional<AvailableUpdate>& available() const override {
        return m_available;
    }
    void checkIfDue() override {}
    void setAside() override;

private:
    std::optional<AvailableUpdate> m_available;
};

} // namespace vimble
