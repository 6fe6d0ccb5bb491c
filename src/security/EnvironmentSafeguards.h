#pragma once

#include "model/EnvironmentID.h"

#include <QString>

#include <optional>

namespace obre {

// STAGING and PROD: moves and deletions there need the environment's name typed.
bool isProtected(EnvironmentID environment);

// One confirmation to ask before a guarded action. A typed one carries the phrase to type.
struct SafeguardConfirmation {
    QString title;
    QString message;
    std::optional<QString> phrase; // typed when present, plain otherwise
    QString buttonTitle;
    bool operator==(const SafeguardConfirmation &) const = default;
};

// Titles and messages of the environment safeguards.
namespace EnvironmentSafeguards {

QString sessionMoveSheetTitle(EnvironmentID from, const QString &toName);
QString sessionMoveWarning(EnvironmentID from, const QString &name, const QString &toName);
QString sessionMoveTitle(EnvironmentID to);
QString sessionMoveInfo(EnvironmentID to, const QString &name);
QString sessionDeleteTitle(EnvironmentID environment);
QString sessionDeleteMessage(const QString &name, EnvironmentID environment);
QString fileDeleteMessage(const QString &name, EnvironmentID environment);
QString uploadMessage(const QString &label, EnvironmentID environment);
// The label of an upload: the file's name for one file, else "3 files".
QString uploadLabel(const QStringList &fileNames);

// Nothing: the move happens at once.
std::optional<SafeguardConfirmation> sessionMove(EnvironmentID from, EnvironmentID to, const QString &name);
SafeguardConfirmation sessionDelete(EnvironmentID environment, const QString &name);
SafeguardConfirmation groupDelete(EnvironmentID environment, const QString &name);
SafeguardConfirmation subgroupDelete(EnvironmentID environment, const QString &name);
SafeguardConfirmation fileDelete(EnvironmentID environment, const QString &name);
// Nothing: a DEV upload starts at once.
std::optional<SafeguardConfirmation> upload(EnvironmentID environment, const QString &label);

} // namespace EnvironmentSafeguards
} // namespace obre
