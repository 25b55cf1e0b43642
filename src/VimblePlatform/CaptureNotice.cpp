/*
 * Builds and shows a single notice dialog kept in a function-local static. The first show creates
 * it with a word-wrapped, selectable plain-text label and an OK button wired to accept; later
 * calls reuse it, replace the text and resize it. The QPointer lets a destroyed dialog be rebuilt
 * on the next show, and window() returns that same pointer.
 */
#include "VimblePlatform/CaptureNotice.h"

#include "VimblePlatform/ScreenLookup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace vimble::CaptureNotice {
namespace {

// The width is fixed; the height follows the wrapped text at this width.
constexpr int kWidth = 432;
constexpr int kPadding = 24;
constexpr int kSpacing = 16;

// message belongs to dialog and is valid only while dialog is non-null.
struct Notice {
    QPointer<QDialog> dialog;
    QLabel* message = nullptr;
};

Notice& notice() {
    static Notice instance;
    return instance;
}

QDialog* makeDialog(Notice& notice) {
    // No parent, and Qt's default is not to delete on close, so closing only hides the dialog for
    // reuse.
    auto* dialog = new QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
    dialog->setObjectName(QStringLiteral("CaptureNotice"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    notice.message = new QLabel(dialog);
    notice.message->setTextFormat(Qt::PlainText);
    notice.message->setWordWrap(true);
    notice.message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(notice.message);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addSpacing(8);
    auto* ok = new QPushButton(QCoreApplication::translate("CaptureNotice", "OK"), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(ok);
    column->addLayout(row);
    return dialog;
}

} // namespace

void show(const QString& message) {
    Notice& state = notice();
    if (!state.dialog) {
        state.dialog = makeDialog(state);
    }
    QDialog* dialog = state.dialog;
    // The title is translated on every show, so it follows translations loaded after the dialog
    // was made.
    dialog->setWindowTitle(QCoreApplication::translate("CaptureNotice", "Capture needs attention"));
    state.message->setText(message);

    // The word-wrapped label makes the layout report height-for-width, giving the wrapped text's
    // height at kWidth; otherwise the size hint is used, and either way the height is at least the
    // layout's minimum.
    const int height = dialog->layout()->hasHeightForWidth()
                           ? dialog->layout()->heightForWidth(kWidth)
                           : dialog->sizeHint().height();
    const QSize size(kWidth, std::max(height, dialog->layout()->minimumSize().height()));
    // A visible notice is resized where it stands; only a hidden one is moved.
    if (dialog->isVisible()) {
        dialog->setFixedSize(size);
    } else {
        dialog->setFixedSize(size);
        // E.g. available geometry 0,0 1920x1080 and size 432x200 give origin (744, 440); with no
        // screen the position is left as it is.
        if (QScreen* screen = screenUnderMouse()) {
            const QRectF available = screen->availableGeometry();
            const QPointF origin(available.center().x() - size.width() / 2.0,
                                 available.center().y() - size.height() / 2.0);
            dialog->setGeometry(QRect(QPoint(static_cast<int>(std::lround(origin.x())),
                                             static_cast<int>(std::lround(origin.y()))),
                                      size));
        }
    }
    dialog->show();
    // raise and activateWindow bring an already shown notice to the front.
    dialog->raise();
    dialog->activateWindow();
}

QDialog* window() {
    return notice().dialog;
}

} // namespace vimble::CaptureNotice
