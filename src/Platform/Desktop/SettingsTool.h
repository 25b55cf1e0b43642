#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vimble {

// The desktop's settings tool (`gsettings`), run in a process of its own: reading the settings in
// this one would keep GIO's settings back end resident, with its modules and, under dconf, a bus
// connection and three threads.
struct SettingsTool {
    QString program = QStringLiteral("gsettings");
    // The tool's environment; the process's own when empty.
    QProcessEnvironment environment;

    using Done = std::function<void(std::optional<QByteArray> printed)>;

    // Runs the tool without waiting. `done` gets what it printed when it exited with 0, and none
    // when it failed or could not be started; it is not called once `context` is gone.
    void run(const QStringList& arguments, QObject* context, Done done) const;
    // The same, waiting for the answer: for callers that cannot go on without it.
    [[nodiscard]] std::optional<QByteArray> runAndWait(const QStringList& arguments) const;

    // A printed string (quoted, with escapes), or none for anything else.
    [[nodiscard]] static std::optional<QString> printedString(const QByteArray& printed);
    // A printed array of strings ("['a', 'b']", "@as []"), or none for anything else.
    [[nodiscard]] static std::optional<QStringList> printedStrings(QStringView printed);
};

} // namespace vimble
