#pragma once

#include "VimbleCore/AnnotationMark.h"

#include <QList>
#include <QRectF>

#include <cstdint>
#include <optional>

namespace vimble {

// The marks of one image, an optional crop and the undo history, in image pixels. Operations
// that cannot apply leave the document as it was and record no undo step.
class AnnotationDocument {
public:
    static constexpr qsizetype maxUndoSteps = 100;

    struct Snapshot {
        QList<AnnotationMark> marks;
        std::optional<QRectF> cropRect;

        bool operator==(const Snapshot& other) const;
    };

    [[nodiscard]] const QList<AnnotationMark>& marks() const { return m_marks; }
    // Whole image pixels, or none when the whole image stays.
    [[nodiscard]] const std::optional<QRectF>& cropRect() const { return m_cropRect; }
    // Oldest first.
    [[nodiscard]] const QList<Snapshot>& undoStack() const { return m_undoStack; }
    [[nodiscard]] bool canUndo() const { return !m_undoStack.isEmpty(); }

    // One above the largest number any mark carries; none once that would overflow.
    [[nodiscard]] std::optional<std::int64_t> nextNumber() const;

    void add(const AnnotationMark& mark);
    void update(const AnnotationID& id, const AnnotationMark& mark);
    // Removing a numbered step closes the gap in the numbers above it.
    void remove(const AnnotationID& id);
    void undo();
    // A crop covering the whole image counts as none. Marks are neither moved nor clipped.
    void setCrop(const std::optional<QRectF>& rect, const QRectF& imageBounds);

    bool operator==(const AnnotationDocument& other) const;

private:
    void recordUndoStep();

    QList<AnnotationMark> m_marks;
    std::optional<QRectF> m_cropRect;
    QList<Snapshot> m_undoStack;
};

} // namespace vimble
