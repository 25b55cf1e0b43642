#pragma once

#include "Platform/Media/MediaEngine.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace vimble {

// The media engine of the media module, a shared object beside the program, opened on the first
// call and kept for the life of the process: the program maps the media libraries only once a
// movie is recorded, checked, joined or shown. Without a usable module every call fails with the
// reason (a converter or encoder error, a MediaError, no movie) and nothing else goes wrong.
class LoadedMediaEngine final : public MediaEngine {
public:
    // The module file's name, in the program's module folder.
    static constexpr char moduleFileName[] = "vimble-media.so";

    // The module's path as bytes: a folder's name need not be text.
    explicit LoadedMediaEngine(QByteArray modulePath);
    // The module found from the running program's own location (through /proc/self/exe, never
    // through the current folder or the environment).
    [[nodiscard]] static LoadedMediaEngine& beside();

    // Opens the module on the first call; its engine, or why there is none.
    [[nodiscard]] Result<MediaEngine*, QString> engine();

    Result<std::unique_ptr<Converter>, QString> makeConverter(QSize source, QSize output,
                                                              int threads) override;
    Result<std::unique_ptr<Encoder>, QString> makeEncoder(int fd, SegmentEncoderSettings settings,
                                                          SegmentEncoderReports reports) override;
    bool isPlayableMovie(const QString& path) override;
    std::optional<QImage> movieFirstFrame(const QString& path, QSize bound) override;
    QCoro::Task<AssemblyResult> assemble(int folderFd, QList<QByteArray> segments,
                                         QByteArray output, CancellationToken token,
                                         ContinuousClock& clock, Executor& executor) override;

private:
    void open();

    const QByteArray m_path;
    std::once_flag m_opened;
    MediaEngine* m_engine = nullptr;
    QString m_error;
};

} // namespace vimble
