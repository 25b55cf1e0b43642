// defaults get|set: one value of a user-defaults domain, with its kind.

#include "DevCommand.h"

#include "Platform/Storage/FileUserDefaults.h"

namespace vimble::devtool::defaults_command {
namespace {

// "KIND VALUE": the kind names are those that defaults set takes.
QString describe(const StoredValue& value) {
    // Scalar kinds map to "KIND VALUE" with a non-empty prefix. Arrays and dictionaries return
    // empty text so the code below handles them.
    struct Visitor {
        QString operator()(bool v) const {
            return QStringLiteral("bool ") + (v ? QStringLiteral("true") : QStringLiteral("false"));
        }
        QString operator()(qint64 v) const { return QStringLiteral("int ") + QString::number(v); }
        QString operator()(double v) const {
            // 17 significant digits are enough to print any double so that it reads back to the
            // same value through defaults set.
            return QStringLiteral("double ") + QString::number(v, 'g', 17);
        }
        QString operator()(const QString& v) const { return QStringLiteral("string ") + v; }
        QString operator()(const QByteArray& v) const {
            return QStringLiteral("data-base64 ") + QString::fromLatin1(v.toBase64());
        }
        QString operator()(const StoredArray&) const { return {}; }
        QString operator()(const StoredDictionary&) const { return {}; }
    };
    QString text = std::visit(Visitor{}, value.variant());
    // Empty text can only come from the array or dictionary cases, since every scalar result
    // carries its kind prefix. Those values are then written as the UTF-8 text of
    // encodeStoredValue.
    if (text.isEmpty()) {
        const bool isArray = value.toArray().has_value();
        text = (isArray ? QStringLiteral("array ") : QStringLiteral("dictionary ")) +
               QString::fromUtf8(encodeStoredValue(value));
    }
    return text;
}

// Returns nullopt for an unknown kind or for text that does not fit the kind. bool accepts only
// lowercase "true" or "false", so "True" fails.
std::optional<StoredValue> parse(const QString& kind, const QString& text) {
    if (kind == QLatin1String("bool")) {
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            // Built in place: a moved temporary trips GCC's uninitialised-use check at -Og.
            return std::optional<StoredValue>(std::in_place, text == QLatin1String("true"));
        }
        return std::nullopt;
    }
    bool ok = false;
    if (kind == QLatin1String("int")) {
        // Base 10 only: "-5" parses but "0x10" fails.
        const qint64 value = text.toLongLong(&ok, 10);
        return ok ? std::optional(StoredValue(value)) : std::nullopt;
    }
    if (kind == QLatin1String("double")) {
        const double value = text.toDouble(&ok);
        return ok ? std::optional(StoredValue(value)) : std::nullopt;
    }
    if (kind == QLatin1String("string")) {
        // Any text is accepted, including empty text.
        return StoredValue(text);
    }
    if (kind == QLatin1String("data-base64")) {
        // Aborting on decoding errors makes malformed base64 give nullopt instead of partially
        // decoded bytes.
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional(StoredValue(*decoded)) : std::nullopt;
    }
    return std::nullopt;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString verb = args.value(0);
    // get needs exactly "get DOMAIN KEY" and set needs exactly "set DOMAIN KEY TYPE VALUE". Any
    // other count is a usage error with exit 2.
    const bool get = verb == QLatin1String("get") && args.size() == 3;
    const bool set = verb == QLatin1String("set") && args.size() == 5;
    if (!get && !set) {
        err << "usage: vimble-devtool defaults get DOMAIN KEY | set DOMAIN KEY TYPE VALUE\n";
        return 2;
    }
    // A domain name that open rejects is a usage error, not a runtime failure.
    const auto defaults = FileUserDefaults::open(args[1]);
    if (!defaults) {
        err << "defaults: not a domain name: " << args[1] << '\n';
        return 2;
    }
    if (get) {
        const auto value = defaults->object(args[2]);
        if (!value) {
            err << "defaults: no value for " << args[2] << '\n';
            return 1;
        }
        out << describe(*value) << '\n';
        return 0;
    }
    const auto value = parse(args[3], args[4]);
    if (!value) {
        err << "defaults: expected TYPE bool|int|double|string|data-base64 and a value of it, got "
            << args[3] << ' ' << args[4] << '\n';
        return 2;
    }
    defaults->setObject(args[2], *value);
    // The write is checked through the store's failed-write counter after setObject. A non-zero
    // count gives exit 1.
    if (defaults->failedWrites() > 0) {
        err << "defaults: could not write " << defaults->filePath() << '\n';
        return 1;
    }
    return 0;
}

const Registration registration{QStringLiteral("defaults"),
                                {QStringLiteral("defaults get DOMAIN KEY | defaults set DOMAIN KEY "
                                                "bool|int|double|string|data-base64 VALUE"),
                                 run}};

} // namespace
} // namespace vimble::devtool::defaults_command
