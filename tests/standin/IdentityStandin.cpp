// A local identity backend for running OBRE without an organisation: the test server on
// 127.0.0.1 with one local user. It prints the two settings the program reads and serves
// until it is stopped.
//
//     obre-identity-standin [--port N] [--email ADDRESS] [--name "Display Name"]
#include "IdentityTestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
int signalPipe[2];

void onSignal(int)
{
    const char byte = 1;
    (void)::write(signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port("port", "Port on 127.0.0.1 (0: any free one).", "port", "0");
    const QCommandLineOption email("email", "E-mail of the local user.", "address",
                                   qEnvironmentVariable("USER", "operator") + "@localhost");
    const QCommandLineOption name("name", "Display name of the local user.", "name", qEnvironmentVariable("USER", "Operator"));
    parser.addOptions({port, email, name});
    parser.process(app);

    obre::test::IdentityTestServer server;
    // A key of this run only: the stand-in carries no built-in one.
    server.anonKey = "standin-" + QString::number(QRandomGenerator::system()->generate64(), 16);
    server.addLocalUser(parser.value(email), parser.value(name));
    if (!server.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "obre-identity-standin: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("OBRESupabaseURL=%s\nOBRESupabaseAnonKey=%s\n", qPrintable(server.baseUrl().toString()),
                qPrintable(server.anonKey));
    std::fflush(stdout);

    if (::pipe(signalPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
