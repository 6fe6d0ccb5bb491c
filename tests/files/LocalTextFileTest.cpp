// Reading and saving the text-file tab's file on disk.
#include "TestRegistry.h"

#include "files/LocalTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace obre;

namespace {

// QVERIFY and QCOMPARE return from the function they stand in, so a failed check here leaves only
// this helper; the calling test is marked as failed but may still run its next line.
void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // chmod sets exactly these bits, whereas a mode given when a file is created is first narrowed
    // by the umask.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// lstat does not follow a link, so a link's path gives the link's own record. If the call fails
// the zeroed struct comes back, with inode 0 and mode 0.
struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A file that cannot be opened reads as an empty array, so comparing it with expected content
// fails.
QByteArray diskBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Tests that touch the disk make their own temporary folder, and saves are
// checked through statOf and diskBytes, not by reading back with LocalTextFile.
class LocalTextFileTest : public QObject {
    Q_OBJECT

private slots:
    // A secret stays private, a script stays executable.
    void saveKeepsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600 secret") << 0600;
        QTest::newRow("0755 script") << 0755;
        QTest::newRow("0640") << 0640;
    }
    void saveKeepsTheMode()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        writeFile(path, "old\n", mode_t(mode));
        const ino_t before = statOf(path).st_ino;
        QVERIFY(LocalTextFile::write(path, "new\n"));
        QCOMPARE(diskBytes(path), QByteArray("new\n"));
        // st_mode also holds the file type: a regular 0600 file reads 0100600, and the mask leaves
        // 0600.
        QCOMPARE(int(statOf(path).st_mode & 07777), mode);
        QVERIFY(statOf(path).st_ino != before); // replaced whole, not rewritten
        // The Hidden filter matters: a temporary file left behind under a dot name would otherwise
        // go unnoticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
    }

    void saveWritesThroughALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.sh"));
        const QString link = dir.filePath(QStringLiteral("link.sh"));
        writeFile(target, "echo old\n", 0750);
        // The link holds the bare name real.sh, resolved against the link's own folder;
        // symLinkTarget() returns an absolute path, which is why it can be compared with target.
        QVERIFY(QFile::link(QStringLiteral("real.sh"), link));
        QVERIFY(LocalTextFile::write(link, "echo new\n"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(diskBytes(target), QByteArray("echo new\n"));
        QCOMPARE(int(statOf(target).st_mode & 07777), 0750);
    }

    void saveKeepsTheOwner()
    {
        if (::geteuid() != 0)
            QSKIP("giving a file another owner needs root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("owned"));
        writeFile(path, "old", 0644);
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QVERIFY(LocalTextFile::write(path, "new"));
        // The file was made by root, so a replacement that did not take over the owner would show
        // uid 0 here.
        QCOMPARE(statOf(path).st_uid, uid_t(65534));
        QCOMPARE(statOf(path).st_gid, gid_t(65534));
    }

    // Where no file can be made beside it, the file is rewritten where it is.
    void saveInAFolderThatCannotTakeNewFiles()
    {
        if (::geteuid() == 0)
            QSKIP("root may write any folder");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        writeFile(path, "old", 0600);
        // With 0500 the owner can list and enter the folder but not create, rename or delete in
        // it. The file's own 0600 still lets its content be written.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
        // The result is checked only after the folder is writable again, since a failing QVERIFY
        // would return early and leave a folder that QTemporaryDir cannot empty.
        const auto saved = LocalTextFile::write(path, "new");
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
        QVERIFY(saved);
        QCOMPARE(diskBytes(path), QByteArray("new"));
    }

    void saveFailureLeavesTheFile()
    {
        QTemporaryDir dir;
        const auto saved = LocalTextFile::write(dir.filePath(QStringLiteral("missing/file")), "x");
        QVERIFY(!saved);
        QVERIFY(!saved.error().isEmpty());
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "" << true << "";
        QTest::newRow("text") << QByteArray("a: 1\n") << "a: 1\n" << true << "";
        // The literal is split because \xBF followed directly by "a" would be read as one longer
        // hex escape. Three mark bytes and five text bytes make 8, so this row also shows that a
        // file exactly at the limit stays writable, and that the mark is kept in the text.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "a: 1\n") << QChar(0xFEFF) + QString("a: 1\n")
                                         << true << "";
        // Limit 8 bytes: the beginning, cut before a character that does not fit.
        QTest::newRow("too large") << QByteArray("1234567\xE2\x82\xAC tail") << "1234567" << false
                                   << "This file is larger than 0 MB: its beginning is shown, read-only.";
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, writable);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        writeFile(path, bytes, 0644);
        // In the too large row 1234567 fills 7 bytes and the next character needs 3, so only one
        // of its bytes would fit within 8 and the text ends at 7.
        const auto read = LocalTextFile::read(path, 8);
        QVERIFY(read);
        QCOMPARE(read->text, text);
        QCOMPARE(read->isWritable, writable);
        QCOMPARE(read->readOnlyReason.value_or(QString()), reason);
    }

    // Bytes that are not UTF-8 text are not opened: an editor holding replacement characters
    // would write them over the file's own bytes.
    void bytesThatAreNotTextDoNotOpen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Latin-1") << QByteArray("caf\xE9");
        // The first two bytes of a three-byte character end the file itself. That is refused,
        // unlike a character cut by the size limit, which is just dropped from the shown
        // beginning.
        QTest::newRow("cut sequence") << QByteArray("price: \xE2\x82");
        // The length is passed because the array would otherwise stop at the zero byte and hold
        // only "ab". A zero byte is valid UTF-8, yet it is refused with the same message.
        QTest::newRow("binary") << QByteArray("ab\0cd", 5);
    }
    void bytesThatAreNotTextDoNotOpen()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        writeFile(path, bytes, 0644);
        const auto read = LocalTextFile::read(path);
        QVERIFY(!read);
        QCOMPARE(read.error(), QStringLiteral("File is not valid UTF-8 text."));
    }

    void readFailures()
    {
        QTemporaryDir dir;
        const auto missing = LocalTextFile::read(dir.filePath(QStringLiteral("missing")));
        QVERIFY(!missing);
        QVERIFY(missing.error().startsWith(QStringLiteral("Could not read file: ")));
        // A folder exists but has no content to read, so it must fail like a missing file. Only
        // the start of the message is compared, leaving the rest free to vary.
        const auto folder = LocalTextFile::read(dir.path());
        QVERIFY(!folder);
        QVERIFY(folder.error().startsWith(QStringLiteral("Could not read file: ")));
    }

    // Two files never share an editor.
    void editorKeysFollowThePath()
    {
        QVERIFY(LocalTextFile::editorKey(QStringLiteral("/a/b")) != LocalTextFile::editorKey(QStringLiteral("/a/c")));
        // Slashes stay as separators while the space becomes %20 and # becomes %23; a bare # would
        // start the URI's fragment and cut the path short.
        QCOMPARE(LocalTextFile::editorModelUri(QStringLiteral("/a b/#c")),
                 QStringLiteral("obre-monaco://local-text/a%20b/%23c"));
    }
};

OBRE_TEST(LocalTextFileTest)
#include "LocalTextFileTest.moc"
