#include "kubernetes/models/Quantity.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace obre::kube {

namespace {

std::optional<double> suffixFactor(QStringView suffix)
{
    struct Unit {
        const char16_t *suffix;
        double factor;
    };
    static constexpr Unit units[] = {
        {u"", 1},
        {u"n", 1e-9},
        {u"u", 1e-6},
        {u"m", 1e-3},
        {u"k", 1e3},
        {u"M", 1e6},
        {u"G", 1e9},
        {u"T", 1e12},
        {u"P", 1e15},
        {u"E", 1e18},
        {u"Ki", 1024.0},
        {u"Mi", 1024.0 * 1024},
        {u"Gi", 1024.0 * 1024 * 1024},
        {u"Ti", 1024.0 * 1024 * 1024 * 1024},
        {u"Pi", 1024.0 * 1024 * 1024 * 1024 * 1024},
        {u"Ei", 1024.0 * 1024 * 1024 * 1024 * 1024 * 1024},
    };
    for (const Unit &unit : units)
        if (suffix == QStringView(unit.suffix))
            return unit.factor;
    static const QRegularExpression exponent(QStringLiteral("\\A[eE]([+-]?[0-9]+)\\z"));
    const auto match = exponent.match(suffix.toString());
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int power = match.capturedView(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::pow(10.0, power);
}

} // namespace

std::optional<double> parseQuotaQuantity(const QString &text)
{
    static const QRegularExpression quantity(QStringLiteral("\\A([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))(.*)\\z"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QString trimmed = text.trimmed();
    const auto match = quantity.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const auto factor = suffixFactor(match.capturedView(2));
    if (!factor)
        return std::nullopt;
    bool ok = false;
    const double number = match.capturedView(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const double value = number * *factor;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseQuotaCPU(const QString &text)
{
    const auto cores = parseQuotaQuantity(text);
    if (!cores)
        return std::nullopt;
    return *cores * 1000.0;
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
