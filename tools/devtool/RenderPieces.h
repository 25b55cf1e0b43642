#pragma once

// The pieces `render` draws: each with its settings and a maker that builds it from them.

#include "OrlinUI/LayoutParts.h"

#include <QColor>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace vimble::devtool {

// The --set values of one render; a value that does not parse is recorded as an error.
class RenderSettings {
public:
    explicit RenderSettings(QMap<QString, QString> values)
        : m_values(std::move(values)) {}

    [[nodiscard]] bool has(const QString& name) const { return m_values.contains(name); }
    [[nodiscard]] QString text(const QString& name, const QString& fallback) const;
    [[nodiscard]] int integer(const QString& name, int fallback, int minimum, int maximum) const;
    [[nodiscard]] bool flag(const QString& name, bool fallback) const;
    [[nodiscard]] QSize size(const QString& name, QSize fallback) const;
    [[nodiscard]] QColor color(const QString& name, const QColor& fallback) const;
    // One of the given words.
    [[nodiscard]] QString choice(const QString& name, const QStringList& words) const;

    // Records the named value as bad.
    void reject(const QString& name) const;
    [[nodiscard]] const QStringList& errors() const { return m_errors; }

private:
    QMap<QString, QString> m_values;
    mutable QStringList m_errors;
};

struct RenderPiece {
    QString name;
    QStringList settings;
    // Pieces that fill a width (cards, rows, notices) take --width; others size themselves.
    bool takesWidth = false;
    // Whether the piece, so set, is one accessibility element (its label is printed).
    std::function<bool(const RenderSettings&)> oneElement;
    std::function<std::unique_ptr<QWidget>(const RenderSettings&)> make;
};

[[nodiscard]] const QList<RenderPiece>& renderPieces();

// Adds pieces kept in files of their own: static const RenderPieceRegistration r{{...}};
struct RenderPieceRegistration {
    explicit RenderPieceRegistration(RenderPiece piece);
};

// The layout parts of a built piece, in its own points.
[[nodiscard]] QList<LayoutPart> partsOf(const QWidget& piece);

} // namespace vimble::devtool
