#pragma once

#include "OrlinUI/LayoutParts.h"

#include <QPointer>

#include <QString>
#include <QWidget>
#include <optional>

namespace vimble {

enum class NoticeKind { warning, waiting, info };

[[nodiscard]] QString rawValue(NoticeKind kind);
[[nodiscard]] std::optional<NoticeKind> noticeKindFromRawValue(const QString& raw);

// A message with a symbol saying what kind it is, and optionally a trailing control, on a
// lightly filled card as wide as it is given. Without a trailing control it reads as one
// element; with one, the control stays reachable on its own.
class InlineNotice : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    // The notice takes ownership of the trailing control.
    InlineNotice(NoticeKind kind, QString text, QWidget* trailing = nullptr,
                 QWidget* parent = nullptr);

    [[nodiscard]] NoticeKind kind() const { return m_kind; }
    [[nodiscard]] const QString& text() const { return m_text; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Geometry {
        QRectF symbol;
        QRectF text;
        QRectF trailing;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;
    [[nodiscard]] QString symbolName() const;

    NoticeKind m_kind;
    QString m_text;
    QPointer<QWidget> m_trailing;
};

} // namespace vimble
