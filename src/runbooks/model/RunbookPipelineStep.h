#pragma once

#include "core/JsonReader.h"
#include "runbooks/model/RunbookVocabulary.h"
#include "runbooks/model/SecretRef.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// When a step runs, relative to the step before it or to a published output.
struct RunbookCondition {
    enum class Kind { always, onlyIfPreviousSucceeded, onlyIfPreviousFailed, whenPreviousStatusIn, whenOutputEquals };

    Kind kind = Kind::always;
    EnumSet<RunbookStepStatus> statuses; // whenPreviousStatusIn
    QString key;                         // whenOutputEquals: the output's key
    QString value;                       // whenOutputEquals: the text it must equal

    static RunbookCondition always() { return {}; }
    static RunbookCondition previousStatusIn(EnumSet<RunbookStepStatus> statuses)
    {
        return {Kind::whenPreviousStatusIn, statuses, {}, {}};
    }
    static RunbookCondition outputEquals(QString key, QString value)
    {
        return {Kind::whenOutputEquals, {}, std::move(key), std::move(value)};
    }

    // Same case and equal values of that case.
    bool operator==(const RunbookCondition &other) const;

    // The status list is the one tolerant part: missing or null is empty, unknown words drop.
    static RunbookCondition read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

inline constexpr EnumTable runbookConditionKinds{std::array{
    EnumEntry{RunbookCondition::Kind::always, "always"},
    EnumEntry{RunbookCondition::Kind::onlyIfPreviousSucceeded, "onlyIfPreviousSucceeded"},
    EnumEntry{RunbookCondition::Kind::onlyIfPreviousFailed, "onlyIfPreviousFailed"},
    EnumEntry{RunbookCondition::Kind::whenPreviousStatusIn, "whenPreviousStatusIn"},
    EnumEntry{RunbookCondition::Kind::whenOutputEquals, "whenOutputEquals"},
}};

// One script a driver runs on a target, with what surrounds the run.
struct RunbookPipelineStep {
    QUuid id = QUuid::createUuid();
    QString title;
    std::optional<QString> description;
    RunbookRuntime runtime = RunbookRuntime::bash;
    QString script;
    std::optional<QString> scriptFile;
    QMap<QString, QString> envVars;
    QList<Credential> credentialRefs;
    qint64 timeoutSeconds = 300;
    qint64 retries = 0;
    qint64 retryBackoffSeconds = 5;
    bool stopOnFailure = true;
    QList<qint64> expectedExitCodes{0};
    RunbookCondition condition;
    bool requiresConfirmation = false;
    bool evidenceCapture = false;
    RunbookRiskLevel riskLevel = RunbookRiskLevel::safe;

    // A step as the editors add one: the rest at its defaults.
    static RunbookPipelineStep make(QString title, RunbookRuntime runtime, QString script);

    bool operator==(const RunbookPipelineStep &) const = default;

    static RunbookPipelineStep read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

// By the fields that equality compares: the case's own values only.
size_t qHash(const RunbookCondition &condition, size_t seed = 0);
size_t qHash(const RunbookPipelineStep &step, size_t seed = 0);

// A named value taken from one step's result.
struct RunbookOutput {
    enum class OutputSource { lastStdoutLine, fullStdout, exitCode, regexCapture };

    QUuid id = QUuid::createUuid();
    QString key;
    QUuid producedByStepId;
    OutputSource source = OutputSource::lastStdoutLine;
    std::optional<QString> description;

    bool operator==(const RunbookOutput &) const = default;

    static RunbookOutput read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

inline constexpr EnumTable runbookOutputSources{std::array{
    EnumEntry{RunbookOutput::OutputSource::lastStdoutLine, "lastStdoutLine"},
    EnumEntry{RunbookOutput::OutputSource::fullStdout, "fullStdout"},
    EnumEntry{RunbookOutput::OutputSource::exitCode, "exitCode"},
    EnumEntry{RunbookOutput::OutputSource::regexCapture, "regexCapture"},
}};

size_t qHash(const RunbookOutput &output, size_t seed = 0);

} // namespace obre
