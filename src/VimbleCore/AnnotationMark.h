#pragma once

#include "Base/RawValue.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace vimble {

// In the order of the editor's tool picker.
enum class AnnotationTool { arrow, line, rectangle, ellipse, number, text, highlight, redact };

template <>
struct EnumCases<AnnotationTool> {
    static constexpr std::array<std::pair<AnnotationTool, std::string_view>, 8> table{{
        {AnnotationTool::arrow, "arrow"},
        {AnnotationTool::line, "line"},
        {AnnotationTool::rectangle, "rectangle"},
        {AnnotationTool::ellipse, "ellipse"},
        {AnnotationTool::number, "number"},
        {AnnotationTool::text, "text"},
        {AnnotationTool::highlight, "highlight"},
        {AnnotationTool::redact, "redact"},
    }};
};

// Tools drawn as the stroked outline of a path; the editor widens their selection outline.
[[nodiscard]] constexpr bool isStrokedShape(AnnotationTool tool) {
    return tool == AnnotationTool::line || tool == AnnotationTool::rectangle ||
           tool == AnnotationTool::ellipse;
}

// In the order of the editor's colour choice; drawn colour values belong to the rasterizer.
enum class AnnotationColor { pink, red, yellow, green, blue, black };

template <>
struct EnumCases<AnnotationColor> {
    static constexpr std::array<std::pair<AnnotationColor, std::string_view>, 6> table{{
        {AnnotationColor::pink, "pink"},
        {AnnotationColor::red, "red"},
        {AnnotationColor::yellow, "yellow"},
        {AnnotationColor::green, "green"},
        {AnnotationColor::blue, "blue"},
        {AnnotationColor::black, "black"},
    }};
};

// The end of an arrow mark that carries the head.
enum class ArrowHead { start, end };

template <>
struct EnumCases<ArrowHead> {
    static constexpr std::array<std::pair<ArrowHead, std::string_view>, 2> table{{
        {ArrowHead::start, "start"},
        {ArrowHead::end, "end"},
    }};
};

// The end of an arrow or line that a handle grabs.
enum class ArrowEndpoint { start, end };

struct AnnotationID {
    QUuid rawValue;

    [[nodiscard]] static AnnotationID generate() { return {QUuid::createUuid()}; }

    bool operator==(const AnnotationID&) const = default;
};

[[nodiscard]] inline size_t qHash(const AnnotationID& id, size_t seed = 0) noexcept {
    return qHash(id.rawValue, seed);
}

// One mark in image pixels, y down.
struct AnnotationMark {
    AnnotationID id;
    AnnotationTool tool = AnnotationTool::arrow;
    QPointF start;
    QPointF end;
    QString text;
    AnnotationColor color = AnnotationColor::red;
    ArrowHead arrowHead = ArrowHead::end;
    std::optional<std::int64_t> number;

    // The box spanned by start and end.
    [[nodiscard]] QRectF rect() const;
    [[nodiscard]] bool isValid() const;

    // Geometry (AnnotationGeometry.cpp). Each returns the mark unchanged, or none, when it
    // cannot apply; an invalid mark never changes.

    // Moves by the offset, kept inside the image.
    [[nodiscard]] AnnotationMark moved(QPointF offset, const QRectF& imageRect) const;
    // The end of an arrow or line within the tolerance of the point; a tie gives end.
    [[nodiscard]] std::optional<ArrowEndpoint> endpoint(QPointF point, double tolerance) const;
    // Drags one end of an arrow or line; the other end stays. The limit (the crop, or the
    // whole image) applies only with Shift.
    [[nodiscard]] AnnotationMark movingEndpoint(ArrowEndpoint grabbed, bool shift,
                                                const std::optional<QRectF>& limit, QPointF pointer,
                                                const QRectF& imageRect) const;
    // Box corners of a rectangle or ellipse: top-left, top-right, bottom-right, bottom-left.
    [[nodiscard]] QList<QPointF> corners() const;
    // The nearest corner within the tolerance; the first wins a tie.
    [[nodiscard]] std::optional<QPointF> corner(QPointF point, double tolerance) const;
    // Drags a corner of a rectangle or ellipse; the opposite corner stays.
    [[nodiscard]] AnnotationMark movingCorner(bool shift, QPointF grabbedCorner, QPointF pointer,
                                              const QRectF& imageRect) const;

    // Exact comparison: QPointF's own operator== is fuzzy.
    bool operator==(const AnnotationMark& other) const;
};

} // namespace vimble

template <>
struct std::hash<vimble::AnnotationID> {
    size_t operator()(const vimble::AnnotationID& id) const noexcept { return qHash(id.rawValue); }
};
