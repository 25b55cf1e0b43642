#pragma once

#include "OrlinUI/BrandFocus.h"
#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"

#include <QPointer>
#include <QWidget>

namespace vimble {

class KeyboardUseMonitor;

// The frame of every preferences-style page: the content inset 48 points from the top and 32
// from the other sides, the whole exactly `width` wide on the brand background, tinted with the
// brand's accent. Focus shows only as the kit's ring, and only once a key was pressed since the
// window last became active: the chrome watches key presses while its window is active and
// writes the keyboard-used value for its content.
class PreferencesChrome : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    static constexpr int topInset = 48;
    static constexpr int inset = 32;

    // The chrome takes ownership of the content.
    PreferencesChrome(OrlinBrand brand, int width, QWidget* content, QWidget* parent = nullptr);
    ~PreferencesChrome() override;

    [[nodiscard]] const OrlinBrand& brand() const { return m_brand; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] const BrandFocusSession& session() const { return m_session; }
    [[nodiscard]] const KeyboardUseMonitor& monitor() const { return *m_keys; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startWatching();
    void setKeyboardUsed(bool used);
    void applyTint();

    OrlinBrand m_brand;
    QPointer<QWidget> m_content;
    BrandFocusSession m_session;
    KeyboardUseMonitor* m_keys;
};

// The title row of a preferences page: the app icon (48 points) before a bold large title that
// wraps; 48 high at least, with or without the icon.
class PreferencesHeader : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 48;

    PreferencesHeader(QString title, bool showsIcon, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] const QString& title() const { return m_title; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Geometry {
        QRect icon;
        QRectF title;
        int height = 0;
    };
    [[nodiscard]] Geometry layOut(int width) const;
    [[nodiscard]] QFont titleFont() const;

    QString m_title;
    QWidget* m_icon = nullptr;
};

// The single-page layout: the chrome at 560 points around a 496-point column of the header
// (with the icon) and the content items, 32 points apart, each at the column's leading edge.
class PreferencesLayout : public PreferencesChrome {
    Q_OBJECT
public:
    static constexpr int pageWidth = 560;
    static constexpr int columnWidth = pageWidth - 2 * inset;

    PreferencesLayout(OrlinBrand brand, const QString& title, QWidget* parent = nullptr);

    // The layout takes ownership of the item.
    void addContent(QWidget* item);
    [[nodiscard]] PreferencesHeader& header() const { return *m_header; }

private:
    PreferencesHeader* m_header;
};

} // namespace vimble
