#include "kubernetes/models/Quantity.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace obre::kube {

namespace {

struct Suffix {
    int decimalPower = 0; // 10^decimalPower
    double binaryFactor = 1;
};

std::optional<Suffix> suffixOf(QStringView suffix)
{
    struct Unit {
        const char16_t *suffix;
        Suffix value;
    };
    static constexpr Unit units[] = {
        {u"", {0, 1}},
        {u"n", {-9, 1}},
        {u"u", {-6, 1}},
        {u"m", {-3, 1}},
        {u"k", {3, 1}},
        {u"M", {6, 1}},
        {u"G", {9, 1}},
        {u"T", {12, 1}},
        {u"P", {15, 1}},
        {u"E", {18, 1}},
        {u"Ki", {0, 1024.0}},
        {u"Mi", {0, 1024.0 * 1024}},
        {u"Gi", {0, 1024.0 * 1024 * 1024}},
        {u"Ti", {0, 1024.0 * 1024 * 1024 * 1024}},
        {u"Pi", {0, 1024.0 * 1024 * 1024 * 1024 * 1024}},
        {u"Ei", {0, 1024.0 * 1024 * 1024 * 1024 * 1024 * 1024}},
    };
    for (const Unit &unit : units)
        if (suffix == QStringView(unit.suffix))
            return unit.value;
    static const QRegularExpression exponent(QStringLiteral("\\A[eE]([+-]?)0*([0-9]+)\\z"));
    const auto match = exponent.match(suffix.toString());
    if (!match.hasMatch())
        return std::nullopt;
    // Beyond a thousand the value is 0 or too large whatever the number; the cap keeps the sum
    // with the number's own exponent in range.
    const QStringView digits = match.capturedView(2);
    const int power = digits.size() > 4 ? 10000 : digits.toInt();
    return Suffix{match.capturedView(1) == u"-" ? -power : power, 1};
}

// sign digits[.digits] times 10^power, read in one step: a product of two doubles would
// overflow or vanish on the way ("0e400", a 400-digit number with "E-400").
std::optional<double> decimalValue(QStringView number, long long power)
{
    QString digits;
    bool negative = false;
    bool seenPoint = false;
    for (const QChar c : number) {
        if (c == u'-')
            negative = true;
        else if (c == u'.')
            seenPoint = true;
        else if (c.isDigit()) {
            digits += c;
            if (seenPoint)
                --power;
        }
    }
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == u'0')
        ++lead;
    digits.remove(0, lead);
    if (digits.isEmpty())
        return negative ? -0.0 : 0.0;
    // Past 40 significant digits a double changes no more.
    if (digits.size() > 40) {
        power += digits.size() - 40;
        digits.truncate(40);
    }
    const long long magnitude = power + digits.size() - 1; // of the first digit
    if (magnitude > 400)
        return std::nullopt;
    if (magnitude < -400)
        return negative ? -0.0 : 0.0;
    bool ok = false;
    double value = QString(digits + u'e' + QString::number(power)).toDouble(&ok);
    if (!ok && magnitude < 0)
        value = 0; // below the smallest double
    else if (!ok || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// The quantity times 10^extraPower, read in one step so that "1001m" in thousandths is 1001
// exactly and not 1000.9999...
std::optional<double> scaledQuantity(const QString &text, int extraPower)
{
    static const QRegularExpression quantity(QStringLiteral("\\A([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))(.*)\\z"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QString trimmed = text.trimmed();
    const auto match = quantity.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const auto suffix = suffixOf(match.capturedView(2));
    if (!suffix)
        return std::nullopt;
    const auto number = decimalValue(match.capturedView(1), suffix->decimalPower + extraPower);
    if (!number)
        return std::nullopt;
    const double value = *number * suffix->binaryFactor;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parseQuotaQuantity(const QString &text)
{
    return scaledQuantity(text, 0);
}

std::optional<double> parseQuotaCPU(const QString &text)
{
    return scaledQuantity(text, 3);
}

QString formatQuotaBytes(double bytes)
{
    struct Unit {
        double size;
        const char *name;
    };
    static constexpr Unit units[] = {{1099511627776.0, "Ti"}, {1073741824.0, "Gi"}, {1048576.0, "Mi"}, {1024.0, "Ki"}};
    if (!std::isfinite(bytes))
        return QString::number(bytes);
    for (const Unit &unit : units) {
        if (unit.size > bytes)
            continue;
        const double quotient = bytes / unit.size;
        if (quotient < 100)
            return QString::asprintf("%.1f", quotient) + QLatin1StringView(unit.name);
        if (quotient < 9.2e18)
            return QString::number(qint64(quotient)) + QLatin1StringView(unit.name);
        return QString::number(quotient, 'g', 6) + QLatin1StringView(unit.name);
    }
    if (bytes <= -9.2e18)
        return QString::number(bytes, 'g', 6);
    return QString::number(qint64(std::trunc(bytes)));
}

} // namespace obre::kube
