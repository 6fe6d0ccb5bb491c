/*
 * Plays the API server's side of a pod exec over a WebSocket. podExec checks the pod, the
 * container, the command and the upgrade headers, answers a failed check with a Status in JSON,
 * and otherwise upgrades the connection and hands it to an ExecSession. The session cuts the
 * client's bytes into frames, joins fragments into messages and passes input and its end to the
 * two callbacks, which podExec sets according to the program's name. Output goes back through
 * write, one channel byte before each piece, and finish sends the exit status and closes.
 */
#include "KubernetesTestServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <QtEndian>

namespace obre::test {

namespace {

// The first byte of a data message names its channel. Close is cast to char so that it compares
// equal to a payload byte whether char is signed or not.
enum Channel : char { Stdin = 0, Stdout = 1, Stderr = 2, Error = 3, Resize = 4, Close = char(255) };
// The values from CloseFrame up are control frames; receive tells them from data by that order.
enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, CloseFrame = 0x8, Ping = 0x9, Pong = 0xA };

// How long echo and cat wait before their exit status is sent.
constexpr int kExitAfterInputMs = 200;
// With v5 the client can close its input by a message on the Close channel; a session on v4
// ignores such a message.
const QByteArray kV5 = "v5.channel.k8s.io";
const QByteArray kV4 = "v4.channel.k8s.io";

// Builds one whole frame: 0x80 marks it as final, and the length byte leaves the mask bit clear,
// since a server does not mask. A payload of 5 bytes has the length byte 5; one of 300 has 126 and
// then 0x01 0x2c.
QByteArray serverFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame(1, char(0x80 | opcode));
    const qsizetype size = payload.size();
    if (size < 126) {
        frame += char(size);
    } else if (size <= 0xffff) {
        frame += char(126);
        frame += char(size >> 8);
        frame += char(size & 0xff);
    } else {
        frame += char(127);
        // The longest form holds the size in eight bytes, the highest first.
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((quint64(size) >> shift) & 0xff);
    }
    return frame + payload;
}

// One exec: the WebSocket after the upgrade, and the stand-in process behind it.
class ExecSession : public QObject {
public:
    // The responder is the parent, so the session goes when the connection's responder does and
    // nothing else deletes it. closeSignal says whether the client may close its input by message.
    ExecSession(HttpResponder *responder, bool closeSignal, bool stdoutOpen, bool stderrOpen, int frameBytes)
        : QObject(responder)
        , m_responder(responder)
        , m_closeSignal(closeSignal)
        , m_stdout(stdoutOpen)
        , m_stderr(stderrOpen)
        , m_frameBytes(frameBytes)
    {
        connect(responder, &HttpResponder::received, this, [this](const QByteArray &bytes) { receive(bytes); });
    }

    // What the stand-in does with its input; set once the command is known.
    std::function<void(const QByteArray &)> onInput;
    // Called when a Close message names Stdin. It may be called more than once, and either
    // callback may stay unset, in which case the message is dropped.
    std::function<void()> onInputClosed;

    // Sends output on a channel, or nothing if the client did not ask for that stream. With
    // m_frameBytes at 4, ten bytes go out as frames of 4, 4 and 2, each with its own channel byte.
    void write(Channel channel, const QByteArray &data)
    {
        if ((channel == Stdout && !m_stdout) || (channel == Stderr && !m_stderr) || data.isEmpty())
            return;
        // Zero or less means no cutting: the data goes out in one frame.
        const qsizetype step = m_frameBytes > 0 ? m_frameBytes : data.size();
        for (qsizetype at = 0; at < data.size(); at += step)
            m_responder->writeRaw(serverFrame(Binary, char(channel) + data.mid(at, step)));
    }

    // The process ended: its Status on the error channel, then a normal close.
    void finish(const QJsonObject &status)
    {
        // Each close of the input can start its own timer, so a second exit may arrive; only the
        // first sends a status.
        if (m_finished)
            return;
        m_finished = true;
        m_responder->writeRaw(serverFrame(Binary, char(Error) + QJsonDocument(status).toJson(QJsonDocument::Compact)));
        // 0x03e8 is 1000, the WebSocket code for a normal closure, high byte first.
        m_responder->writeRaw(serverFrame(CloseFrame, QByteArray::fromHex("03e8")));
        m_responder->closeConnection();
    }

private:
    // Reads need not match frames: one may hold several, or a piece of one. The bytes gather in
    // m_buffer and the loop takes frames off its front; an early return leaves the buffer as it
    // is, and the next read parses again from the same frame's start.
    void receive(const QByteArray &bytes)
    {
        m_buffer += bytes;
        for (;;) {
            if (m_buffer.size() < 2)
                return;
            // This points into m_buffer, so it is fetched anew in each round, after the previous
            // frame was removed.
            const auto *data = reinterpret_cast<const uchar *>(m_buffer.constData());
            const bool final = data[0] & 0x80;
            const quint8 opcode = data[0] & 0x0f;
            const bool masked = data[1] & 0x80;
            // Up to 125 the seven bits are the length itself; 126 says that two bytes of length
            // follow, 127 that eight do. The bytes 126, 0x01, 0x2c thus mean 300, and at moves
            // past them.
            quint64 length = data[1] & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = qFromBigEndian<quint16>(data + 2);
                at = 4;
            } else if (length == 127) {
                if (m_buffer.size() < 10)
                    return;
                length = qFromBigEndian<quint64>(data + 2);
                at = 10;
            }
            const qsizetype maskAt = at;
            if (masked)
                at += 4;
            if (quint64(m_buffer.size() - at) < length)
                return;
            QByteArray payload = m_buffer.mid(at, qsizetype(length));
            // Unmasking combines each byte with one of the four mask bytes in turn. The mask is
            // read from m_buffer, so this has to come before the frame is removed.
            if (masked)
                for (qsizetype i = 0; i < payload.size(); ++i)
                    payload[i] = char(payload[i] ^ m_buffer[maskAt + i % 4]);
            m_buffer.remove(0, at + qsizetype(length));
            // A message may come in fragments (a client cuts long input into frames): the
            // pieces of data join; control frames may come between them.
            if (opcode >= CloseFrame) {
                message(opcode, payload);
                continue;
            }
            // A continuation frame carries no type of its own, so the type of the message's first
            // frame is kept for its end.
            if (opcode != Continuation)
                m_messageOpcode = opcode;
            m_message += payload;
            // The exchange empties m_message in the same step, so the next message starts from
            // nothing.
            if (final)
                message(m_messageOpcode, std::exchange(m_message, {}));
        }
    }

    // Handles one whole message: pings and closes are answered here, data goes on by its channel
    // byte, and other opcodes are ignored.
    void message(quint8 opcode, const QByteArray &payload)
    {
        switch (opcode) {
        case Ping:
            m_responder->writeRaw(serverFrame(Pong, payload));
            return;
        case CloseFrame:
            // The answer repeats the client's two-byte close code, without any reason text after
            // it; a close without a code gets an empty one back.
            m_responder->writeRaw(serverFrame(CloseFrame, payload.left(2)));
            m_responder->closeConnection();
            return;
        case Binary:
        case Text:
        case Continuation:
            break;
        default:
            return;
        }
        // Without this, reading the channel byte of an empty message would go past its end.
        if (payload.isEmpty())
            return;
        const char channel = payload.at(0);
        if (channel == Stdin && onInput) {
            // The byte after Close names the channel that ends: 255 then 0 closes stdin. If that
            // byte is absent, mid gives an empty array and nothing matches.
            onInput(payload.mid(1));
        } else if (channel == Close && m_closeSignal && payload.mid(1, 1) == QByteArray(1, Stdin) && onInputClosed) {
            onInputClosed();
        }
        // Resize messages (a terminal's size) change nothing here.
    }

    // Not owned; it is this object's parent.
    HttpResponder *m_responder;
    bool m_closeSignal;
    bool m_stdout;
    bool m_stderr;
    int m_frameBytes;
    bool m_finished = false;
    // Received bytes not yet taken off as frames.
    QByteArray m_buffer;
    QByteArray m_message; // the fragments of a data message so far
    quint8 m_messageOpcode = Binary;
};

// The Status for a process that ran and ended. A code other than 0 is carried as text in the cause
// whose reason is ExitCode, so for 3 that cause's message is "3".
QJsonObject exitStatus(const QStringList &command, int code)
{
    if (code == 0)
        return {{"metadata", QJsonObject()}, {"status", "Success"}};
    return {
        {"metadata", QJsonObject()},
        {"status", "Failure"},
        {"message",
         QStringLiteral("command terminated with non-zero exit code: error executing command [%1], "
                        "exit code %2")
             .arg(command.join(' '))
             .arg(code)},
        {"reason", "NonZeroExitCode"},
        {"details",
         QJsonObject{{"causes", QJsonArray{QJsonObject{{"reason", "ExitCode"}, {"message", QString::number(code)}}}}}}};
}

// What the container runtime says of a program it cannot start, for the reason given.
QJsonObject execFailedStatus(const QString &program, const QString &reason)
{
    // Both values go into one arg call, so a "%2" inside the program's name is not taken for a
    // placeholder.
    const QString cause =
        QStringLiteral("error executing command in container: failed to exec in container: failed to start exec "
                       "\"0f3c\": OCI runtime exec failed: exec failed: unable to start container process: exec: "
                       "\"%1\": %2: unknown")
            .arg(program, reason);
    QJsonObject status = kubernetesStatus(500, "InternalError", "Internal error occurred: " + cause);
    // Unlike in exitStatus, the cause has no ExitCode reason: the program never started, so there
    // is no code to report.
    status.insert("details", QJsonObject{{"causes", QJsonArray{QJsonObject{{"message", cause}}}}});
    return status;
}

// What the container runtime says of a program it cannot find.
QJsonObject notFoundStatus(const QString &program)
{
    return execFailedStatus(program, QStringLiteral("executable file not found in $PATH"));
}

// What the container runtime says of a program it may not run.
QJsonObject deniedStatus(const QString &program)
{
    return execFailedStatus(program, QStringLiteral("permission denied"));
}

// A query value as Go's url.Values writes it ("+" for a space).
QStringList formValues(const QUrlQuery &query, const QString &key)
{
    // The values are taken still encoded and "+" is replaced before the percent signs are decoded;
    // the other way round, a real plus would be lost. "a+b%2Bc" becomes "a b+c".
    QStringList values;
    for (QString value : query.allQueryItemValues(key, QUrl::FullyEncoded))
        values << QUrl::fromPercentEncoding(value.replace(u'+', u' ').toUtf8());
    return values;
}

} // namespace

// Keeps the two version fields in step: 29 gives the minor "29" and the gitVersion "v1.29.0".
void KubernetesTestServer::setMinorVersion(int minor)
{
    m_version.insert("minor", QString::number(minor));
    m_version.insert("gitVersion", QStringLiteral("v1.%1.0").arg(minor));
}

// The checks run in order and the first that fails decides the answer, so an unknown pod gets its
// 404 even when the upgrade headers are missing too. They all come before switchProtocols, while a
// plain HTTP answer is still possible.
void KubernetesTestServer::podExec(const ResourcePath &path, const HttpRequest &request, HttpResponder *responder)
{
    const auto refuse = [responder](int code, const QString &reason, const QString &message) {
        responder->respond(HttpResponse::json(kubernetesStatus(code, reason, message), code));
    };
    const auto pod = object("pods", path.namespaceName, path.name);
    if (!pod) {
        refuse(404, "NotFound", QStringLiteral("pods \"%1\" not found").arg(path.name));
        return;
    }
    QStringList containers;
    for (const auto &container : pod->value("spec").toObject().value("containers").toArray())
        containers << container.toObject().value("name").toString();
    // value(0) is an empty string when the query names no container; a pod with a single container
    // then uses that one, while one with several is refused with their names.
    QString container = formValues(request.query, "container").value(0);
    if (container.isEmpty() && containers.size() == 1)
        container = containers.first();
    if (container.isEmpty()) {
        refuse(400, "BadRequest",
               QStringLiteral("a container name must be specified for pod %1, choose one of: [%2]")
                   .arg(path.name, containers.join(' ')));
        return;
    }
    if (!containers.contains(container)) {
        refuse(400, "BadRequest", QStringLiteral("container %1 is not valid for pod %2").arg(container, path.name));
        return;
    }
    const QStringList command = formValues(request.query, "command");
    if (command.isEmpty()) {
        refuse(400, "BadRequest", "you must specify at least 1 command");
        return;
    }
    const QList<QByteArray> offered = request.header("Sec-WebSocket-Protocol").split(',');
    QByteArray protocol;
    // The server's order decides, not the client's: v5 is looked for through the whole offer
    // first, so it wins even when v4 is listed before it. A missing header leaves protocol empty,
    // which is refused below.
    for (const QByteArray &wanted : {kV5, kV4})
        for (const QByteArray &name : offered)
            if (protocol.isEmpty() && name.trimmed() == wanted)
                protocol = wanted;
    const QByteArray key = request.header("Sec-WebSocket-Key");
    if (request.method != "GET" || !request.header("Upgrade").toLower().contains("websocket") || key.isEmpty()
        || protocol.isEmpty()) {
        refuse(400, "BadRequest", "Upgrade request required");
        return;
    }
    // The WebSocket handshake: the client's key and this fixed text are hashed together and sent
    // back in Base64, which the client compares with its own result.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    if (!responder->switchProtocols({{"Upgrade", "websocket"},
                                     {"Connection", "Upgrade"},
                                     {"Sec-WebSocket-Accept", accept},
                                     {"Sec-WebSocket-Protocol", protocol}}))
        return;
    // Recorded only after the upgrade, so refused requests do not show up here.
    execCommands.append(command);

    // Holds the request by reference, so it is for use within this call and must not be captured
    // by the callbacks below.
    const auto flag = [&request](const char *name) { return request.query.queryItemValue(name) == "true"; };
    // With a terminal there is no separate stderr, so tty switches that channel off even if the
    // client asked for it.
    auto *session =
        new ExecSession(responder, protocol == kV5, flag("stdout"), flag("stderr") && !flag("tty"), execFrameBytes);
    // Written past the session, so neither the requested streams nor execFrameBytes have a say in
    // it.
    if (!execStderrFirst.isEmpty())
        responder->writeRaw(serverFrame(Binary, char(Stderr) + execStderrFirst));
    // A script takes the program's place: its frames go out as given and no status follows by
    // itself. The session has no callbacks then, but still answers pings and closes.
    if (!execScript.isEmpty()) {
        for (const ExecMessage &message : std::as_const(execScript))
            responder->writeRaw(serverFrame(message.close ? CloseFrame : message.text ? Text : Binary, message.bytes));
        return;
    }
    const QString program = command.first();
    if (missingPrograms.contains(program)) {
        session->finish(notFoundStatus(program));
    } else if (unrunnablePrograms.contains(program)) {
        session->finish(deniedStatus(program));
    } else if (program == "echo") {
        session->write(Stdout, command.mid(1).join(' ').toUtf8() + '\n');
        // Its status follows its output a moment later, as a real process's exit does: sent in
        // the same turn, kubectl sometimes printed none of the output.
        QTimer::singleShot(kExitAfterInputMs, session, [session, command] { session->finish(exitStatus(command, 0)); });
    } else if (program == "cat") {
        // Each piece of input comes straight back as output.
        session->onInput = [session](const QByteArray &bytes) { session->write(Stdout, bytes); };
        // It ends a moment after its input closes, as a real process does. Ended in the same
        // turn as the close arrived, kubectl once printed only the first output frame.
        session->onInputClosed = [session, command] {
            QTimer::singleShot(kExitAfterInputMs, session,
                               [session, command] { session->finish(exitStatus(command, 0)); });
        };
        // With no input to copy, cat ends at once.
        if (!flag("stdin"))
            session->finish(exitStatus(command, 0));
    } else if (program == "sh" || program == "/bin/sh") {
        bool ok = false;
        // Only the form sh -c "exit N" is understood: "exit 3" sets ok and gives 3. Anything else
        // leaves ok false and the code 0.
        const int code = command.size() == 3 && command[1] == "-c" && command[2].startsWith("exit ")
            ? command[2].mid(5).toInt(&ok)
            : 0;
        // An explicit exit code, or no input, ends the shell at once; otherwise it lasts until its
        // input closes and then succeeds.
        if (ok || !flag("stdin"))
            session->finish(exitStatus(command, code));
        else
            session->onInputClosed = [session, command] { session->finish(exitStatus(command, 0)); };
    } else {
        session->finish(notFoundStatus(program));
    }
}

} // namespace obre::test
