/*
 * Keeps one image's marks and crop together with a history of earlier states. Each change (add,
 * update, remove, setCrop) first checks that it can apply and returns untouched if not. Otherwise
 * it calls recordUndoStep to push a snapshot of the marks and crop, then mutates; undo pops the
 * latest snapshot and restores both. The history holds at most maxUndoSteps entries, dropping the
 * oldest. Numbered marks draw their numbers from nextNumber, and removing one shifts the higher
 * numbers down so the sequence stays gapless.
 */
#include "VimbleCore/AnnotationDocument.h"

#include "VimbleCore/CropGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vimble {
namespace {

// Compares coordinates exactly, field by field; two absent rects are equal, and one absent against
// one present is unequal.
bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->x() == b->x() && a->y() == b->y() && a->width() == b->width() &&
           a->height() == b->height();
}

} // namespace

bool AnnotationDocument::Snapshot::operator==(const Snapshot& other) const {
    return marks == other.marks && sameRect(cropRect, other.cropRect);
}

bool AnnotationDocument::operator==(const AnnotationDocument& other) const {
    return m_marks == other.m_marks && sameRect(m_cropRect, other.m_cropRect) &&
           m_undoStack == other.m_undoStack;
}

// Any mark carrying a number counts, whatever its tool: numbers 2 and 5 give 6, no numbered marks
// give 1.
std::optional<std::int64_t> AnnotationDocument::nextNumber() const {
    std::optional<std::int64_t> largest;
    for (const AnnotationMark& mark : m_marks) {
        if (mark.number && (!largest || *mark.number > *largest)) {
            largest = mark.number;
        }
    }
    if (!largest) {
        return 1;
    }
    // At the int64 maximum there is no next number, so callers refuse rather than wrap to a
    // negative value.
    if (*largest == std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
    }
    return *largest + 1;
}

// Called just before each mutation, so the snapshot holds the state being left; the 101st entry
// pushes out the oldest, keeping at most 100.
void AnnotationDocument::recordUndoStep() {
    m_undoStack.append(Snapshot{m_marks, m_cropRect});
    if (m_undoStack.size() > maxUndoSteps) {
        m_undoStack.removeFirst();
    }
}

void AnnotationDocument::add(const AnnotationMark& mark) {
    if (!mark.isValid()) {
        return;
    }
    // A mark whose id is already present is ignored, with no undo step.
    const bool present = std::any_of(m_marks.cbegin(), m_marks.cend(),
                                     [&](const AnnotationMark& m) { return m.id == mark.id; });
    if (present) {
        return;
    }
    AnnotationMark added = mark;
    // A number mark without a number gets the next one; if none is left, the whole add is dropped
    // before any undo step is recorded.
    if (added.tool == AnnotationTool::number && !added.number) {
        added.number = nextNumber();
        if (!added.number) {
            return;
        }
    }
    recordUndoStep();
    m_marks.append(added);
}

void AnnotationDocument::update(const AnnotationID& id, const AnnotationMark& mark) {
    if (!mark.isValid() || mark.id != id) {
        return;
    }
    const auto found = std::find_if(m_marks.cbegin(), m_marks.cend(),
                                    [&](const AnnotationMark& m) { return m.id == id; });
    if (found == m_marks.cend()) {
        return;
    }
    AnnotationMark replacement = mark;
    if (replacement.tool == AnnotationTool::number && !replacement.number) {
        // Keeps the number the stored mark already had, or 1 if it had none.
        replacement.number = found->number.value_or(1);
    }
    // Compared after the number is filled in: a copy without its number is no change.
    if (*found == replacement) {
        return;
    }
    // By index after the snapshot: an iterator taken before would write into the shared copy.
    const qsizetype index = found - m_marks.cbegin();
    recordUndoStep();
    m_marks[index] = replacement;
}

void AnnotationDocument::remove(const AnnotationID& id) {
    const auto found = std::find_if(m_marks.cbegin(), m_marks.cend(),
                                    [&](const AnnotationMark& m) { return m.id == id; });
    if (found == m_marks.cend()) {
        return;
    }
    // Only a removed number-tool mark that carried a number shifts the others. For example,
    // removing 2 from 1, 2, 3 leaves 1, 2; numbers on other tools are never shifted.
    const bool renumber = found->tool == AnnotationTool::number && found->number.has_value();
    const std::int64_t removedNumber = found->number.value_or(0);
    QList<AnnotationMark> remaining;
    remaining.reserve(m_marks.size());
    for (const AnnotationMark& mark : m_marks) {
        if (mark.id == id) {
            continue;
        }
        AnnotationMark kept = mark;
        if (renumber && kept.tool == AnnotationTool::number && kept.number &&
            *kept.number > removedNumber) {
            kept.number = *kept.number - 1;
        }
        remaining.append(kept);
    }
    // Recorded after building the new list but before assigning it, so the snapshot still sees the
    // marks including the removed one.
    recordUndoStep();
    m_marks = std::move(remaining);
}

void AnnotationDocument::undo() {
    if (m_undoStack.isEmpty()) {
        return;
    }
    // The popped step is discarded, so there is no redo.
    Snapshot last = m_undoStack.takeLast();
    m_marks = std::move(last.marks);
    m_cropRect = last.cropRect;
}

// An empty rect clears the crop. A rect that CropGeometry::normalized rejects is ignored, and one
// equal to the image bounds becomes no crop; no step is recorded when the result equals the
// current crop.
void AnnotationDocument::setCrop(const std::optional<QRectF>& rect, const QRectF& imageBounds) {
    std::optional<QRectF> crop;
    if (rect) {
        crop = CropGeometry::normalized(*rect, imageBounds);
        if (!crop) {
            return;
        }
        if (sameRect(crop, imageBounds)) {
            crop.reset();
        }
    }
    if (sameRect(crop, m_cropRect)) {
        return;
    }
    recordUndoStep();
    m_cropRect = crop;
}

} // namespace vimble
