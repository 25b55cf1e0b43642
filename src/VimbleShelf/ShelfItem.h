#pragma once

#include "Base/RawValue.h"
#include "CaptureInfrastructure/CaptureFileStoreError.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/CaptureArtifact.h"
#include "VimbleCore/FileAccessLease.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

class CaptureFileStore;

// What a card shows: the capture's picture, or a symbol when none could be made.
struct ShelfThumbnail {
    QImage image;
    QString symbol; // used when the image is null

    bool operator==(const ShelfThumbnail&) const = default;
};

// One capture on the shelf. Its identity is its artifact's id.
struct ShelfItem {
    // The reserved artifact while the file is pending, the written one afterwards.
    CaptureArtifact artifact;
    ShelfThumbnail thumbnail;
    // The save folder's lease, held as long as the item and handed on to editing and dragging.
    std::shared_ptr<const FileAccessLease> access;
    // Handed to the editor, which replaces the file through it.
    std::shared_ptr<CaptureFileStore> store;
    // The file's write while it is pending.
    std::optional<TaskHandle<CaptureStoreResult<CaptureArtifact>>> writing;

    [[nodiscard]] const ArtifactID& id() const { return artifact.id(); }
};

// An edit the shelf hands to the application's editor.
struct ShelfEditRequest {
    CaptureArtifact artifact;
    std::shared_ptr<const FileAccessLease> access;
    std::shared_ptr<CaptureFileStore> store;
    std::function<void(const CaptureArtifact&)> completion;

    // Passes a saved artifact to the completion only when it is this request's capture.
    void complete(const CaptureArtifact& saved) const {
        if (saved.id() == artifact.id() && completion) {
            completion(saved);
        }
    }
};

enum class ShelfFileAction { open, edit, reveal, trash };

template <>
struct EnumCases<ShelfFileAction> {
    static constexpr std::array<std::pair<ShelfFileAction, std::string_view>, 4> table{{
        {ShelfFileAction::open, "open"},
        {ShelfFileAction::edit, "edit"},
        {ShelfFileAction::reveal, "reveal"},
        {ShelfFileAction::trash, "trash"},
    }};
};

} // namespace vimble
