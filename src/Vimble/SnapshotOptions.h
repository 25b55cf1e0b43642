#pragma once

#include "VimbleCore/CaptureShortcut.h"

#include <QPointF>
#include <QSize>
#include <QString>

#include <optional>

namespace vimble {

// The values of the "--snapshot-" options, read from the launch arguments. A value that does
// not read never fails a run: its default applies.
namespace SnapshotOptions {

// Whole decimal numbers with an optional sign and nothing else.
[[nodiscard]] std::optional<qint64> readInteger(const QString& text);
// A finite decimal number in the C locale filling the whole text, no leading white space.
[[nodiscard]] std::optional<double> readDecimal(const QString& text);

// "--snapshot-width" and "--snapshot-height": 984 by 640 unless they read, else within 960–1600
// by 420–1200.
[[nodiscard]] QSize editorSize();
// "--snapshot-count": 3 unless it reads, else within 1–5.
[[nodiscard]] int shelfCount();
// "--snapshot-pointer": exactly two numbers after dropping empty pieces and pieces that do not
// read, else (400, 240).
[[nodiscard]] QPointF pointer();
// "--snapshot-selection-mode": "drag", "area", "window" or "recording", anything else "drag".
[[nodiscard]] QString selectionMode();
// "--snapshot-backdrop": "sample", "white" or "black", anything else "sample".
[[nodiscard]] QString backdrop();
// The action row's shortcut: none with "--snapshot-shortcut-none" (also beside
// "--snapshot-shortcut-long"), all four modifiers and Space with "--snapshot-shortcut-long",
// else the screen capture's default.
[[nodiscard]] CaptureShortcut actionRowShortcut();
// "--snapshot-welcome-height" when it reads.
[[nodiscard]] std::optional<double> welcomeHeight();

} // namespace SnapshotOptions
} // namespace vimble
