#pragma once

#include "kubernetes/models/ObjectMeta.h"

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

} // namespace obre::kube
