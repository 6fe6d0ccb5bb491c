/*
 * Checks the shell commands built for remote file work and the parsers that read their output.
 * Commands are run for real by the local /bin/sh in temporary folders, so quoting, modes, links
 * and leftovers are judged by what ends up on disk. Parsers are given handmade bytes, many of them
 * malformed, and must drop or refuse these without leaving the folder they were asked about. The
 * remaining tests pin the texts, paths and labels made from errors and items. Each test makes its
 * own data, so their order does not matter.
 */
#include "HostileNames.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "core/ShellQuoting.h"
#include "sftp/RemoteCommands.h"
#include "sftp/SFTPError.h"
#include "sftp/SFTPItem.h"
#include "terminal/TerminalContext.h"

#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace obre;
using namespace obre::test;

namespace {

// One listing record as the remote find prints it.
QByteArray record(const char *type, const char *size, const char *mode, const char *time, const QByteArray &target,
                  const QByteArray &name)
{
    // Six fields in a fixed order, and each one ends with a NUL, the last one too. A complete
    // output therefore has a multiple of six NULs, which is what lets the parser notice a torn
    // one. The name may hold a newline or an arrow, since neither separates anything.
    QByteArray out;
    for (const QByteArray &field : {QByteArray(type), QByteArray(size), QByteArray(mode), QByteArray(time), target, name})
        out += field + '\0';
    return out;
}


// Runs a remote command text in a local shell, as the remote account's shell would.
ProgramResult shell(const QString &command, const QString &, const QByteArray &input = {})
{
    // The input becomes the command's standard input, the way file content reaches the write
    // commands. With the default it is empty, so a command that reads would get the end of input
    // at once.
    ProgramOptions options;
    options.standardInput = input;
    return runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, options);
}

} // namespace

// Groups that need a real shell use a QTemporaryDir, which removes its content at the end of the
// test. Parser tests with many cases come in pairs, a _data function with the rows and a function
// that runs once for each row.
class RemoteCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Every hostile name survives the quoting of one shell, and of two (a nested hop), as
    // exactly itself, and runs nothing.
    void quotingKeepsNamesLiteral()
    {
        QTemporaryDir folder;
        for (const QString &name : hostileFileNames()) {
            // printf %s adds no newline, so the output can be compared exactly, even for a name
            // that holds a newline itself.
            const QString once = QStringLiteral("printf %s ") + shellQuoted(name);
            QCOMPARE(QString::fromUtf8(shell(once, folder.path()).standardOutput), name);
            // The whole first command, quotes included, is quoted again as one argument of the
            // inner sh. The outer shell takes off one layer and the inner shell the other; a
            // missed quote in either would split the name or run part of it.
            const QString twice = QStringLiteral("sh -c ") + shellQuoted(once);
            QCOMPARE(QString::fromUtf8(shell(twice, folder.path()).standardOutput), name);
        }
        // An apostrophe cannot stand inside single quotes, so the text is closed, an escaped
        // apostrophe follows and the quotes open again: 'O', then \', then 'Brien'.
        QCOMPARE(shellQuoted(QStringLiteral("O'Brien")), QStringLiteral("'O'\\''Brien'"));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("pwned"))));
    }

    // The file commands act on the named entry only, with "--" before it, even for a name
    // that looks like an option.
    void changeCommandsActOnTheNamedEntry()
    {
        QTemporaryDir folder;
        for (const QString &name : hostileFileNames()) {
            // One round takes the entry through its whole life: create, rename, delete, then a
            // folder at the same path and its removal. The path is free again after the first
            // delete, which the folder step needs.
            const QString path = remote::childPath(folder.path(), name);
            QVERIFY2(shell(remote::createFileCommand(path), folder.path()).ok(), qPrintable(name));
            QVERIFY(QFileInfo(path).isFile());
            const QString moved = path + QStringLiteral(" moved");
            QVERIFY(shell(remote::renameCommand(path, moved), folder.path()).ok());
            QVERIFY(QFileInfo::exists(moved) && !QFileInfo::exists(path));
            // A fresh item has isDirectory unset, so the first delete is the one for a plain file.
            // It is set further down, before the folder is deleted.
            SFTPItem item;
            item.path = moved;
            QVERIFY(shell(remote::deleteCommand(item), folder.path()).ok());
            QVERIFY(!QFileInfo::exists(moved));
            // Neither the entry nor "in" exists at this point, so the command has to make the
            // parents as well. It also leaves a folder with content for the next delete.
            QVERIFY(shell(remote::createFolderCommand(path + QStringLiteral("/in/side")), folder.path()).ok());
            QVERIFY(QFileInfo(path + QStringLiteral("/in/side")).isDir());
            item.path = path;
            // This flag selects the form of the delete command that takes a folder with its
            // content.
            item.isDirectory = true;
            QVERIFY(shell(remote::deleteCommand(item), folder.path()).ok());
            QVERIFY(!QFileInfo::exists(path));
        }
        // Hidden entries are listed too. Anything left here would mean that a command had touched
        // a second name.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A listing is made of NUL-separated records: names holding newlines, arrows, dashes and
    // quotes are one entry each at their true path; no record can choose its own path.
    void listingRecordsAreExact()
    {
        // The time has a fraction, as find prints it, and must still be read as second 1700000000.
        QByteArray out = record("f", "12", "-rw-r--r--", "1700000000.5", {}, "new\nline");
        out += record("l", "11", "lrwxrwxrwx", "1700000000", "/srv/data", "data");
        out += record("d", "4096", "drwxr-xr-x", "1700000000", {}, "-rf");
        out += record("f", "x", "-rw-------", "bad", {}, "a -> /etc/passwd");
        out += record("f", "1", "-rw-------", "1700000000", {}, "..");
        const auto items = remote::parseListing(out, QStringLiteral("/home/u"));
        QVERIFY(items);
        // A record cannot name its own path: a name holding "/" is dropped, as are "." and "..".
        QCOMPARE(items->size(), 3);
        QCOMPARE(items->at(0).path, QStringLiteral("/home/u/new\nline"));
        QCOMPARE(items->at(0).size, 12);
        // The expected text is made from the same second in local time, because 1700000000 is 14
        // November 22:13 UTC and already the 15th further east. A fixed "Nov 14" would fail there.
        QCOMPARE(items->at(0).modified, QLocale::c().toString(QDateTime::fromSecsSinceEpoch(1700000000), "MMM d"));
        QCOMPARE(items->at(1).name, QStringLiteral("data"));
        // The link is not marked as a folder, although its target might be one: the record
        // describes the link itself. The target is kept as text and has no influence on the item's
        // path.
        QVERIFY(items->at(1).isSymlink && !items->at(1).isDirectory);
        QCOMPARE(items->at(1).linkTarget, QStringLiteral("/srv/data"));
        QCOMPARE(items->at(2).path, QStringLiteral("/home/u/-rf"));
        QVERIFY(items->at(2).isDirectory);
        for (const SFTPItem &item : *items)
            QVERIFY(item.path.startsWith("/home/u/") && item.path != "/etc/passwd");
        // The root gives one slash; a torn output is refused as a whole.
        QCOMPARE(remote::parseListing(record("f", "1", "-", "0", {}, "bin"), "/")->first().path, QStringLiteral("/bin"));
        // The last three bytes are ".." and its NUL, so 29 of 30 fields remain. The whole output
        // is refused although the first four records are intact, because a listing that silently
        // lacks entries would look like a complete one.
        QVERIFY(!remote::parseListing(out.left(out.size() - 3), "/"));
        // No output at all is zero records, a valid empty folder, and must not be taken for a torn
        // one.
        QCOMPARE(remote::parseListing({}, "/")->size(), 0);
    }

    // Figures and names no real host prints, which a hostile one can: times beyond any date,
    // negative or oversized sizes, entries named "", "." or "..", search results above the root.
    void hostileRecordsStayInRange_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QStringList>("expected"); // "name size"
        const QString h = QStringLiteral("/h");
        // The number fits a double but no 64-bit integer, and converting such a double is
        // undefined in C++, so the range has to be checked first. The entry stays in the list; a
        // senseless time is no reason to hide a file.
        QTest::newRow("far future time") << record("f", "7", "-", "1e300", {}, "a") << h << false << QStringList{"a 7"};
        QTest::newRow("far past time") << record("f", "7", "-", "-1e300", {}, "a") << h << false << QStringList{"a 7"};
        QTest::newRow("infinite time") << record("f", "7", "-", "inf", {}, "a") << h << false << QStringList{"a 7"};
        QTest::newRow("negative size") << record("f", "-5", "-", "0", {}, "a") << h << false << QStringList{"a 0"};
        // The figure is about 1e20, while even an unsigned 64-bit number ends near 1.8e19. The
        // number cannot be read, so the size becomes 0 and the file stays visible.
        QTest::newRow("size beyond 64 bits") << record("f", "99999999999999999999", "-", "0", {}, "a") << h << false
                                             << QStringList{"a 0"};
        QTest::newRow("a record for the root") << record("Ff", "1", "-", "0", {}, "x") << "/" << false << QStringList{};
        QTest::newRow("a record for a dot-dot path") << record("Ff", "1", "-", "0", {}, "x") << "/h/.." << false
                                                     << QStringList{};
        // Joined to the folder, these names would give the folder itself or its parent, and a
        // later delete or rename would act on that.
        QTest::newRow("empty, dot and dot-dot names")
            << record("f", "1", "-", "0", {}, "") + record("d", "1", "-", "0", {}, ".") + record("d", "1", "-", "0", {}, "..")
            << h << false << QStringList{};
        // The length is given because a QByteArray made from a plain C string stops at the first
        // NUL: seven characters and their NUL make 8.
        QTest::newRow("search: root/..") << QByteArray("/srv/..\0", 8) << "/srv" << true << QStringList{};
        // The text begins with "/srv/", so a check of the start alone would accept it, yet the
        // path resolves to /etc/passwd. The components have to be looked at one by one.
        QTest::newRow("search: up and out") << QByteArray("/srv/a/../../etc/passwd\0", 24) << "/srv" << true
                                            << QStringList{};
        QTest::newRow("search: a dot component") << QByteArray("/srv/./x\0", 9) << "/srv" << true << QStringList{};
        QTest::newRow("search: the root '/' itself") << QByteArray("/\0", 2) << "/" << true << QStringList{};
        // Two dots inside a name are harmless; only a component that is exactly ".." climbs. The
        // sizes are 0 because search output carries paths and nothing else.
        QTest::newRow("search: kept") << QByteArray("/srv/ok\0/srv/a..b\0", 18) << "/srv" << true
                                      << QStringList{"ok 0", "a..b 0"};
    }
    void hostileRecordsStayInRange()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, folder);
        QFETCH(bool, search);
        QFETCH(QStringList, expected);
        // value() is called without a check on purpose: in these rows the listing must be accepted
        // as a whole, with single records left out. A refusal would throw or abort here and fail
        // the test.
        const QList<SFTPItem> items =
            search ? remote::parseSearchResults(output, folder) : remote::parseListing(output, folder).value();
        QStringList got;
        for (const SFTPItem &item : items) {
            got << item.name + QLatin1Char(' ') + QString::number(item.size);
            QVERIFY(item.size >= 0);
            // The slash is added before the comparison so that a sibling such as "/srvother" does
            // not pass as lying below "/srv". For "/" it is there already, and a second one would
            // match nothing.
            QVERIFY2(item.path == folder || item.path.startsWith(folder == "/" ? folder : folder + "/"), qPrintable(item.path));
        }
        QCOMPARE(got, expected);
    }
    void outOfRangeTimesAreClamped()
    {
        const auto at = [](const char *time) {
            return remote::parseListing(record("f", "1", "-", time, {}, "a"), "/")->first().modified;
        };
        // Both numbers lie beyond the 64-bit range, whose end is near 9.2e18, so clamping has to
        // bring them to the same limit and the same text. Which date that is stays open here.
        QCOMPARE(at("1e300"), at("1e20"));
        QCOMPARE(at("-1e300"), at("-1e20"));
        // NaN fails every comparison, so clamping by "less than" and "greater than" would let it
        // through. It needs its own case and gives an empty text.
        QCOMPARE(at("nan"), QString());
    }

    // A hidden partial name stays within 255 bytes whatever the name, and is cut at a
    // character's boundary.
    void partialNamesFitTheFileSystem()
    {
        // The three names have 255, 127 * 2 + 1 = 255 and 63 * 4 = 252 bytes in UTF-8. Each fits
        // on its own and becomes too long once the dot and the ending are added.
        const QString ascii(255, QLatin1Char('a'));
        const QString twoByte = QString(127, QChar(0xE9)) + QLatin1Char('x');
        QString fourByte;
        // Each of these characters takes two UTF-16 units in a QString, so counting QChars when
        // cutting could leave half a pair at the end.
        for (int i = 0; i < 63; ++i)
            fourByte += QString::fromUcs4(U"\U0001F600", 1);
        for (const QString &name : {ascii, twoByte, fourByte}) {
            const QString part = remote::hiddenPartName(name, "1234abcd");
            QVERIFY2(part.toUtf8().size() <= 255, qPrintable(QString::number(part.toUtf8().size())));
            // The dot takes 1 byte and ".obre-1234abcd.part" 19, which leaves 235 for the name:
            // 235 letters a, 117 two-byte characters (234) or 58 four-byte ones (232). The ending
            // must stay whole, since the id in it keeps two transfers of one file apart.
            QVERIFY(part.startsWith(QLatin1Char('.')) && part.endsWith(".obre-1234abcd.part"));
            QCOMPARE(QString::fromUtf8(part.toUtf8()), part); // no half character
            // 20 is the dot plus the 19 characters of the ending. What lies between has to be an
            // unchanged beginning of the original name.
            QVERIFY(name.startsWith(part.mid(1, part.size() - 20)));
        }
        QCOMPARE(remote::hiddenPartName("a.txt", "x"), QStringLiteral(".a.txt.obre-x.part"));
        // The limit holds for the last component and not for the path, so the 3 bytes of "/d/"
        // come on top.
        QVERIFY(remote::stagingPath("/d/" + twoByte, "1234abcd").toUtf8().size() <= 255 + 3);
    }

    void searchResultsStayBelowTheRoot()
    {
        QByteArray out("/var/log/a\0/var/log/b c\nd\0/etc/passwd\0relative\0", 48);
        const QList<SFTPItem> items = remote::parseSearchResults(out, QStringLiteral("/var/log"));
        // "/etc/passwd" lies outside the root and "relative" has no root at all, so both are
        // dropped. The name with a newline stays one result, because only a NUL ends a path.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1].name, QStringLiteral("b c\nd"));
        QVERIFY(remote::searchCommand("/var", "O'Brien").contains("'*OBrien*'"));
        // The kernel's and the runtime's trees are never walked; the paths are absolute, so a
        // search from /var still goes into /var/run.
        QCOMPARE(remote::searchCommand("/var", "log"),
                 QStringLiteral("LC_ALL=C find '/var' '(' -path /proc -o -path /sys -o -path /dev -o -path /run ')' "
                                "-prune -o -iname '*log*' -print0 2>/dev/null"));
    }

    void folderSizesParseNulRecords()
    {
        // The blank before 12 does two jobs. It shows that leading blanks in front of the number
        // are accepted, and it keeps the compiler from reading "\012" as a single octal escape, a
        // newline.
        const QByteArray out("4\t/a\0 12\t/b\nc\0junk\0-1\t/n\0", 25);
        const auto sizes = remote::parseFolderSizes(out);
        // The figures are counted in units of 1024 bytes, so 4 becomes 4096. The record without a
        // tab and the one with a negative number are dropped, which leaves two.
        QCOMPARE(sizes.value("/a"), 4096);
        QCOMPARE(sizes.value("/b\nc"), 12 * 1024);
        QCOMPARE(sizes.size(), 2);
        QVERIFY(remote::skipsFolderSize("cgroup") && !remote::skipsFolderSize("home"));
    }

    // The write becomes the file only when every declared byte arrived; the file keeps its
    // mode; a short stream leaves the original and no staging file.
    void atomicWriteReplacesOnlyWhenWhole()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("it's $(x).conf"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("original");
        file.close();
        ::chmod(QFile::encodeName(target).constData(), 0640);

        // The declared length equals that of "short". The command compares it with what arrives,
        // because a connection that breaks looks to the remote shell just like the normal end of
        // input.
        ProgramResult run = shell(remote::atomicWriteCommand(target, 5, "s1"), folder.path(), "short");
        QVERIFY2(run.ok(), run.standardError.constData());
        QFile read(target);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("short"));
        // QFileInfo reports the owner's bits twice, as owner and as current user, so both appear
        // for mode 0640. A replacement made with the usual umask would have other bits; the mode
        // has to be carried over from the old file.
        QCOMPARE(QFileInfo(target).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                     | QFileDevice::ReadGroup);

        // 100 bytes are declared and 9 arrive. The command must fail and leave the text of the
        // previous write in place.
        run = shell(remote::atomicWriteCommand(target, 100, "s2"), folder.path(), "truncated");
        QVERIFY(!run.ok());
        // Opened again by path: an open handle stays with the file it was opened on, so it could
        // show the old text even if the name had been given to another file.
        read.close();
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("short"));
        // Staging files start with a dot and are listed only with the Hidden flag. Without it a
        // leftover would go unnoticed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // A new file is made whole as well.
        const QString fresh = folder.filePath(QStringLiteral("-new"));
        // There is no old file to take a mode from here, and that must not make the write fail.
        QVERIFY(shell(remote::atomicWriteCommand(fresh, 3, "s3"), folder.path(), "abc").ok());
        QCOMPARE(QFileInfo(fresh).size(), 3);
    }

    // Saving to a link, or to a file that has a second name, writes through to the one file:
    // the link stays a link, the other name sees the new text, and a short stream still
    // changes nothing and leaves nothing beside the file.
    void atomicWriteGoesThroughLinks_data()
    {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("symbolic link") << true;
        QTest::newRow("hard link") << false;
    }

    void atomicWriteGoesThroughLinks()
    {
        QFETCH(bool, symbolic);
        QTemporaryDir folder;
        const QString real = folder.filePath(QStringLiteral("real it's.conf"));
        const QString other = folder.filePath(QStringLiteral("-other name"));
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("original");
        file.close();
        if (symbolic)
            QVERIFY(QFile::link(QStringLiteral("real it's.conf"), other));
        else
            QVERIFY(::link(QFile::encodeName(real).constData(), QFile::encodeName(other).constData()) == 0);
        const auto text = [](const QString &path) {
            QFile f(path);
            // A file that cannot be opened gives a text that matches none of the expected ones, so
            // it cannot be mistaken for an empty file.
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        };

        // The write goes to the second name. Moving a finished staging file over it would turn the
        // link into a plain file, or cut a hard link loose, and the first name would keep
        // "original".
        ProgramResult run = shell(remote::atomicWriteCommand(other, 3, "s1"), folder.path(), "new");
        QVERIFY2(run.ok(), run.standardError.constData());
        QCOMPARE(text(real), QByteArray("new"));
        QCOMPARE(text(other), QByteArray("new"));
        QCOMPARE(QFileInfo(other).isSymLink(), symbolic);
        if (!symbolic) {
            struct stat a {}, b {};
            QVERIFY(::stat(QFile::encodeName(real).constData(), &a) == 0);
            QVERIFY(::stat(QFile::encodeName(other).constData(), &b) == 0);
            // Equal text could also come from two copies. The same inode number within one folder
            // shows that both names still lead to one file.
            QCOMPARE(a.st_ino, b.st_ino);
        }

        run = shell(remote::atomicWriteCommand(other, 100, "s2"), folder.path(), "short");
        QVERIFY(!run.ok());
        QVERIFY(run.standardError.contains("did not arrive whole"));
        QCOMPARE(text(real), QByteArray("new"));
        // Two entries are the real file and its other name; a third would be a staging file left
        // behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }

    // A batch of files as one tar stream, run by the local /bin/sh: every hostile name lands
    // as itself, a replaced file keeps its mode, a file whose target is a folder is refused by
    // name while the others land, and a short stream changes nothing and leaves nothing.
    void batchUploadLandsEachFile()
    {
        QTemporaryDir source;
        QTemporaryDir folder;
        QStringList names = hostileFileNames();
        // Three more cases join the hostile names: a hidden file, a name already taken by a
        // folder, and a file that exists with a mode of its own.
        names << QStringLiteral(".hidden") << QStringLiteral("taken") << QStringLiteral("kept mode");
        QByteArray list;
        for (const QString &name : std::as_const(names)) {
            QFile file(source.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file holds its own name as content, so content that lands under the wrong name
            // is noticed.
            file.write(name.toUtf8());
            list += QFile::encodeName(name) + '\0';
        }
        QVERIFY(QDir().mkpath(folder.filePath("taken")));
        QFile old(folder.filePath("kept mode"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        ::chmod(QFile::encodeName(old.fileName()).constData(), 0600);
        ProgramOptions packing;
        packing.standardInput = list;
        // The names come on standard input, separated by NULs, so a newline in a name does not
        // split it. --verbatim-files-from makes tar take "-rf" and "--help" from the list as names
        // and not as options, and it has to stand before the -T it applies to.
        const ProgramResult packed = runProgram("/usr/bin/tar", {"-c", "-f", "-", "--format=gnu", "-C", source.path(),
                                                                 "--null", "--verbatim-files-from", "-T", "-"},
                                                packing);
        QVERIFY2(packed.ok(), packed.standardError.constData());
        const QByteArray archive = packed.standardOutput;

        // The archive is complete, but one byte more is declared, so it must count as cut.
        // Unpacking straight into the folder would already have placed files by the time the
        // shortage is known; the listing below shows only the two entries that were there before.
        ProgramResult run = shell(remote::batchUploadCommand(folder.path(), archive.size() + 1, "b0"), folder.path(),
                                  archive);
        QVERIFY(!run.ok());
        QCOMPARE(remote::parseBatchUploadResult(run.standardOutput).complete, false);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"kept mode", "taken"}));

        run = shell(remote::batchUploadCommand(folder.path(), archive.size(), "b1"), folder.path(), archive);
        // The exit status fails for one refused file as well as for a cut stream. The caller needs
        // the parsed output to tell the two apart: "complete" is true here and was false above.
        QVERIFY(!run.ok()); // one file was refused
        const remote::BatchUploadResult result = remote::parseBatchUploadResult(run.standardOutput);
        QVERIFY(result.complete);
        // Refusals are stored by file name with the reason as the value, so the user can be told
        // which file did not land and why.
        QCOMPARE(result.refused.keys(), QStringList{"taken"});
        QVERIFY2(result.refused.value("taken").contains("directory"), qPrintable(result.refused.value("taken")));
        for (const QString &name : std::as_const(names)) {
            if (name == "taken")
                continue;
            QFile landed(folder.filePath(name));
            QVERIFY2(landed.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(landed.readAll(), name.toUtf8());
        }
        // The mode is that of the old file, 0600, and not the one stored in the archive for the
        // new file.
        QCOMPARE(QFileInfo(folder.filePath("kept mode")).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(QFileInfo(folder.filePath("taken")).isDir());
        QCOMPARE(QDir(folder.path()).entryList({".obre-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QVERIFY(!QFileInfo::exists(folder.filePath("pwned")) && !QFileInfo::exists(source.filePath("pwned")));
    }

    // The staging copy of a save as sudo: private, never over an existing file, only whole.
    void privateStagingWrite()
    {
        QTemporaryDir folder;
        const QString staging = folder.filePath(QStringLiteral("obre-sudo-it's.tmp"));
        ProgramResult run = shell(remote::privateStagingWriteCommand(staging, 4), folder.path(), "text");
        QVERIFY2(run.ok(), run.standardError.constData());
        // The mask leaves out the owner digit, which repeats the user's bits when the test owns
        // the file. What remains has to be read and write for the user and nothing for group or
        // others, as the copy may hold text that only root could read.
        QCOMPARE(QFileInfo(staging).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Someone else's file of that name is not written into.
        run = shell(remote::privateStagingWriteCommand(staging, 5), folder.path(), "other");
        // The declared 5 bytes match "other", so the length cannot be the reason for the refusal;
        // the file that already exists is.
        QVERIFY(!run.ok());
        // Clears the path for the next case whether or not the refused command left the file
        // there. Otherwise the cut write would fail because the file exists, and the short stream
        // would go untested.
        QVERIFY(QFile::remove(staging) || !QFileInfo::exists(staging));
        // A cut stream leaves nothing.
        run = shell(remote::privateStagingWriteCommand(staging, 100), folder.path(), "cut");
        QVERIFY(!run.ok());
        QVERIFY(!QFileInfo::exists(staging));
    }

    void ownershipLines_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("expected"); // empty: unknown
        QTest::newRow("three values") << QByteArray("640 root adm\n") << QStringList{"640", "root", "adm"};
        // Four words for three values: it cannot be told whether the blank belongs to the owner or
        // to the group. Unknown is better than a guess that might be used to set an owner.
        QTest::newRow("a name with a space") << QByteArray("644 a b c\n") << QStringList{};
        QTest::newRow("two values") << QByteArray("644 root\n") << QStringList{};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
    }
    void ownershipLines()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, expected);
        const auto parsed = remote::parseOwnership(output);
        // An empty list stands for "no result", so the rows can hold both outcomes in one column.
        const QStringList values = parsed ? QStringList{parsed->mode, parsed->owner, parsed->group} : QStringList();
        QCOMPARE(values, expected);
    }

    // The listing's mode text becomes the same bits stat gives; anything else is unknown.
    void modeTextsBecomeBits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bits"); // -1: unknown
        QTest::newRow("plain") << "-rw-r--r--" << 0644;
        QTest::newRow("private") << "-rw-------" << 0600;
        // No permissions at all is a valid answer of 0 and has to stay different from unknown,
        // which is why -1 stands for the latter.
        QTest::newRow("nothing") << "----------" << 0;
        QTest::newRow("all") << "-rwxrwxrwx" << 0777;
        // A small "s" means two things at once, x and the special bit: rws gives 7 and setuid adds
        // 04000, together 04755.
        QTest::newRow("setuid with x") << "-rwsr-xr-x" << 04755;
        // A capital "S" is the special bit without x: rwS gives 6, so the result is 04644.
        // Treating both letters alike would add or lose an execute right.
        QTest::newRow("setuid without x") << "-rwSr--r--" << 04644;
        QTest::newRow("setgid") << "-rwxr-sr-x" << 02755;
        QTest::newRow("setgid without x") << "-rw-r-Sr--" << 02644;
        QTest::newRow("sticky") << "drwxrwxrwt" << 01777;
        QTest::newRow("sticky without x") << "drwxrwxrwT" << 01776;
        // "s" has a meaning for owner and group only, and "t" for others only. In any other place
        // the text is not a mode, and the whole result is unknown instead of leaving that one
        // letter out.
        QTest::newRow("s in the others' place") << "-rwxr-xr-s" << -1;
        QTest::newRow("t in the owner's place") << "-rwtr-xr-x" << -1;
        QTest::newRow("too short") << "-rw-r--r-" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("a letter out of place") << "-wr-r--r--" << -1;
    }
    void modeTextsBecomeBits()
    {
        QFETCH(QString, text);
        QFETCH(int, bits);
        QCOMPARE(remote::permissionBits(text).value_or(-1), bits);
    }

    // What stat prints on the host is read as octal, and the command follows links.
    void modeOfWhatAPathLeadsTo()
    {
        QCOMPARE(remote::parseMode("644\n").value_or(-1), 0644);
        // The digits are octal, so "4755" is 2541 in decimal. Reading them as a decimal number
        // would give bits that have nothing to do with the file.
        QCOMPARE(remote::parseMode("4755\n").value_or(-1), 04755);
        QCOMPARE(remote::parseMode("").value_or(-1), -1);
        QCOMPARE(remote::parseMode("rw-\n").value_or(-1), -1);
        // 9 is no octal digit, and the next value is octal but has bits beyond 07777, the highest
        // mode with the three special bits.
        QCOMPARE(remote::parseMode("99\n").value_or(-1), -1);
        QCOMPARE(remote::parseMode("777777\n").value_or(-1), -1);

        QTemporaryDir folder;
        const QString file = folder.filePath("it's a file");
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0751) == 0);
        QVERIFY(QFile::link(file, folder.filePath("-link")));
        // The link has a mode of its own, usually 0777 on Linux, so getting 0751 shows that the
        // command looked at the file behind it.
        const ProgramResult run = shell(remote::modeCommand(folder.filePath("-link")), folder.path());
        QVERIFY2(run.ok(), run.standardError.constData());
        QCOMPARE(remote::parseMode(run.standardOutput).value_or(-1), 0751);
        QVERIFY(!shell(remote::modeCommand(folder.filePath("missing")), folder.path()).ok());
    }

    void sudoFailureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The kind travels through the data table as an int and is turned back into the enum in
        // the test, so the enum needs no registration with Qt's type system.
        const int failed = int(SFTPError::Kind::commandFailed);
        // The phrase is matched without regard to case, and the friendly text replaces the whole
        // output of sudo.
        QTest::newRow("wrong password") << failed << 1 << "Sorry, TRY AGAIN.\nsudo: 1 incorrect password attempt"
                                        << "Authentication failed: incorrect sudo password";
        QTest::newRow("not a sudoer") << failed << 1 << "ops is not in the sudoers file."
                                      << "Permission denied: user is not in the sudoers list";
        QTest::newRow("tty") << failed << 1 << "sudo: sorry, you must have a tty to run sudo"
                             << "This server requires a TTY for sudo. Open a terminal and run sudo directly.";
        QTest::newRow("refused as root") << failed << 1 << "cat: /x: Permission denied"
                                         << "Permission denied even as sudo: cat: /x: Permission denied";
        // The match ignores case here too, but the original text is appended unchanged, because it
        // names the file that is missing.
        QTest::newRow("missing, case kept") << failed << 1 << "cat: /x: No Such File or directory"
                                            << "File not found: cat: /x: No Such File or directory";
        QTest::newRow("other") << failed << 1 << "boom" << "sudo failed (exit 1): boom";
        // A timeout says nothing about sudo, so none of the phrases is looked for: the file name
        // is put in front of the error's own description.
        QTest::newRow("not a failed command") << int(SFTPError::Kind::timedOut) << -1 << ""
                                              << "Could not open 'it.conf': The remote command did not finish in time and was stopped.";
    }
    void sudoFailureTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(sudoFailureMessage(SFTPError{SFTPError::Kind(kind), status, text}, "it.conf"), expected);
    }

    // A sudo open that failed without a word names the command; a complaint stays its own.
    void silentSudoFailureNamesTheCommand()
    {
        const QString command = remote::sudoReadCommand(QStringLiteral("/etc/it.conf"));
        // Three steps: the error has no message, orSaying puts the command text there, and
        // sudoFailureMessage adds the exit status. In the command, -S makes sudo read the password
        // from standard input and -p '' keeps its prompt out of the error output.
        QCOMPARE(sudoFailureMessage(orSaying(SFTPError::commandFailed(1, {}), command), "it.conf"),
                 QStringLiteral("sudo failed (exit 1): sudo -S -p '' cat -- '/etc/it.conf'"));
        QCOMPARE(orSaying(SFTPError::commandFailed(1, "boom"), command).message, QStringLiteral("boom"));
        // A download as sudo that failed without a word says so; a complaint is told as ever.
        QCOMPARE(sudoDownloadFailureMessage(SFTPError::commandFailed(1, {}), "it.conf"),
                 QStringLiteral("sudo failed (exit 1): sudo download failed"));
        QCOMPARE(sudoDownloadFailureMessage(SFTPError::commandFailed(1, "Sorry, try again."), "it.conf"),
                 QStringLiteral("Authentication failed: incorrect sudo password"));
        // Only a failed command gets the command text. A timeout keeps its empty message, since
        // its kind already says what happened.
        QCOMPARE(orSaying(SFTPError{SFTPError::Kind::timedOut, -1, {}}, command).message, QString());
    }

    void pathsJoinAndSplit()
    {
        QCOMPARE(remote::childPath("/", "x"), QStringLiteral("/x"));
        // A folder path with a trailing slash must not give "/a//x", or the same entry would have
        // two different paths.
        QCOMPARE(remote::childPath("/a/", "x"), QStringLiteral("/a/x"));
        // The parent of a top-level entry is "/" and not an empty text, which would no longer be
        // an absolute path.
        QCOMPARE(remote::parentPath("/x"), QStringLiteral("/"));
        // The trailing slash is taken off first; otherwise the parent of "/a/b/" would come out as
        // "/a/b".
        QCOMPARE(remote::parentPath("/a/b/"), QStringLiteral("/a"));
        QCOMPARE(remote::lastComponent("/a/b"), QStringLiteral("b"));
        QVERIFY(!remote::isRemotePath("-rf"));
        QVERIFY(!remote::isRemotePath("relative/path"));
        QCOMPARE(remote::stagingPath("/d/f", "id"), QStringLiteral("/d/.f.obre-id.part"));
    }

    void kindsIconsAndCrumbs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("icon");
        // Kind and icon weigh the two flags differently: for a link to a folder the label follows
        // the folder and the icon follows the link.
        QTest::newRow("folder link") << "x" << true << true << "Folder" << "link";
        // The extension is matched without regard to case and shown in capitals in the label.
        // "Markdown" and "Shell Script" have names of their own in place of the general form.
        QTest::newRow("jpg") << "photo.JPG" << false << false << "JPG File" << "photo.fill";
        QTest::newRow("md") << "notes.md" << false << false << "Markdown" << "doc.fill";
        QTest::newRow("bash") << "run.bash" << false << false << "Shell Script" << "doc.fill";
        QTest::newRow("7z") << "pack.7z" << false << false << "7Z File" << "archivebox.fill";
        QTest::newRow("none") << "Makefile" << false << false << "File" << "doc.fill";
        // Being a link comes before the extension, so "l.py" is not labelled as a Python file.
        QTest::newRow("link") << "l.py" << false << true << "Symbolic Link" << "link";
    }
    void kindsIconsAndCrumbs()
    {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        QFETCH(bool, link);
        SFTPItem item;
        item.name = name;
        item.isDirectory = directory;
        item.isSymlink = link;
        // QTEST compares the value with the column of that name in the current row, so these two
        // columns need no QFETCH.
        QTEST(item.kindLabel(), "kind");
        QTEST(item.iconName(), "icon");
    }

    void breadcrumbs()
    {
        QCOMPARE(breadcrumbTrail("/"), (QList<Breadcrumb>{{"/", "/"}}));
        // Empty parts are dropped and a path without a leading slash is taken from the root, so
        // each crumb holds a complete path that can be opened. The extra parentheses are needed
        // because the macro would otherwise split its arguments at the commas inside the braces.
        QCOMPARE(breadcrumbTrail("a//b/"), (QList<Breadcrumb>{{"/", "/"}, {"a", "/a"}, {"b", "/a/b"}}));
    }

    void errorTexts()
    {
        QCOMPARE(SFTPError::commandFailed(2, "No such file").description(),
                 QStringLiteral("SSH command failed (exit 2): No such file"));
        // No error output: the fallback, never a bare "(exit 1):" nor the command; only blanks:
        // the exit status in the error's own words.
        QCOMPARE(transferErrorMessage(SFTPError::commandFailed(1, ""), "fallback"), QStringLiteral("fallback"));
        QCOMPARE(transferErrorMessage(SFTPError::commandFailed(1, "  \n"), "fallback"), QStringLiteral("SSH command failed (exit 1)."));
        QCOMPARE(SFTPError::commandFailed(1, "").description(), QStringLiteral("SSH command failed (exit 1)."));
        // When the command did say something, its text is passed on as it came, including the
        // newline at the end; neither the fallback nor the exit status is added.
        QCOMPARE(transferErrorMessage(SFTPError::commandFailed(1, "denied\n"), "fallback"), QStringLiteral("denied\n"));
        // The fallback is for failed commands without output. A cancelled transfer has no message
        // either, but keeps its own text.
        QCOMPARE(transferErrorMessage(SFTPError{SFTPError::Kind::cancelled, -1, {}}, "fallback"), QStringLiteral("Cancelled."));
        // The message for a failed transfer adds that nothing was saved, while the plain
        // description of the same error, checked next, speaks of the connection alone.
        QCOMPARE(transferFailureMessage(SFTPError::connectionLost("db1"), "fallback"),
                 QStringLiteral("The connection to db1 was lost; nothing was saved."));
        QCOMPARE(SFTPError::connectionLost("db1").description(), QStringLiteral("The connection to db1 was lost."));
    }
};

OBRE_TEST(RemoteCommandsTest)

#include "RemoteCommandsTest.moc"
