/*
 * Carries a session between its stored record and the typed values of the sheet. A form starts
 * from defaults or from the session being edited, changes through the choose and set methods, and
 * buildSession trims and checks it into a record or a list of refused fields. The session given to
 * seeded must be given to buildSession as well, since stored values that the form lacks are copied
 * from it. The portEdited flag ties both ends together: while it is false, an edited session's
 * stored port is left alone.
 */
#include "newsession/SessionForm.h"

#include "security/ArgumentValidator.h"
#include "sessionlist/SessionListInputs.h"

namespace obre {

namespace {

// A whole decimal number with an optional sign, as the port field is read.
std::optional<qint64> portNumber(const QString &text)
{
    // ok becomes false for empty text, for text such as "22a" and for values beyond 64 bits, and
    // all of these give nullopt.
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

qint64 defaultPort(SessionType type)
{
    switch (type) {
    case SessionType::ssh:
        return 22;
    case SessionType::telnet:
        return 23;
    case SessionType::rdp:
        return 3389;
    case SessionType::web:
        return 443;
    case SessionType::local:
        return 0;
    }
    return 0;
}

QString defaultPortText(SessionType type)
{
    return type == SessionType::local ? QString() : QString::number(defaultPort(type));
}

SessionForm SessionForm::seeded(const std::optional<Session> &editing)
{
    SessionForm form;
    if (!editing)
        return form;
    // The port is assigned directly, not through setPort, so portEdited stays false. A stored 0 is
    // shown as the type's default: an SSH session with port 0 shows 22, yet keeps its 0 until the
    // port is changed.
    const Session &s = *editing;
    form.type = s.type;
    form.name = s.name;
    form.host = s.host;
    // The stored port as it is: an unreadable one shows nothing and is kept unless replaced.
    form.port = s.unreadablePort ? QString() : QString::number(s.port == 0 ? defaultPort(s.type) : s.port);
    form.username = s.username;
    form.domain = s.domain;
    form.tunnelId = s.tunnelId;
    form.secretRef = s.secretRef.value_or(QString());
    form.environment = s.environment;
    form.selectedSubgroup = s.subgroup;
    form.notes = s.notes;
    form.colorHex = s.colorHex;
    return form;
}

void SessionForm::chooseType(SessionType value)
{
    type = value;
    // Going through setPort marks the port as edited, so a stored 2222 gives way to the default on
    // saving, even when the same type is chosen again.
    setPort(defaultPortText(value));
}

void SessionForm::chooseEnvironment(EnvironmentID value)
{
    environment = value;
    colorHex = environmentColorHex(value);
    // Subgroups are listed per group and the group can change with the environment, so an earlier
    // choice may not exist in the new one.
    selectedSubgroup.clear();
    isAddingNewSubgroup = false;
    newSubgroupText.clear();
}

void SessionForm::setPort(const QString &text)
{
    port = text;
    portEdited = true;
}

QString savedGroup(const SessionForm &form, const std::optional<Session> &editing)
{
    if (editing && editing->type == SessionType::local)
        return QStringLiteral("LOCAL");
    // A session in a custom group "Clients" with environment dev stays there while the form says
    // dev; with another environment it moves to that environment's group.
    if (editing && !isBuiltInGroup(editing->group) && editing->environment == form.environment)
        return editing->group;
    return displayName(form.environment);
}

QString subgroupSourceGroup(const SessionForm &form, const std::optional<Session> &editing)
{
    if (editing && editing->type == SessionType::local)
        return displayName(form.environment);
    return savedGroup(form, editing);
}

std::expected<Session, QList<SessionFormProblem>>
buildSession(const SessionForm &form, const std::optional<Session> &editing,
             const std::function<QStringList(const QString &group)> &subgroupsOf)
{
    Session session;
    // Starting from a copy keeps the stored id and whatever else is not assigned below.
    if (editing)
        session = *editing;
    else {
        session.id = QUuid::createUuid();
        session.isFavorite = false;
        session.siteId.reset();
    }
    const bool isLocal = editing && editing->type == SessionType::local;
    const SessionType type = isLocal ? SessionType::local : form.type;
    QList<SessionFormProblem> problems;
    // Refusals are collected instead of returned at once, so one attempt reports host, username
    // and port together.
    const auto refuse = [&problems](SessionFormField field, const ArgumentProblem &problem) {
        problems.append({field, problem.description()});
    };

    session.type = type;
    session.name = isLocal ? QStringLiteral("My Computer") : form.name.trimmed();
    if (session.name.isEmpty())
        session.name = QStringLiteral("Unnamed");

    // An empty host is stored empty; the connection reports it when it is made.
    session.host = isLocal ? QString() : form.host.trimmed();
    if (!session.host.isEmpty())
        if (const auto host = ArgumentValidator::host(session.host); !host)
            refuse(SessionFormField::host, host.error());

    session.username = form.username.trimmed();
    if (!session.username.isEmpty())
        if (const auto user = ArgumentValidator::user(session.username); !user)
            refuse(SessionFormField::username, user.error());

    // A stored port stays as it is, readable or not, until the port text is changed.
    const bool keepStoredPort = editing && !form.portEdited;
    if (!keepStoredPort) {
        const QString text = form.port.trimmed();
        if (type == SessionType::local)
            session.port = portNumber(text).value_or(0);
        else if (text.isEmpty())
            session.port = defaultPort(type);
        else {
            // A number is checked as a number; text that does not parse goes to the text overload,
            // which supplies the message for it.
            const auto number = portNumber(text);
            const auto port = number ? ArgumentValidator::port(*number) : ArgumentValidator::port(text);
            if (port)
                session.port = *port;
            else
                refuse(SessionFormField::port, port.error());
        }
        session.unreadablePort.reset();
    }

    // Values that the type does not use are dropped, so changing an RDP session to SSH loses its
    // domain and tunnel but keeps a secret reference.
    session.domain = type == SessionType::rdp ? form.domain.trimmed() : QString();
    session.tunnelId = type == SessionType::rdp ? form.tunnelId : std::nullopt;
    const QString secret = form.secretRef.trimmed();
    session.secretRef = (type == SessionType::ssh || type == SessionType::rdp) && !secret.isEmpty()
        ? std::optional(secret)
        : std::nullopt;

    session.environment = isLocal ? EnvironmentID::dev : form.environment;
    session.group = savedGroup(form, editing);
    // The subgroup section shows the picker while the group has subgroups and no new name is
    // being typed, and the text field otherwise; the value comes from what is shown.
    const bool pickerShown =
        !form.isAddingNewSubgroup && !subgroupsOf(subgroupSourceGroup(form, editing)).isEmpty();
    session.subgroup = (pickerShown ? form.selectedSubgroup : form.newSubgroupText).trimmed();

    session.colorHex = form.colorHex;
    session.notes = form.notes;

    // A refused field may already have been copied into session, so the record is discarded whole.
    if (!problems.isEmpty())
        return std::unexpected(problems);
    return session;
}

} // namespace obre
