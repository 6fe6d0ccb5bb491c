#include "SignedInProgram.h"

#include "XDriving.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QThread>
#include <QTimer>

// Xlib's headers after Qt's: their macros clash with Qt's names.
#include "XProber.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace obre::bench {

Run runIn(const QString &root, const QString &prefix)
{
    Run run;
    run.root = root;
    run.work = root + "/work";
    run.self = QCoreApplication::applicationFilePath();
    // A prefix for names, not a folder: with root "/tmp/r" and prefix "outside-app-", appending
    // "signin.png" gives "/tmp/r/../outside-app-signin.png", which survives the removal of the
    // root. The display stays null here and has to be set before signIn uses it.
    run.kept = root + "/../" + prefix;
    return run;
}

KeptLogs::~KeptLogs()
{
    for (const char *name : {"processes.log", "program.log"}) {
        // QFile::copy refuses to overwrite, so without the removal a log kept from an earlier run
        // would stay and pass for this one's.
        QFile::remove(root + "/../" + prefix + name);
        QFile::copy(root + "/" + name, root + "/../" + prefix + name);
    }
}

int runBrowser(const QString &address)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(address)};
    // The redirect must be read, not followed: its target has the obre scheme, which the network
    // manager cannot fetch.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    const QUrl callback = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // The loop ends on the reply or after 15 s, whichever comes first, so isFinished tells an
    // answer from a timeout. A reply that finished without a redirect has an empty callback URL
    // and fails the scheme test.
    if (!reply->isFinished() || callback.scheme() != "obre") {
        std::fprintf(stderr, "browser: %s gave no obre:// redirect (%s)\n", qPrintable(address),
                     qPrintable(reply->errorString()));
        return 1;
    }
    // The callback is passed fully encoded as a single argument with no shell between, so its "&"
    // and "%" characters arrive unchanged. The exit code of the started program becomes the
    // browser's own.
    return QProcess::execute(qEnvironmentVariable("OBRE_OUTSIDE_APP"), {callback.toString(QUrl::FullyEncoded)});
}

std::expected<Display *, QString> openDisplay(Processes &processes, const QString &log, QSize smallest)
{
    // The default `smallest` is an invalid QSize, which counts as empty, so a caller that names no
    // size takes the given display unmeasured. A display that is too small in either direction is
    // dropped by unsetting DISPLAY, which leads into the Xvfb branch below.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && !smallest.isEmpty()) {
        if (Display *given = XOpenDisplay(nullptr)) {
            const QSize size(DisplayWidth(given, DefaultScreen(given)), DisplayHeight(given, DefaultScreen(given)));
            XCloseDisplay(given);
            if (size.width() < smallest.width() || size.height() < smallest.height()) {
                std::printf("the display %s is %dx%d, smaller than the %dx%d this run needs: on an Xvfb of its own\n",
                            qPrintable(qEnvironmentVariable("DISPLAY")), size.width(), size.height(),
                            smallest.width(), smallest.height());
                std::fflush(stdout);
                qunsetenv("DISPLAY");
            }
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // With -displayfd the server picks a free display number itself and prints it on
        // descriptor 1 once it is ready, so runs side by side do not collide and no polling is
        // needed.
        auto xvfb = processes.start("Xvfb", "/usr/bin/Xvfb",
                                    {"-displayfd", "1", "-noreset", "-screen", "0", "2600x1700x24", "-nolisten", "tcp"},
                                    QProcessEnvironment::systemEnvironment(), log, true);
        if (!xvfb)
            return std::unexpected(xvfb.error());
        const auto lines = readLinesUntil(
            **xvfb, [](const QString &line) { return !line.isEmpty(); }, 10000, "Xvfb");
        if (!lines)
            return std::unexpected(lines.error());
        // The printed number lacks the colon: "99" becomes ":99". It has to be in this process's
        // environment before XOpenDisplay(nullptr), which reads DISPLAY, and before
        // userEnvironment, which hands it to the children.
        qputenv("DISPLAY", (":" + lines->back()).toLatin1());
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return std::unexpected("cannot open the X display " + qEnvironmentVariable("DISPLAY"));
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Keys and clicks are sent as XTEST events, so a server without the extension is refused here
    // instead of failing at the first click.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        return std::unexpected(QString("the X server has no XTEST"));
    countXErrors();
    return display;
}

QProcessEnvironment userEnvironment(const Run &run)
{
    // Built up from an empty environment, so a variable of the caller gets in only by being
    // listed. The caller's DBUS_SESSION_BUS_ADDRESS is not, and startKeyring later inserts the
    // address of the run's own bus. Call this after openDisplay, which may change DISPLAY.
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const char *keep : {"PATH", "USER", "LOGNAME", "DISPLAY", "LANG", "LC_ALL", "OBRE_BRIDGE_TRACE"})
        if (outer.contains(keep))
            environment.insert(keep, outer.value(keep));
    if (!environment.contains("LANG"))
        environment.insert("LANG", "C.UTF-8");
    environment.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    environment.insert("HOME", run.root + "/home");
    environment.insert("XDG_CONFIG_HOME", run.root + "/home/.config");
    environment.insert("XDG_DATA_HOME", run.root + "/home/.local/share");
    environment.insert("XDG_CACHE_HOME", run.root + "/home/.cache");
    environment.insert("XDG_RUNTIME_DIR", run.root + "/runtime");
    environment.insert("SHELL", "/bin/bash");
    return environment;
}

Step prepareHome(const Run &run, const QByteArray &settings)
{
    // These match the paths userEnvironment hands out, so the two have to change together. Mode
    // 0700 matters most for the runtime folder, which the XDG rules require to be private to its
    // user.
    for (const char *folder : {"/home/.config/OBRE", "/home/.local/share/OBRE", "/home/.cache", "/runtime", "/work"}) {
        if (!QDir().mkpath(run.root + folder))
            return std::unexpected(QString("cannot make ") + run.root + folder);
        ::chmod(QFile::encodeName(run.root + folder).constData(), 0700);
    }
    // Bash reads this file only as a login shell, so app.started appears when such a shell starts
    // in this home; signIn waits for that file. The prompt is two characters wide, and the quotes
    // around the path keep a folder name with spaces in one piece.
    const QByteArray profile =
        "PS1='$ '\nHISTFILE=/dev/null\necho started > \"" + run.work.toUtf8() + "/app.started\"\n";
    if (!writeFile(run.root + "/home/.config/OBRE/OBRE.conf", settings)
        || !writeFile(run.root + "/home/.bash_profile", profile))
        return std::unexpected(QString("cannot write the throwaway home's files"));
    return {};
}

namespace {

// A D-Bus session of the run's own with gnome-keyring's secret service on it, its login
// keyring made and unlocked with a password of the run: the program stores its sign-in there
// and nothing asks for a password.
Step startKeyring(Processes &processes, QProcessEnvironment &environment, const QString &log)
{
    auto bus = processes.start("dbus-daemon", "dbus-daemon", {"--session", "--nofork", "--print-address=1"},
                               environment, log, true);
    if (!bus)
        return std::unexpected(bus.error());
    const auto address = readLinesUntil(
        **bus, [](const QString &line) { return line.startsWith("unix:"); }, 10000, "dbus-daemon");
    if (!address)
        return std::unexpected(address.error());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address->back());
    // With --unlock the daemon reads the password from its standard input up to the end of the
    // input, so the write channel has to be closed after the write or it would go on waiting.
    auto keyring = processes.start("gnome-keyring-daemon", "gnome-keyring-daemon",
                                   {"--foreground", "--unlock", "--components=secrets"}, environment, log);
    if (!keyring)
        return std::unexpected(keyring.error());
    (*keyring)->write("obre-outside-bench");
    (*keyring)->waitForBytesWritten(5000);
    (*keyring)->closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    // A running daemon is not yet a usable one: the program can reach the secret service only once
    // its name is owned on the bus, so the bus is asked about every 100 ms. The clock is checked
    // between questions, so a hanging dbus-send can stretch the wait beyond 15 s.
    while (clock.elapsed() < 15000) {
        QProcess ask;
        ask.setProcessEnvironment(environment);
        ask.start("dbus-send",
                  {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
        if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true"))
            return {};
        // A daemon that has ended will not claim the name any more, so its log is reported at once
        // instead of after the full wait.
        if ((*keyring)->state() == QProcess::NotRunning)
            return std::unexpected("gnome-keyring-daemon ended: " + tail(log, 500));
        QThread::msleep(100);
    }
    return std::unexpected("the keyring's secret service did not appear on the D-Bus session: " + tail(log, 800));
}

Step startStandin(Processes &processes, QProcessEnvironment &environment, const QString &program,
                  const QString &log)
{
    auto standin = processes.start("identity stand-in", program, {}, environment, log, true);
    if (!standin)
        return std::unexpected(standin.error());
    // Reading goes on until the key line, so the URL line is expected before it.
    const auto lines = readLinesUntil(
        **standin, [](const QString &line) { return line.startsWith("OBRESupabaseAnonKey="); }, 10000,
        "the identity stand-in");
    if (!lines)
        return std::unexpected(lines.error());
    // Just the two named settings are copied, with the name and "=" cut off: "OBRESupabaseURL" has
    // 15 characters, so its value starts at index 16.
    for (const QString &line : *lines)
        for (const char *key : {"OBRESupabaseURL", "OBRESupabaseAnonKey"})
            if (line.startsWith(QString(key) + "="))
                environment.insert(key, line.mid(int(std::strlen(key)) + 1));
    environment.insert("OBREIdentityStandIn", "1");
    return {};
}

// Signs the program in: its sign-in window's "Continue with Google" clicked (the one button of
// the program's amber), then the browser round trip; done once the tab's shell has started.
Step signIn(const Run &run, Window window, QProcess &app, const QString &appLog)
{
    constexpr QRgb amber = 0xF59E0B;
    QElapsedTimer clock;
    clock.start();
    std::optional<QRect> button;
    // The window exists before its button is drawn, so it is photographed every 300 ms until the
    // colour shows up or 30 s pass. A program that ends meanwhile is reported with its log.
    while (clock.elapsed() < 30000 && !button) {
        if (app.state() == QProcess::NotRunning)
            return std::unexpected("the program ended: " + tail(appLog));
        QThread::msleep(300);
        const QImage picture = grab(run.display, window, windowRect(run.display, window));
        button = colourBand(picture, amber, 100);
        // Amber less than 12 pixels high is taken for something other than the button, and the
        // search goes on.
        if (button && button->height() < 12)
            button.reset();
    }
    if (!button) {
        grab(run.display, window, windowRect(run.display, window)).save(run.kept + "signin.png");
        return std::unexpected(QString("no \"Continue with Google\" button was seen in the sign-in window"));
    }
    QThread::msleep(1500); // the welcome's fade-in over
    click(run.display, window, button->center());
    // The click only begins the round trip; the file shows that the browser, the callback and the
    // terminal have all done their part. A failure keeps a picture of the window beside the run's
    // folder.
    if (!waitForFile(run.work + "/app.started", 60000)) {
        grab(run.display, window, windowRect(run.display, window)).save(run.kept + "signin.png");
        return std::unexpected("the program's terminal did not start within 60 s of the sign-in click; its log:\n"
                               + tail(appLog));
    }
    return {};
}

} // namespace

std::expected<SignedIn, QString> startSignedIn(const Run &run, Processes &processes, QProcessEnvironment &environment,
                                               const QString &program, const QString &standinProgram,
                                               const QString &log, const QString &appLog)
{
    if (const Step started = startKeyring(processes, environment, log); !started)
        return std::unexpected("keyring: " + started.error());
    if (const Step started = startStandin(processes, environment, standinProgram, log); !started)
        return std::unexpected("identity stand-in: " + started.error());
    // The browser the program opens for the sign-in is this program.
    QProcessEnvironment appEnvironment = environment;
    appEnvironment.insert("BROWSER", run.self + " --browser");
    appEnvironment.insert("OBRE_OUTSIDE_APP", program);
    auto started = processes.start("the program", program, {}, appEnvironment, appLog);
    if (!started)
        return std::unexpected(started.error());
    SignedIn app{*started, windowTitled(run.display, "OBRE")};
    if (!app.window)
        return std::unexpected("the program showed no window within a minute; its log:\n" + tail(appLog));
    if (const Step signedIn = signIn(run, app.window, *app.process, appLog); !signedIn)
        return std::unexpected("sign-in: " + signedIn.error());
    return app;
}

} // namespace obre::bench
