#include "identity/DataTruth.h"

#include "core/OBRETime.h"

#include "platform/HashFields.h"

#include <QLocale>

namespace obre {

namespace {

struct StatusLook {
    const char *colour;
    const char *symbol;
};

StatusLook look(DataTruthStatus status)
{
    switch (status) {
    case DataTruthStatus::verified:
        return {"#34C759", "checkmark.shield.fill"};
    case DataTruthStatus::partial:
        return {"#64B5F6", "shield.lefthalf.filled"};
    case DataTruthStatus::missing:
        return {"#F59E0B", "exclamationmark.circle"};
    case DataTruthStatus::mismatch:
        return {"#F87171", "exclamationmark.triangle.fill"};
    case DataTruthStatus::stale:
        return {"#F59E0B", "clock.badge.exclamationmark"};
    case DataTruthStatus::unavailable:
        return {dataTruthDimGrey, "minus.circle"};
    }
    return {dataTruthDimGrey, "minus.circle"};
}

} // namespace

QList<DataTruthStatus> allDataTruthStatuses()
{
    const auto values = dataTruthStatuses.values();
    return {values.begin(), values.end()};
}

QString toRaw(DataTruthStatus status)
{
    return dataTruthStatuses.toRaw(status);
}

std::optional<DataTruthStatus> dataTruthStatusFromRaw(const QString &raw)
{
    return dataTruthStatuses.fromRaw(raw);
}

QString label(DataTruthStatus status)
{
    return dataTruthStatuses.displayName(status);
}

QString colourHex(DataTruthStatus status)
{
    return QLatin1StringView(look(status).colour);
}

QString symbolName(DataTruthStatus status)
{
    return QLatin1StringView(look(status).symbol);
}

size_t qHash(DataTruthStatus status, size_t seed)
{
    return qHash(toRaw(status), seed);
}

size_t qHash(const DataTruthSource &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.label)
        .add(r.detail)
        .add(toRaw(r.status))
        .add(r.command)
        .add(r.updatedAt)
        .value();
}

QString provenanceClockTime(const QDateTime &when)
{
    static const QString format = OBRETime::timeOfDayFormat(); // initialised once, thread-safe
    return QLocale().toString(when.toLocalTime().time(), format);
}

} // namespace obre
