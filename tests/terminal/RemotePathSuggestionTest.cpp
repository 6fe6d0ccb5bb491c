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

    // Entries as "name/" for a folder; the suggestions as their paths, in order.
    void ranksCompletions_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("paths");
        const QStringList home{"docs/", "Downloads/", "bin", "notes.txt", "Dockerfile", ".ssh/", ".profile"};
        QTest::newRow("prefix in any case, folders first")
            << "/home/ops/" << "Do" << home << QStringList{"/home/ops/docs/", "/home/ops/Downloads/", "/home/ops/Dockerfile"};
        QTest::newRow("no prefix: every visible entry")
            << "/home/ops/" << "" << home
            << QStringList{"/home/ops/docs/", "/home/ops/Downloads/", "/home/ops/bin", "/home/ops/Dockerfile",
                           "/home/ops/notes.txt"};
        QTest::newRow("a dot offers the hidden ones")
            << "/home/ops" << ".ss" << home << QStringList{"/home/ops/.ssh/"};
        QTest::newRow("a lone dot offers every hidden one")
            << "/home/ops/" << "." << home << QStringList{"/home/ops/.ssh/", "/home/ops/.profile"};
        QTest::newRow("at the root") << "/" << "e" << QStringList{"etc/", "efi"} << QStringList{"/etc/", "/efi"};
        QTest::newRow("nothing matches") << "/" << "zz" << home << QStringList{};
    }
    void ranksCompletions()
    {
        QFETCH(QString, folder);
        QFETCH(QString, prefix);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, paths);
        QList<RemotePathEntry> listed;
        for (QString entry : entries) {
            const bool folderEntry = entry.endsWith('/');
            if (folderEntry)
                entry.chop(1);
            listed.append({entry, folderEntry});
        }
        QStringList ranked;
        for (const RemotePathSuggestion &suggestion : rankRemotePathCompletions(listed, folder, prefix)) {
            QCOMPARE(suggestion.isDirectory, suggestion.path.endsWith('/'));
            QVERIFY(suggestion.path.endsWith(suggestion.name + (suggestion.isDirectory ? "/" : "")));
            ranked << suggestion.path;
        }
        QCOMPARE(ranked, paths);
    }
};

OBRE_TEST(RemotePathSuggestionTest)
#include "RemotePathSuggestionTest.moc"
