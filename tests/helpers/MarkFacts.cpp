// Reads annotation marks off screen grabs and saved captures, for the real-app editor checks.
//
//   mark-facts frame GRAB X Y W H R,G,B R,G,B
//       Inside the window X Y W H of the grab, the box "X Y W H" of the rows and columns mostly
//       on the line between the two background colours: where the editor shows the capture (the
//       background is a checker of those two colours).
//   mark-facts marks GRAB SAVED FX FY FW FH
//       GRAB shows the capture at the frame FX FY FW FH (grab pixels); SAVED is the saved file.
//       Each line of the standard input is "TOOL CX CY CW CH X0 Y0 X1 Y1": a cell of the image
//       holding one mark, and the pointer's press and release, all in image pixels. Prints
//       "TOOL ok" or "TOOL wrong: WHY" for each, then "elsewhere N": mark-coloured pixels of the
//       grab around the frame outside every mark's place in the file.
//   mark-facts caret GRAB FX FY FW FH IW CX CY CW CH
//       While a text mark is typed in that cell: "ok" when the caret's pixels stand on the line
//       of the glyphs, "wrong: WHY" otherwise.
//   mark-facts swatches GRAB
//       The centre of the yellow swatch, doubled: "X Y".
#include <QImage>
#include <QRect>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using Test = std::function<bool(QRgb)>;

bool pink(QRgb c) {
    return qRed(c) - qGreen(c) > 60 && qRed(c) - qBlue(c) > 40;
}

bool yellow(QRgb c) {
    return qRed(c) - qBlue(c) > 70 && qGreen(c) - qBlue(c) > 50 &&
           std::abs(qRed(c) - qGreen(c)) < 60;
}

// Yellow multiplied into the blue background turns it green.
bool highlighted(QRgb c) {
    return qGreen(c) - qBlue(c) > 20 && qGreen(c) - qRed(c) > 20;
}

QRgb parseColour(const char* text) {
    int r = 0;
    int g = 0;
    int b = 0;
    std::sscanf(text, "%d,%d,%d", &r, &g, &b);
    return qRgb(r, g, b);
}

// How far a colour lies from the line between two others (sum of channel distances).
int offLine(QRgb c, QRgb a, QRgb b) {
    int best = 1 << 20;
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        const int d =
            std::abs(qRed(c) - int(std::lround(qRed(a) + t * (qRed(b) - qRed(a))))) +
            std::abs(qGreen(c) - int(std::lround(qGreen(a) + t * (qGreen(b) - qGreen(a))))) +
            std::abs(qBlue(c) - int(std::lround(qBlue(a) + t * (qBlue(b) - qBlue(a)))));
        best = std::min(best, d);
    }
    return best;
}

QImage load(const char* path) {
    return QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
}

QRect boxOf(const QImage& image, const QRect& area, const Test& test) {
    QRect box;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (test(image.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// A redaction is one flat colour per block: pixels whose whole 5 × 5 neighbourhood is that
// colour, grown back by the 2 pixels the neighbourhood took.
QRect flatBox(const QImage& image, const QRect& area, QRgb mean) {
    const auto near = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        return std::abs(qRed(c) - qRed(mean)) + std::abs(qGreen(c) - qGreen(mean)) +
                   std::abs(qBlue(c) - qBlue(mean)) <=
               12;
    };
    QRect box;
    const QRect within = area.intersected(image.rect().adjusted(2, 2, -2, -2));
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; ++dy) {
                for (int dx = -2; dx <= 2 && flat; ++dx) {
                    flat = near(x + dx, y + dy);
                }
            }
            if (flat) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box.isEmpty() ? box : box.adjusted(-2, -2, 2, 2);
}

int frame(int argc, char** argv) {
    if (argc != 9) {
        return 2;
    }
    const QImage grab = load(argv[2]);
    const QRect window =
        QRect(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]))
            .intersected(grab.rect());
    const QRgb a = parseColour(argv[7]);
    const QRgb b = parseColour(argv[8]);
    // The picture is the block of rows and columns that are mostly background: a stray pixel of
    // that colour in the tool bar is not part of it.
    QList<int> rows(grab.height());
    QList<int> columns(grab.width());
    for (int y = window.top(); y <= window.bottom(); ++y) {
        for (int x = window.left(); x <= window.right(); ++x) {
            if (offLine(grab.pixel(x, y), a, b) <= 24) {
                ++rows[y];
                ++columns[x];
            }
        }
    }
    const auto span = [](const QList<int>& counts) {
        const int most = *std::max_element(counts.begin(), counts.end());
        int first = -1;
        int last = -1;
        for (int i = 0; i < counts.size(); ++i) {
            if (most > 0 && counts[i] >= most / 2) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return std::pair{first, last - first + 1};
    };
    const auto [x, w] = span(columns);
    const auto [y, h] = span(rows);
    std::printf("%d %d %d %d\n", x, y, w, h);
    return 0;
}

struct Edges {
    double left, top, right, bottom; // right and bottom exclusive
};

Edges edgesOf(const QRect& r) {
    return {double(r.left()), double(r.top()), double(r.right() + 1), double(r.bottom() + 1)};
}

QString describe(const Edges& e) {
    return QStringLiteral("%1,%2-%3,%4")
        .arg(e.left, 0, 'f', 1)
        .arg(e.top, 0, 'f', 1)
        .arg(e.right, 0, 'f', 1)
        .arg(e.bottom, 0, 'f', 1);
}

bool within(const Edges& inner, const Edges& outer, double slack) {
    return inner.left >= outer.left - slack && inner.top >= outer.top - slack &&
           inner.right <= outer.right + slack && inner.bottom <= outer.bottom + slack;
}

bool near(const Edges& a, const Edges& b, double slack) {
    return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
           std::abs(a.right - b.right) <= slack && std::abs(a.bottom - b.bottom) <= slack;
}

int marks(int argc, char** argv) {
    if (argc != 8) {
        return 2;
    }
    const QImage grab = load(argv[2]);
    const QImage saved = load(argv[3]);
    const QRectF frame(std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]),
                       std::atof(argv[7]));
    const double s = frame.width() / saved.width();
    const auto toScreen = [&](double x, double y) {
        return QPointF(frame.left() + x * s, frame.top() + y * s);
    };
    // The background's mean: the redaction's flat colour (its blocks hold whole checker periods).
    const QRgb mean = [&] {
        double r = 0;
        double g = 0;
        double b = 0;
        const int side = 28;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb c = saved.pixel(x, y);
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
            }
        }
        const double n = side * side;
        return qRgb(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)));
    }();
    QTextStream in(stdin);
    QList<QRect> shownMarks;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().simplified().split(u' ');
        if (f.size() != 9) {
            continue;
        }
        const QString tool = f[0];
        const QRect cell(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        const QPointF p(f[5].toDouble(), f[6].toDouble());
        const QPointF q(f[7].toDouble(), f[8].toDouble());
        const QRect screenCell =
            QRectF(toScreen(cell.left(), cell.top()), toScreen(cell.right() + 1, cell.bottom() + 1))
                .toAlignedRect();
        QRect fileBox;
        QRect screenBox;
        if (tool == u"redact") {
            fileBox = flatBox(saved, cell, mean);
            screenBox = flatBox(grab, screenCell, mean);
        } else {
            const Test test = tool == u"highlight" ? Test(highlighted) : Test(pink);
            fileBox = boxOf(saved, cell, test);
            screenBox = boxOf(grab, screenCell, test);
        }
        if (fileBox.isEmpty() || screenBox.isEmpty()) {
            std::printf("%s wrong: %s\n", qPrintable(tool),
                        fileBox.isEmpty() ? "nothing in the file" : "nothing on the screen");
            continue;
        }
        // Where the file says the mark is, on the screen.
        const double slack = 2 + s;
        shownMarks << QRectF(QPointF(frame.left() + fileBox.left() * s - slack,
                                     frame.top() + fileBox.top() * s - slack),
                             QPointF(frame.left() + (fileBox.right() + 1) * s + slack,
                                     frame.top() + (fileBox.bottom() + 1) * s + slack))
                          .toAlignedRect();
        const Edges file = edgesOf(fileBox);
        const Edges screenEdges = edgesOf(screenBox);
        const Edges shown{
            (screenEdges.left - frame.left()) / s, (screenEdges.top - frame.top()) / s,
            (screenEdges.right - frame.left()) / s, (screenEdges.bottom - frame.top()) / s};
        // The pointer's path and how far each mark may reach beyond it (strokes, arrow heads,
        // the number's disc, the redaction's blocks).
        const Edges path{std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::max(p.x(), q.x()),
                         std::max(p.y(), q.y())};
        QString why;
        if (tool == u"number") {
            const QPointF centre((file.left + file.right) / 2, (file.top + file.bottom) / 2);
            if (std::hypot(centre.x() - q.x(), centre.y() - q.y()) > 2) {
                why = QStringLiteral("its disc is not centred on the release");
            }
        } else if (tool == u"text") {
            if (std::abs(file.left - p.x()) > 4 || file.top > p.y() || file.bottom < p.y()) {
                why = QStringLiteral("its glyphs do not start at the click");
            }
        } else {
            // A redaction snaps outwards to blocks of up to 28 pixels (14 a point).
            const double reach = tool == u"arrow" ? 16 : tool == u"redact" ? 28 : 6;
            const Edges inner{path.left + 2, path.top + 2, path.right - 2, path.bottom - 2};
            if (!within(file, path, reach) || !within(inner, file, 0)) {
                why = QStringLiteral("it does not follow the pointer's path ") + describe(path);
            }
        }
        // Drawn on the screen where the file has it: 2 screen pixels, and a pixel of the image
        // for rounding.
        if (why.isEmpty() && !near(shown, file, 2 / s + 1)) {
            why = QStringLiteral("the screen shows it at ") + describe(shown);
        }
        if (why.isEmpty()) {
            std::printf("%s ok\n", qPrintable(tool));
        } else {
            std::printf("%s wrong: %s; the file has it at %s\n", qPrintable(tool), qPrintable(why),
                        qPrintable(describe(file)));
        }
    }
    // Mark colours anywhere else on the canvas around the frame.
    int elsewhere = 0;
    const QRect canvas = frame.toAlignedRect().adjusted(-20, -20, 20, 20).intersected(grab.rect());
    for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
        for (int x = canvas.left(); x <= canvas.right(); ++x) {
            const QRgb c = grab.pixel(x, y);
            if ((pink(c) || highlighted(c)) &&
                std::none_of(shownMarks.begin(), shownMarks.end(),
                             [&](const QRect& r) { return r.contains(x, y); })) {
                ++elsewhere;
            }
        }
    }
    std::printf("elsewhere %d\n", elsewhere);
    return 0;
}

int caret(int argc, char** argv) {
    if (argc != 12) {
        return 2;
    }
    const QImage grab = load(argv[2]);
    const QRectF frame(std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]),
                       std::atof(argv[6]));
    const double s = frame.width() / std::atof(argv[7]);
    const QRect cell =
        QRectF(frame.left() + std::atof(argv[8]) * s, frame.top() + std::atof(argv[9]) * s,
               std::atof(argv[10]) * s, std::atof(argv[11]) * s)
            .toAlignedRect();
    const QRect all = boxOf(grab, cell, pink);
    if (all.isEmpty()) {
        std::printf("wrong: nothing typed shows\n");
        return 0;
    }
    // The caret is the rightmost run of pink columns, apart from the glyphs.
    const auto columnHasPink = [&](int x) {
        return !boxOf(grab, QRect(x, cell.top(), 1, cell.height()), pink).isEmpty();
    };
    int x = all.right();
    while (x >= all.left() && columnHasPink(x)) {
        --x;
    }
    const int caretLeft = x + 1;
    while (x >= all.left() && !columnHasPink(x)) {
        --x;
    }
    if (x < all.left()) {
        std::printf("wrong: no caret apart from the glyphs\n");
        return 0;
    }
    const QRect glyphs =
        boxOf(grab, QRect(all.left(), cell.top(), x - all.left() + 1, cell.height()), pink);
    const QRect caretBox =
        boxOf(grab, QRect(caretLeft, cell.top(), all.right() - caretLeft + 1, cell.height()), pink);
    if (caretBox.top() > glyphs.top() + 1 || caretBox.bottom() < glyphs.bottom() - 1 ||
        caretBox.height() > 2 * glyphs.height()) {
        std::printf("wrong: the caret spans rows %d-%d, the glyphs %d-%d\n", caretBox.top(),
                    caretBox.bottom(), glyphs.top(), glyphs.bottom());
        return 0;
    }
    std::printf("ok\n");
    return 0;
}

int swatches(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    // The yellow swatch's centre, doubled to stay whole: the row moves as one, and a disabled
    // row's faded edges would move a box by a pixel.
    const QRect sun = boxOf(load(argv[2]), QRect(0, 0, 1 << 16, 1 << 16), yellow);
    std::printf("%d %d\n", sun.left() + sun.right(), sun.top() + sun.bottom());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "frame") {
        return frame(argc, argv);
    }
    if (command == "marks") {
        return marks(argc, argv);
    }
    if (command == "caret") {
        return caret(argc, argv);
    }
    if (command == "swatches") {
        return swatches(argc, argv);
    }
    std::fprintf(stderr, "usage: mark-facts frame|marks|caret|swatches ...\n");
    return 2;
}
