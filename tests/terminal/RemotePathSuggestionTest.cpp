#include "terminal/RemotePathSuggestion.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;

class RemotePathSuggestionTest : public QObject {
    Q_OBJECT
private slots:
    void splitsTypedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("inside a folder") << "/var/lo"
                                         << "/var/"
                                         << "lo";
        QTest::newRow("a folder") << "/var/log/"
                                  << "/var/log/"
                                  << "";
        QTest::newRow("at the root") << "/etc"
                                     << "/"
                                     << "etc";
        QTest::newRow("relative") << "notes"
                                  << "/"
                                  << "notes";
        QTest::newRow("home") << "~/pro"
                              << "~/"
                              << "pro";
        QTest::newRow("empty") << ""
                               << "/"
                               << "";
    }
    void splitsTypedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QString, prefix);
        QCOMPARE(splitRemotePathForCompletion(typed), (RemotePathCompletionQuery{typed, folder, prefix}));
    }

    void joinsAChosenEntry_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<QString>("path");
        QTest::newRow("folder at the root") << "/"
                                            << "etc" << true << "/etc/";
        QTest::newRow("file") << "/var/log/"
                              << "syslog" << false << "/var/log/syslog";
        QTest::newRow("folder without a slash") << "/var/log"
                                                << "nginx" << true << "/var/log/nginx/";
    }
    void joinsAChosenEntry()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, isDirectory);
        QFETCH(QString, path);
        QCOMPARE(joinRemotePath(folder, name, isDirectory), path);
    }
};

OBRE_TEST(RemotePathSuggestionTest)
#include "RemotePathSuggestionTest.moc"
