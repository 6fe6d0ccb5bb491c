/*
 * Holds a cron job's schedule settings and its last reported activity. Spec is what was asked for
 * and status what the controller observed, and either may be absent on its own.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// The schedule stays the text sent; it is not checked.
struct CronJobSpec {
    std::optional<QString> schedule;
    // True stops new runs from being started; jobs already running go on.
    std::optional<bool> suspend;
    // Absent means the API default of 3, whereas 0 keeps no finished jobs.
    std::optional<qint64> successfulJobsHistoryLimit;

    static constexpr auto fields()
    {
        using T = CronJobSpec;
        return std::tuple{field("schedule", &T::schedule), field("suspend", &T::suspend),
                          field("successfulJobsHistoryLimit", &T::successfulJobsHistoryLimit)};
    }
};

struct CronJobStatus {
    // References to the jobs running now; an absent list and an empty one both mean none.
    std::optional<QList<ObjectReference>> active;
    // Absent until the first run has been scheduled.
    std::optional<QString> lastScheduleTime;

    static constexpr auto fields()
    {
        return std::tuple{field("active", &CronJobStatus::active),
                          field("lastScheduleTime", &CronJobStatus::lastScheduleTime)};
    }
};

struct CronJob {
    static constexpr auto kind = "CronJob";

    std::optional<ObjectMeta> metadata;
    std::optional<CronJobSpec> spec;
    std::optional<CronJobStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = CronJob;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
