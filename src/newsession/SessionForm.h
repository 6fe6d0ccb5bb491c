#pragma once

#include "model/EnvironmentID.h"
#include "model/Session.h"
#include "model/SessionType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

// The values of the new-session sheet, as typed. `portEdited` records whether the port text
// was changed since the form was seeded (typed, or reset by choosing a kind): an edited
// session keeps its stored port until then.
struct SessionForm {
    SessionType type = SessionType::ssh;
    QString name;
    QString host;
    QString port = QStringLiteral("22");
    bool portEdited = false;
    QString username;
    QString domain;
    std::optional<QUuid> tunnelId;
    QString secretRef;
    EnvironmentID environment = EnvironmentID::dev;
    QString selectedSubgroup;
    bool isAddingNewSubgroup = false;
    QString newSubgroupText;
    QString notes;
    QString colorHex = QStringLiteral("#48BB78");

    // The form of a new session, or of `editing` with every field taken from it.
    static SessionForm seeded(const std::optional<Session> &editing);

    // Choosing a kind resets the port to the kind's default.
    void chooseType(SessionType value);
    // Choosing an environment recolours the session and clears the subgroup choice.
    void chooseEnvironment(EnvironmentID value);
    void setPort(const QString &text);
};

// "22", "443", "23", "3389"; Local has none.
QString defaultPortText(SessionType type);
qint64 defaultPort(SessionType type);

enum class SessionFormField { host, username, port };

// A value the argument validator refuses, with the message shown under its field.
struct SessionFormProblem {
    SessionFormField field;
    QString message;
    bool operator==(const SessionFormProblem &) const = default;
};

// The group of the saved session: "LOCAL" for a Local session, the environment's name
// otherwise, except that an edited session in a custom label stays in it while its
// environment is unchanged.
QString savedGroup(const SessionForm &form, const std::optional<Session> &editing);

// The group whose subgroups the subgroup section offers: the saved group, except that a Local
// session takes them from the group of the environment held in the form, never from "LOCAL".
QString subgroupSourceGroup(const SessionForm &form, const std::optional<Session> &editing);

// Turns the form into the record to store. `subgroupsOf` lists the subgroups of a group.
// A host or user name that is given, and a typed port, must pass the argument validator;
// otherwise nothing is built and every refused field is reported.
std::expected<Session, QList<SessionFormProblem>>
buildSession(const SessionForm &form, const std::optional<Session> &editing,
             const std::function<QStringList(const QString &group)> &subgroupsOf);

} // namespace obre
