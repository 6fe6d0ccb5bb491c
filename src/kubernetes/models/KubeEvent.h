#pragma once

#include "kubernetes/models/ObjectMeta.h"

#include <algorithm>

namespace obre::kube {

struct EventSource {
    std::optional<QString> component;
    std::optional<QString> host;
    static constexpr auto fields()
    {
        return std::tuple{field("component", &EventSource::component), field("host", &EventSource::host)};
    }
};

// A core/v1 Event. Timestamps stay the API's text; readers make their own texts of them.
struct KubeEvent {
    static constexpr auto kind = "Event";

    std::optional<ObjectMeta> metadata;
    std::optional<ObjectReference> involvedObject;
    std::optional<QString> reason;
    std::optional<QString> message;
    std::optional<QString> type;
    std::optional<qint64> count;
    std::optional<QString> firstTimestamp;
    std::optional<QString> lastTimestamp;
    std::optional<EventSource> source;

    QString id() const { return kube::id(*this); }

    static constexpr auto fields()
    {
        using T = KubeEvent;
        return std::tuple{field("metadata", &T::metadata),
                          field("involvedObject", &T::involvedObject),
                          field("reason", &T::reason),
                          field("message", &T::message),
                          field("type", &T::type),
                          field("count", &T::count),
                          field("firstTimestamp", &T::firstTimestamp),
                          field("lastTimestamp", &T::lastTimestamp),
                          field("source", &T::source)};
    }
};

// The first `count` of `events`, latest first: ordered by `lastTimestamp` as the server's text,
// an event without one after every event that has one, equal times in the list's order.
template<class Events>
QList<const KubeEvent *> latestEvents(const Events &events, qsizetype count)
{
    struct Ranked {
        const KubeEvent *event;
        qsizetype position;
    };
    QList<Ranked> ranked;
    for (const KubeEvent &event : events)
        ranked.append({&event, ranked.size()});
    const auto later = [](const Ranked &a, const Ranked &b) {
        const QString &ta = a.event->lastTimestamp ? *a.event->lastTimestamp : QString();
        const QString &tb = b.event->lastTimestamp ? *b.event->lastTimestamp : QString();
        const int order = QString::compare(ta, tb);
        return order != 0 ? order > 0 : a.position < b.position;
    };
    const qsizetype kept = std::clamp<qsizetype>(count, 0, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + kept, ranked.end(), later);
    QList<const KubeEvent *> latest;
    latest.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i)
        latest.append(ranked.at(i).event);
    return latest;
}

} // namespace obre::kube
