#pragma once

#include "kubernetes/models/Deployment.h"

namespace obre::kube {

struct JobSpec {
    std::optional<qint64> completions;
    std::optional<qint64> parallelism;
    static constexpr auto fields()
    {
        return std::tuple{field("completions", &JobSpec::completions), field("parallelism", &JobSpec::parallelism)};
    }
};

struct JobStatus {
    std::optional<qint64> active;
    std::optional<qint64> succeeded;
    std::optional<qint64> failed;
    std::optional<QString> startTime;
    std::optional<QString> completionTime;
    std::optional<QList<DeploymentCondition>> conditions;

    static constexpr auto fields()
    {
        using T = JobStatus;
        return std::tuple{field("active", &T::active),
                          field("succeeded", &T::succeeded),
                          field("failed", &T::failed),
                          field("startTime", &T::startTime),
                          field("completionTime", &T::completionTime),
                          field("conditions", &T::conditions)};
    }
};

struct Job {
    static constexpr auto kind = "Job";

    std::optional<ObjectMeta> metadata;
    std::optional<JobSpec> spec;
    std::optional<JobStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }
    // A condition "Failed" with status "True"; the counters play no part.
    bool isFailed() const;

    static constexpr auto fields()
    {
        using T = Job;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
