#pragma once

#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"

#include <QWidget>

namespace vimble {

// A short privacy statement after its symbol, in the privacy green; it wraps rather than being
// cut, with the symbol on its first line. The font is inherited.
class PrivacyLine : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    PrivacyLine(QString text, QString symbol, QWidget* parent = nullptr);
    explicit PrivacyLine(const PrivacyStatement& statement, QWidget* parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    QString m_symbol;
};

} // namespace vimble
