// The main of every test executable: a throwaway home first, then the application object,
// then every registered QtTest class in turn. Arguments after the executable name pick
// classes by name ("obre_tests_model StorageManagerTest"); QtTest options go after "--".
#include "TestHome.h"
#include "platform/WebEngineSandbox.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace obre::test {

std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

TestRegistrar::TestRegistrar(const char *name, TestFactory make)
{
    registeredTests().push_back({name, std::move(make)});
}

} // namespace obre::test

int main(int argc, char **argv)
{
    obre::test::TestHome home;
    // Tests that make git repositories in their temporary folders must not reach the
    // repository of a git command that runs the tests (a hook, `rebase --exec`).
    for (const char *name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY",
                             "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE", "GIT_PREFIX"})
        qunsetenv(name);
    // Views that hold a web page (the code editor) start the web engine, as the program does.
    obre::allowWebEngineAsRoot();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    app.setApplicationName("OBRE");

    QStringList selected;
    QStringList qtestArgs{QString::fromLocal8Bit(argv[0])};
    bool passThrough = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (passThrough)
            qtestArgs << arg;
        else if (arg == "--")
            passThrough = true;
        else
            selected << arg;
    }

    int failedClasses = 0;
    int ran = 0;
    for (const auto &test : obre::test::registeredTests()) {
        if (!selected.isEmpty() && !selected.contains(QString::fromLatin1(test.name)))
            continue;
        auto object = test.make();
        ++ran;
        // The test library puts its crash handler on SIGPIPE when a class starts, over the
        // "ignore" that Qt's sockets and processes set once per process and never again: from
        // the class's first event turn on, a write to a peer that has gone is EPIPE, as in the
        // program, not a crash.
        QMetaObject::invokeMethod(&app, [] { std::signal(SIGPIPE, SIG_IGN); }, Qt::QueuedConnection);
        if (QTest::qExec(object.get(), qtestArgs) != 0)
            ++failedClasses;
    }
    std::printf("%d test classes run, %d failed\n", ran, failedClasses);
    return failedClasses == 0 && ran > 0 ? 0 : 1;
}
