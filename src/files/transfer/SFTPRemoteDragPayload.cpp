/*
 * Turns dragged remote items into JSON and back. The sending side serializes its payloads once,
 * when the mime object is built; the receiving side accepts only that class of object, then parses
 * the stored bytes and validates each record again.
 */
#include "files/transfer/SFTPRemoteDragPayload.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace obre {

using namespace Qt::StringLiterals;

QJsonObject SFTPRemoteDragPayload::toJson() const
{
    // These keys and value types must match what fromJson expects, or the record is dropped on
    // reading.
    return QJsonObject{
        {u"sessionId"_s, sessionId.toString(QUuid::WithoutBraces).toUpper()},
        {u"host"_s, host},
        {u"port"_s, port},
        {u"username"_s, username},
        {u"environment"_s, toRaw(environment)},
        {u"path"_s, path},
        {u"isDirectory"_s, isDirectory},
    };
}

std::optional<SFTPRemoteDragPayload> SFTPRemoteDragPayload::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(u"sessionId"_s), host = object.value(u"host"_s),
                     port = object.value(u"port"_s), user = object.value(u"username"_s),
                     environment = object.value(u"environment"_s), path = object.value(u"path"_s),
                     directory = object.value(u"isDirectory"_s);
    // Types are checked first because the QJsonValue conversions do not fail: a wrong type would
    // quietly become an empty string, 0 or false.
    if (!id.isString() || !host.isString() || !port.isDouble() || !user.isString() || !environment.isString()
        || !path.isString() || !directory.isBool())
        return std::nullopt;
    const QUuid session = QUuid::fromString(id.toString());
    const std::optional<EnvironmentID> env = fromRaw<EnvironmentID>(environment.toString());
    const double portNumber = port.toDouble();
    // The range test comes before the cast, as converting a double that does not fit an int is
    // undefined. Ports 0 to 65535 pass; 22.5 is refused because the cast gives 22. An identifier
    // that does not parse gives a null QUuid and is refused too.
    if (session.isNull() || !env || portNumber < 0 || portNumber > 65535 || portNumber != int(portNumber))
        return std::nullopt;
    return SFTPRemoteDragPayload{session, host.toString(), int(portNumber), user.toString(), *env,
                                 path.toString(), directory.toBool()};
}

SFTPRemoteDragMimeData::SFTPRemoteDragMimeData(QList<SFTPRemoteDragPayload> payloads)
    : m_payloads(std::move(payloads))
{
    // Reads the member, since the parameter has already been moved from.
    QJsonArray array;
    for (const SFTPRemoteDragPayload &payload : m_payloads)
        array.append(payload.toJson());
    setData(QString(remoteItemMimeType), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QList<SFTPRemoteDragPayload>> remoteDragPayloads(const QMimeData *data)
{
    // A null pointer or a plain QMimeData yields null here, whatever formats it claims to hold.
    const auto *ours = qobject_cast<const SFTPRemoteDragMimeData *>(data);
    if (!ours || !ours->hasFormat(QString(remoteItemMimeType)))
        return std::nullopt;
    // Read back from the bytes, so what is dropped is exactly what the drag offers.
    const QJsonDocument document = QJsonDocument::fromJson(ours->data(QString(remoteItemMimeType)));
    if (!document.isArray())
        return std::nullopt;
    QList<SFTPRemoteDragPayload> payloads;
    // A record that does not decode is left out; the others still drop.
    for (const QJsonValue &value : document.array())
        if (const std::optional<SFTPRemoteDragPayload> payload = SFTPRemoteDragPayload::fromJson(value.toObject()))
            payloads << *payload;
    // An empty array, or one whose records all failed, counts as no drag at all, so a returned
    // list has at least one item.
    if (payloads.isEmpty())
        return std::nullopt;
    return payloads;
}

} // namespace obre

#include "moc_SFTPRemoteDragPayload.cpp"
