#pragma once

#include "Base/Result.h"
#include "OrlinCommerceUpdatesCore/AppVersion.h"
#include "OrlinCommerceUpdatesCore/UpdateFailure.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace vimble {

// The version feed ("versions.json"): a JSON object {"format": 1, "apps": {key: "1.3"}} of at
// most byteLimit bytes. Members of "apps" whose value is not a version text are dropped; other
// members of the document are ignored.
struct UpdateManifest {
    static constexpr int formatVersion = 1;
    static constexpr qsizetype byteLimit = 65536;

    std::map<QString, AppVersion> versions;

    // unreadable: over the limit, not JSON in UTF-8, not an object, "format" not an integer or
    // "apps" not an object (this wins over an unknown format); unknownFormat: "format" is not 1.
    [[nodiscard]] static Result<UpdateManifest, UpdateFailure> fromBytes(const QByteArray& bytes);

    bool operator==(const UpdateManifest&) const = default;
};

} // namespace vimble
