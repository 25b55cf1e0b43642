#pragma once

#include "Platform/Storage/UserDefaults.h"

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace vimble {

// Snapshot mode: any launch argument beginning with "--snapshot-" shows or exports one of the
// app's screens with sample data instead of starting normally. These are the argument tests every
// part of that mode uses, the throw-away defaults domain and the borderless presentation.
namespace OrlinSnapshot {

// How much a presented screen is magnified.
inline constexpr int scale = 2;

enum class Surface { menu, welcome };

// The process's arguments as main received them, the program first. Set once before anything
// asks; until then there are none.
void setLaunchArguments(QList<QByteArray> arguments);
void setLaunchArguments(int argc, const char* const* argv);
[[nodiscard]] const QList<QByteArray>& launchArguments();

// Some argument equals this one exactly.
[[nodiscard]] bool hasArgument(const QString& argument);
// Some argument begins with "--snapshot-".
[[nodiscard]] bool isActive();
// The argument right after the first one equal to this one, whatever it is; none when absent or
// last. A value that is not valid UTF-8 reads as empty text, which no option accepts.
[[nodiscard]] std::optional<QString> argumentValue(const QString& argument);

// The domain's defaults with everything stored in it removed.
[[nodiscard]] std::unique_ptr<UserDefaults> emptyDefaults(const QString& domain);

// The name followed by " Snapshot".
[[nodiscard]] QString title(const QString& name);

// The index of the screen with the highest pixel ratio, the first among equals; none without one.
[[nodiscard]] std::optional<qsizetype> preferredScreen(const QList<qreal>& pixelRatios);
// Where a window of this size stands centred in the area.
[[nodiscard]] QPoint centredOrigin(const QRect& area, const QSize& size);
// Centres the window on the preferred screen's available area; the size stays.
void center(QWidget* window);

// Whether the presentation drops this event: presses, releases, clicks, wheel, keys, context
// menus, touch and drops. Moves, enter and leave pass, so hovering still shows.
[[nodiscard]] bool dropsEvent(QEvent::Type type);

// Shows the content live on its plate, magnified, in a borderless window that cannot be
// operated, centred, in front; the app keeps running. A window shown earlier stays on screen.
// Returns the window.
QWidget* show(std::unique_ptr<QWidget> content, const QString& name, Surface surface);

} // namespace OrlinSnapshot
} // namespace vimble
