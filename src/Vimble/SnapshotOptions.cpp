/*
 * Turns the "--snapshot-" launch options into typed values. Each reader fetches its option through
 * OrlinSnapshot::argumentValue and parses it with the strict readInteger or readDecimal. It then
 * clamps the value or falls back to a fixed default. A missing option and an unreadable one are
 * treated the same.
 */
#include "Vimble/SnapshotOptions.h"

#include "OrlinUI/OrlinSnapshot.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace vimble::SnapshotOptions {
namespace {

std::optional<qint64> integerOption(const char* option) {
    const auto value = OrlinSnapshot::argumentValue(QString::fromLatin1(option));
    return value ? readInteger(*value) : std::nullopt;
}

// The first name is the default. The match is case-sensitive, so "Area" gives "drag".
QString oneOf(const char* option, const QStringList& names) {
    const auto value = OrlinSnapshot::argumentValue(QString::fromLatin1(option));
    return value && names.contains(*value) ? *value : names.first();
}

} // namespace

// Only the first character may be a sign, so "+-5" and "5-" fail the digit check.
std::optional<qint64> readInteger(const QString& text) {
    const QStringView digits =
        text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))
            ? QStringView(text).mid(1)
            : QStringView(text);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        return std::nullopt;
    }
    bool ok = false;
    // The digit check leaves only a sign and ASCII digits for this conversion. ok is false on
    // overflow: 9223372036854775808 gives nullopt.
    const qint64 value = QStringView(text).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The C locale keeps "." as the decimal mark whatever the user's locale.
std::optional<double> readDecimal(const QString& text) {
    if (text.isEmpty() || text.front().isSpace()) {
        return std::nullopt;
    }
    std::istringstream stream(text.toStdString());
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> std::noskipws >> value;
    // The eof test rejects trailing text: "1.5x" reads 1.5 but stops before the "x". isfinite
    // rejects values that are not finite.
    if (stream.fail() || !stream.eof() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// For example, width 2000 gives 1600; a missing height or an unreadable one such as "abc" gives
// 640.
QSize editorSize() {
    const auto width = integerOption("--snapshot-width");
    const auto height = integerOption("--snapshot-height");
    return QSize(width ? static_cast<int>(std::clamp<qint64>(*width, 960, 1600)) : 984,
                 height ? static_cast<int>(std::clamp<qint64>(*height, 420, 1200)) : 640);
}

CaptureShortcut actionRowShortcut() {
    // "--snapshot-shortcut-none" is tested first, so it wins when both shortcut options are given.
    if (OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-shortcut-none"))) {
        return CaptureShortcut::none();
    }
    if (OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-shortcut-long"))) {
        // Space with every modifier: the widest caps a row can show.
        return {49, CaptureShortcut::allModifiers};
    }
    return {20, CaptureShortcut::shiftKey | CaptureShortcut::commandKey};
}

// A count of 0 gives 1, 9 gives 5, and a missing count gives 3.
int shelfCount() {
    const auto count = integerOption("--snapshot-count");
    return count ? static_cast<int>(std::clamp<qint64>(*count, 1, 5)) : 3;
}

QPointF pointer() {
    const auto value = OrlinSnapshot::argumentValue(QStringLiteral("--snapshot-pointer"));
    QList<double> numbers;
    if (value) {
        // Empty pieces are skipped and unreadable ones are dropped. So "10,,20" and "10,x,20" both
        // give (10, 20), while "1,2,3" gives the default.
        for (const QString& piece : value->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (const auto number = readDecimal(piece)) {
                numbers << *number;
            }
        }
    }
    return numbers.size() == 2 ? QPointF(numbers.at(0), numbers.at(1)) : QPointF(400, 240);
}

QString selectionMode() {
    return oneOf("--snapshot-selection-mode",
                 {QStringLiteral("drag"), QStringLiteral("area"), QStringLiteral("window"),
                  QStringLiteral("recording")});
}

QString backdrop() {
    return oneOf("--snapshot-backdrop",
                 {QStringLiteral("sample"), QStringLiteral("white"), QStringLiteral("black")});
}

// Unlike the other options, the value is not clamped: any finite value is returned, including 0 or
// a negative.
std::optional<double> welcomeHeight() {
    const auto value = OrlinSnapshot::argumentValue(QStringLiteral("--snapshot-welcome-height"));
    return value ? readDecimal(*value) : std::nullopt;
}

} // namespace vimble::SnapshotOptions
