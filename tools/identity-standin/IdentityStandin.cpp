// A local identity backend for running OBRE without an organisation: the test server on
// 127.0.0.1 with one local user. It prints the two settings the program reads and serves
// until it is stopped.
//
// Its port, keys and user are kept in "identity-standin.json" in the OBRE data folder, so a
// later start is the same backend: the program's stored session stays valid across restarts.
//
//     obre-identity-standin [--port N] [--email ADDRESS] [--name "Display Name"]
//
// The options choose the port and the user of the first start only.
#include "IdentityTestServer.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include "../common/QuitOnSignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cstdio>

namespace {
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + bytes.size()));
    return bytes;
}

// What makes this stand-in the same backend from one start to the next.
struct StandinState {
    quint16 port = 0;
    QString anonKey;
    QByteArray signingKey;
    QString email;
    QString name;
    obre::test::IdentityTestServer::LocalUserIds ids;

    static std::optional<StandinState> read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        StandinState s;
        s.port = quint16(o.value("port").toInt());
        s.anonKey = o.value("anonKey").toString();
        s.signingKey = QByteArray::fromBase64(o.value("signingKey").toString().toLatin1());
        s.email = o.value("email").toString();
        s.name = o.value("name").toString();
        s.ids = {o.value("userId").toString(), o.value("organizationId").toString(),
                 o.value("membershipId").toString()};
        if (s.anonKey.isEmpty() || s.signingKey.size() < 32 || s.email.isEmpty() || s.ids.user.isEmpty()
            || s.ids.organization.isEmpty() || s.ids.membership.isEmpty())
            return std::nullopt;
        return s;
    }

    QByteArray json() const
    {
        return QJsonDocument(QJsonObject{{"port", int(port)},
                                         {"anonKey", anonKey},
                                         {"signingKey", QString::fromLatin1(signingKey.toBase64())},
                                         {"email", email},
                                         {"name", name},
                                         {"userId", ids.user},
                                         {"organizationId", ids.organization},
                                         {"membershipId", ids.membership}})
            .toJson();
    }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port("port", "Port on 127.0.0.1 of the first start (0: any free one).", "port", "0");
    const QCommandLineOption email("email", "E-mail of the local user.", "address",
                                   qEnvironmentVariable("USER", "operator") + "@localhost");
    const QCommandLineOption name("name", "Display name of the local user.", "name",
                                  qEnvironmentVariable("USER", "Operator"));
    parser.addOptions({port, email, name});
    parser.process(app);

    const QString statePath = obre::AppPaths::dataFile(QStringLiteral("identity-standin.json"));
    StandinState state = StandinState::read(statePath).value_or(StandinState{});
    if (state.anonKey.isEmpty()) {
        // Keys of this machine only: the stand-in carries no built-in one.
        state.port = quint16(parser.value(port).toUInt());
        state.anonKey = "standin-" + QString::fromLatin1(randomBytes(12).toHex());
        state.signingKey = randomBytes(32);
        state.email = parser.value(email);
        state.name = parser.value(name);
    }

    obre::test::IdentityTestServer server;
    server.anonKey = state.anonKey;
    server.signingKey = state.signingKey;
    state.ids = server.addLocalUser(state.email, state.name, state.ids);
    if (!server.listen(state.port)) {
        std::fprintf(stderr, "obre-identity-standin: port %u is taken; the stored sign-in will not carry over\n",
                     unsigned(state.port));
        if (!server.listen(0)) {
            std::fprintf(stderr, "obre-identity-standin: cannot listen on 127.0.0.1\n");
            return 1;
        }
    }
    state.port = quint16(server.baseUrl().port());
    if (const auto saved = obre::AtomicFile::replace(statePath, state.json()); !saved)
        std::fprintf(stderr, "obre-identity-standin: cannot keep %s: %s\n", qPrintable(statePath),
                     qPrintable(saved.error()));

    std::printf("OBRESupabaseURL=%s\nOBRESupabaseAnonKey=%s\n", qPrintable(server.baseUrl().toString()),
                qPrintable(server.anonKey));
    std::fflush(stdout);

    obre::tools::quitOnSignal(app);
    return app.exec();
}
