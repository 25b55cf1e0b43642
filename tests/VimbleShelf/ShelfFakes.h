#pragma once

#include "Platform/Async/Executor.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/OneShot.h"
#include "VimbleShelf/CaptureShelf.h"
#include "VimbleShelf/ShelfFileActions.h"
#include "VimbleShelf/ShelfThumbnailer.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vimble::test {

// Records what the shelf asked of the desktop.
class FakeFileActions : public ShelfFileActions {
public:
    void open(const QUrl& file) override { calls.push_back("open " + name(file)); }
    void reveal(const QUrl& file) override { calls.push_back("reveal " + name(file)); }
    [[nodiscard]] bool moveToTrash(const QUrl& file) override {
        calls.push_back("trash " + name(file));
        return trashSucceeds;
    }
    void beep() override { calls.push_back("beep"); }

    static std::string name(const QUrl& file) { return file.fileName().toStdString(); }

    std::vector<std::string> calls;
    bool trashSucceeds = true;
};

// A picture whose colour tells the revision it was made from.
class FakeThumbnails : public ShelfThumbnailing {
public:
    [[nodiscard]] QCoro::Task<ShelfThumbnail> thumbnail(CaptureArtifact artifact) override {
        co_return picture(artifact.revision());
    }
    [[nodiscard]] static ShelfThumbnail picture(std::uint64_t revision) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(int(revision * 40 % 256), 0, 0));
        return {image, QString()};
    }
};

class FakePanel : public ShelfPresenting {
public:
    struct State {
        int presented = 0;
        int placed = 0;
        bool shown = false;
    };
    explicit FakePanel(std::shared_ptr<State> state)
        : m_state(std::move(state)) {}
    void present(QScreen*) override {
        ++m_state->presented;
        m_state->shown = true;
    }
    void place(QScreen*) override { ++m_state->placed; }
    void dismiss() override { m_state->shown = false; }

private:
    std::shared_ptr<State> m_state;
};

// A shelf on a manual executor and a fake clock, with fake desktop services.
struct ShelfRig {
    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    std::shared_ptr<FakeFileActions> files = std::make_shared<FakeFileActions>();
    std::shared_ptr<FakePanel::State> panel = std::make_shared<FakePanel::State>();
    std::vector<ShelfEditRequest> edits;
    std::unique_ptr<CaptureShelf> shelf;
    // A write a test leaves waiting fails when the rig ends, so its task does not outlive it.
    std::vector<OneShot<std::optional<CaptureArtifact>>> pendingWrites;

    ShelfRig() {
        ShelfServices services;
        services.files = files;
        services.thumbnails = std::make_shared<FakeThumbnails>();
        services.clock = &clock;
        services.executor = &executor;
        services.makePanel = [state = panel](CaptureShelf&) {
            return std::make_unique<FakePanel>(state);
        };
        services.screenUnderMouse = [] { return nullptr; };
        shelf = std::make_unique<CaptureShelf>(
            [this](ShelfEditRequest request) { edits.push_back(std::move(request)); },
            std::move(services));
    }
    // The shelf's ticker sleeps on the fake clock; dropping the shelf cancels it, and the
    // cancelled task only finishes (and frees its frame) when the executor runs once more.
    // Delivering to an already delivered write changes nothing.
    ~ShelfRig() {
        for (const auto& outcome : pendingWrites) {
            outcome.deliver(std::nullopt);
        }
        executor.runUntilIdle();
        shelf.reset();
        executor.runUntilIdle();
    }
    ShelfRig(const ShelfRig&) = delete;
    ShelfRig& operator=(const ShelfRig&) = delete;

    static CaptureArtifact image(const QString& name, std::uint64_t revision = 0,
                                 ArtifactID id = ArtifactID::generate()) {
        return CaptureArtifact(id, QUrl::fromLocalFile(QStringLiteral("/captures/") + name),
                               ArtifactContentType::image(ImageFormat::png), revision, 1);
    }

    ArtifactID addSaved(const CaptureArtifact& artifact) {
        auto add = [this, artifact]() -> QCoro::Task<> {
            co_await shelf->addSaved(artifact, nullptr, nullptr);
        };
        startTask(std::move(add), executor);
        executor.runUntilIdle();
        return artifact.id();
    }

    // A write that ends when the test delivers its artifact, or fails on none.
    struct Write {
        OneShot<std::optional<CaptureArtifact>> outcome;
        TaskHandle<CaptureStoreResult<CaptureArtifact>> handle;
    };
    Write startWrite() {
        OneShot<std::optional<CaptureArtifact>> outcome(executor);
        pendingWrites.push_back(outcome);
        auto run = [outcome]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
            const std::optional<CaptureArtifact> written = co_await outcome.wait();
            if (!written) {
                co_return CaptureFileStoreError::publicationFailed;
            }
            co_return *written;
        };
        return {outcome, startTask(std::move(run), executor)};
    }

    [[nodiscard]] std::vector<QString> visibleNames() const {
        std::vector<QString> names;
        for (const ShelfItem& item : shelf->visibleItems()) {
            names.push_back(item.artifact.fileName());
        }
        return names;
    }

    [[nodiscard]] double remaining(const ArtifactID& id) const {
        const auto& left = shelf->queue().lifetime().remaining();
        const auto it = left.find(id);
        return it == left.end() ? -1 : it->second;
    }

    void advance(std::chrono::seconds step) {
        clock.advance(step);
        executor.runUntilIdle();
    }
};

} // namespace vimble::test
