#pragma once

#include <QWidget>

namespace vimble {

// A small view over a selection surface. The pointer goes through it: a click, drag or scroll
// over it reaches the surface beneath as if it were not there. It keeps its ideal size.
class SelectionAdornment : public QWidget {
    Q_OBJECT
public:
    explicit SelectionAdornment(QWidget* parent = nullptr)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
};

} // namespace vimble
