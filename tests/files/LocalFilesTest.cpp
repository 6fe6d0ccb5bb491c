// The local file browser's logic on real temporary folders: kinds, places, listings, the
// browser model and folder sizes.
#include "TestRegistry.h"

#include "files/local/FolderSizeService.h"
#include "files/local/LocalFileBrowser.h"
#include "files/local/LocalFileListing.h"
#include "files/local/LocalFileOpening.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace obre;
using namespace obre::localfiles;

namespace {

// Missing parent folders are made first, so a test can name a deep path directly. An existing file
// is emptied before the write, so calling this twice with 29 and then 36 bytes leaves 36, not 65.
void writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(QByteArray(bytes, 'x'));
}

// The new link is the second argument and the first is only stored as text. The target need not
// exist, which lets tests build dangling links and loops, but the folder that holds the link must
// already be there.
void link(const QString &target, const QString &at)
{
    QVERIFY(QFile::link(target, at));
}

// Nothing is created on disk. Only the URL and the two flags are set, so a test using this item
// must not expect a size, a date or permissions.
LocalFileItem itemNamed(const QString &name, bool directory = false, bool symlink = false)
{
    LocalFileItem item;
    item.url = QUrl::fromLocalFile(u"/home/ann/"_qs + name);
    item.isDirectory = directory;
    item.isSymlink = symlink;
    return item;
}

// Keeps the order of the items, so tests can check positions in a listing by plain names.
QStringList names(const QList<LocalFileItem> &items)
{
    QStringList out;
    for (const LocalFileItem &item : items)
        out << item.name();
    return out;
}

// A home under a users' folder inside a temporary directory, with its own places: the
// personal folder "Documents", and "mnt" standing for a network mount.
struct Home {
    // The temporary folder lives as long as this struct and is deleted with it, so a Home must
    // outlive everything that uses its paths.
    QTemporaryDir dir;
    QString users;
    QString home;
    LocalFilePlaces places;

    Home()
    {
        // Links in the temporary path are resolved here because the places compare real paths.
        // Without this, expected paths could differ from the returned ones on a machine whose
        // temporary folder is itself reached through a link.
        users = QFileInfo(dir.path()).canonicalFilePath() + u"/home"_qs;
        home = users + u"/ann"_qs;
        QDir().mkpath(home + u"/Documents"_qs);
        QDir().mkpath(home + u"/mnt/share"_qs);
        // Nothing is really mounted: this text alone makes "mnt" a remote mount. The second line
        // describes a local ext4 root, which must not count as remote, or every path below "/"
        // would be restricted.
        const QString mountInfo = u"36 35 0:50 / "_qs + home + u"/mnt rw - fuse.sshfs host:/ rw\n"_qs
            + u"37 35 8:1 / / rw - ext4 /dev/sda1 rw\n"_qs;
        // The home is passed as a second personal folder on purpose. It stands for an unset folder
        // setting and has to be dropped from the list.
        places = LocalFilePlaces::make(home, users, {home + u"/Documents"_qs, home}, mountInfo);
    }
};

} // namespace

// Checks plain conversions from values to texts, symbols and colours. The items are built in
// memory, so no row here needs a real file.
class LocalFileKindsTest : public QObject {
    Q_OBJECT
private slots:
    void classifies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("symlink");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("red");
        QTest::newRow("link to a folder: Alias with the folder's symbol and tint")
            << "conf" << true << true << "Alias" << "folder.fill" << 0.39;
        QTest::newRow("extension compared lower-cased") << "Photo.JPG" << false << false << "Image" << "photo.fill" << 0.20;
        // The extension is shown in capitals up to a length of eight: "markdown" has 8 letters and
        // gives "MARKDOWN File", while "parquet2x" in the next row has 9 and falls back to plain
        // "File".
        QTest::newRow("8-character extension") << "notes.markdown" << false << false << "MARKDOWN File" << "doc.fill" << 0.58;
        QTest::newRow("9-character extension") << "data.parquet2x" << false << false << "File" << "doc.fill" << 0.58;
        QTest::newRow("no extension") << "Makefile" << false << false << "File" << "doc.fill" << 0.58;
        // The leading dot marks a hidden name and does not start an extension; otherwise the label
        // would be "BASHRC File".
        QTest::newRow("hidden file has no extension") << ".bashrc" << false << false << "File" << "doc.fill" << 0.58;
        QTest::newRow("audio: own label, default tint") << "song.mp3" << false << false << "Audio" << "music.note" << 0.58;
        QTest::newRow("7z: archive, generic symbol") << "backup.7z" << false << false << "Archive" << "doc.fill" << 0.58;
        // "htm" and "html" share a label but not a symbol, so label and symbol have to be checked
        // separately for each extension.
        QTest::newRow("htm") << "index.htm" << false << false << "HTML" << "doc.fill" << 0.58;
        QTest::newRow("html") << "index.html" << false << false << "HTML" << "doc.text.fill" << 0.58;
        QTest::newRow("python") << "run.py" << false << false << "Python" << "doc.text.fill" << 0.38;
        // For a link to a file the extension counts for nothing: the alias label, symbol and tint
        // win over those of a log file. A link to a folder, in the first row, keeps the folder's
        // symbol instead.
        QTest::newRow("link to a file") << "latest.log" << false << true << "Alias" << "arrow.right.square.fill" << 0.65;
    }
    void classifies()
    {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        QFETCH(bool, symlink);
        const LocalFileItem item = itemNamed(name, directory, symlink);
        QTEST(kindLabel(item), "kind");
        QTEST(iconSymbolName(item), "symbol");
        QTEST(iconTintColor(item).red, "red");
    }

    void textsOfValues()
    {
        QCOMPARE(permissionText(0755), u"rwxr-xr-x"_qs);
        QCOMPARE(permissionText(0640), u"rw-r-----"_qs);
        // Only the lowest nine bits are shown. The leading 4 is the set-user-ID bit, so 04755
        // reads the same as 0755.
        QCOMPARE(permissionText(04755), u"rwxr-xr-x"_qs);
        QCOMPARE(permissionText(0), u"---------"_qs);
        QCOMPARE(formatByteCount(0), u"0 bytes"_qs);
        QCOMPARE(formatByteCount(1), u"1 byte"_qs);
        QCOMPARE(formatByteCount(999), u"999 bytes"_qs);
        QCOMPARE(formatByteCount(1000), u"1 KB"_qs);
        // Units step by 1000, and rounding may carry into the next one: 999,960 bytes are 999.96
        // KB, which to one decimal would read 1000.0 KB, so the text moves on to 1.0 MB.
        QCOMPARE(formatByteCount(999'960), u"1.0 MB"_qs);
        QCOMPARE(formatByteCount(12'300'000'000), u"12.3 GB"_qs);
        const LocalFileItem a = itemNamed(u"a"_qs);
        // The copy agrees in every field until its id is replaced, so the id alone must make the
        // two items unequal.
        LocalFileItem again = a;
        again.id = QUuid::createUuid();
        QVERIFY(!(a == again)); // equal only by identity
    }
};

class LocalFilePlacesTest : public QObject {
    Q_OBJECT
private slots:
    void restrictedPlaces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("/proc") << "/proc" << true;
        QTest::newRow("below /sys") << "/sys/kernel" << true;
        QTest::newRow("/dev") << "/dev" << true;
        QTest::newRow("gvfs below /run") << "/run/user/1000/gvfs" << true;
        // "/runner" begins with the text "/run" but is not below it. The check has to compare
        // whole path components, not bare prefixes.
        QTest::newRow("a name sharing the prefix") << "/runner" << false;
        QTest::newRow("/devices") << "/devices" << false;
        // HOME is a placeholder. The temporary folder is made anew for each row, so its real path
        // can only be filled in when the test runs.
        QTest::newRow("home") << "HOME" << false;
        QTest::newRow("the sshfs mount") << "HOME/mnt" << true;
        QTest::newRow("inside the mount") << "HOME/mnt/share" << true;
        // The link lies outside the mount, so its own path looks harmless. It is restricted
        // because of where it leads.
        QTest::newRow("a link to the mount") << "HOME/to-mount" << true;
        QTest::newRow("a link to /proc") << "HOME/to-proc" << true;
        // This path does not exist and so cannot be resolved as a whole, yet it must still be
        // recognised as lying below the mount.
        QTest::newRow("a missing path below the mount") << "HOME/mnt/gone/x" << true;
    }
    void restrictedPlaces()
    {
        Home home;
        link(home.home + u"/mnt"_qs, home.home + u"/to-mount"_qs);
        link(u"/proc"_qs, home.home + u"/to-proc"_qs);
        QFETCH(QString, path);
        QTEST(home.places.isRestricted(path.replace(u"HOME"_qs, home.home)), "restricted");
    }

    void confinementComparesRealPaths_data()
    {
        QTest::addColumn<QString>("path");
        // The path that confining returns: the given one when it stays inside the users' folder,
        // otherwise that folder itself. USERS is a placeholder like HOME.
        QTest::addColumn<QString>("kept");
        QTest::newRow("home") << "HOME" << "HOME";
        QTest::newRow("the users' folder") << "USERS" << "USERS";
        QTest::newRow("outside") << "/tmp" << "USERS";
        // Gives a sibling such as ".../homefoo", which shares the root's text without lying inside
        // the root.
        QTest::newRow("sharing the root's prefix") << "USERSfoo" << "USERS";
        // From ".../home/ann" two steps up leave ".../home", so the path ends at ".../etc",
        // outside the root, although its text begins with the home.
        QTest::newRow("dot-dot out of the root") << "HOME/../../etc" << "USERS";
        QTest::newRow("a link out of the root") << "HOME/escape" << "USERS";
        QTest::newRow("below a link out of the root") << "HOME/escape/x" << "USERS";
        // A link that stays inside is returned as it was written. The real path is used for the
        // decision only, so the result is "HOME/inside" and not "HOME/Documents".
        QTest::newRow("a link inside the root") << "HOME/inside" << "HOME/inside";
        QTest::newRow("relative") << "home/ann" << "USERS";
        QTest::newRow("empty") << "" << "USERS";
    }
    void confinementComparesRealPaths()
    {
        Home home;
        link(u"/etc"_qs, home.home + u"/escape"_qs);
        link(home.home + u"/Documents"_qs, home.home + u"/inside"_qs);
        QFETCH(QString, path);
        QFETCH(QString, kept);
        // Takes the text by value, so the replacements change a copy. Both the input and the
        // expected path go through it and refer to the same temporary folder.
        const auto fill = [&](QString text) {
            return text.replace(u"HOME"_qs, home.home).replace(u"USERS"_qs, home.users);
        };
        QCOMPARE(home.places.confine(fill(path)), fill(kept));
    }

    void readsTheMachinesPlaces()
    {
        // mountinfo escapes spaces in mount points.
        const QString info = u"40 1 0:60 / /media/My\\040Share rw - cifs //srv/s rw\n"_qs
            u"41 1 0:61 / /run/user/0/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"_qs
            u"42 1 8:2 / /srv/data rw - xfs /dev/sdb rw\n"_qs;
        // The cifs and FUSE entries are remote, the xfs disk is not. "\040" is the octal escape of
        // a space and must be decoded, or the mount point would never match a real path such as
        // "/media/My Share".
        QCOMPARE(LocalFilePlaces::remoteMounts(info), (QStringList{u"/media/My Share"_qs, u"/run/user/0/gvfs"_qs}));
        QCOMPARE(LocalFilePlaces::rootForHome(u"/home/ann"_qs), u"/home"_qs);
        QCOMPARE(LocalFilePlaces::rootForHome(u"/root"_qs), u"/root"_qs);
        // "/homework/x" shares only the first letters with "/home". Like "/root", a home outside
        // "/home" becomes its own root, so nothing above it can be browsed.
        QCOMPARE(LocalFilePlaces::rootForHome(u"/homework/x"_qs), u"/homework/x"_qs);
        // An unset XDG folder is the home itself, never a personal folder.
        Home home;
        // If the home stayed in this list, it would be treated as personal and its size refused,
        // just as the size of "Documents" is refused in the folder size tests.
        QCOMPARE(home.places.personalFolders, QStringList{home.home + u"/Documents"_qs});
    }
};

class LocalFileListingTest : public QObject {
    Q_OBJECT
private slots:
    void listsHostileNamesInOrder()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // These names would break code that splits a listing at line ends, trims spaces, or hands
        // names to a shell or to a command that takes "-rf" for an option. The hidden file belongs
        // to the expected count as well.
        const QStringList files{u"b.txt"_qs, u"A.md"_qs, u"line\nbreak"_qs, u" lead space"_qs, u"-rf"_qs,
                                u"$(reboot)"_qs, u"\u65e5\u672c.yaml"_qs, u".hidden"_qs, u"a b"_qs};
        for (const QString &name : files)
            writeFile(root + u'/' + name, 3);
        QDir().mkdir(root + u"/zeta"_qs);
        QDir().mkdir(root + u"/Alpha"_qs);
        link(root + u"/zeta"_qs, root + u"/to-zeta"_qs);
        link(root + u"/missing"_qs, root + u"/dangling"_qs);
        // The two links point at each other, so following either one fails. Both must still appear
        // as rows, marked as links and not as folders.
        link(root + u"/loop1"_qs, root + u"/loop2"_qs);
        link(root + u"/loop2"_qs, root + u"/loop1"_qs);
        // Names that are not UTF-8 are listed too.
        QVERIFY(::close(::open((QFile::encodeName(root) + "/bad\xff" + "name").constData(), O_CREAT | O_WRONLY, 0600)) == 0);

        const auto listing = listFolder(root, LocalFilePlaces::make(root, root, {}, {}));
        QVERIFY(listing);
        const QList<LocalFileItem> &items = *listing;
        // The seven others are two folders, the link to a folder, the dangling link, the two
        // looping links and the name that is not UTF-8. With the nine files that makes 16 rows.
        QCOMPARE(items.size(), files.size() + 7);
        // Folders first (a link to a folder is one), then names case-insensitively.
        QCOMPARE(names(items).mid(0, 3), (QStringList{u"Alpha"_qs, u"to-zeta"_qs, u"zeta"_qs}));
        QVERIFY(items[1].isSymlink && items[1].isDirectory);
        QVERIFY(names(items).indexOf(u"A.md"_qs) < names(items).indexOf(u"b.txt"_qs));
        for (const LocalFileItem &item : items) {
            // A name that is not UTF-8 is shown with a replacement character; it cannot be reopened
            // by that text, but it is listed with what the disk says of it.
            if (item.name().contains(QChar::ReplacementCharacter)) {
                // The file was created without content, so 0 is a real answer from the disk. An
                // empty optional here would mean the size could not be read.
                QCOMPARE(item.size, std::optional<qint64>(0));
                continue;
            }
            // The existence check follows links, so it is false for the dangling link and for the
            // loop. Being a link is accepted in its place.
            QVERIFY2(QFileInfo::exists(item.path()) || item.isSymlink, qPrintable(item.path()));
            if (item.name() == u"b.txt") {
                QCOMPARE(item.size, std::optional<qint64>(3));
                QVERIFY(item.modified);
                QCOMPARE(item.permissions.size(), 9);
            }
            if (item.name() == u"dangling" || item.name() == u"loop1") {
                QVERIFY(item.isSymlink && !item.isDirectory);
            }
        }
    }

    void restrictedAndUnreadableFolders()
    {
        Home home;
        // The folder exists and could be read, so the refusal comes from the places alone. The
        // error names only the last part of the path, not the whole of it.
        const auto mount = listFolder(home.home + u"/mnt"_qs, home.places);
        QVERIFY(!mount);
        QCOMPARE(mount.error().kind, ListingError::Kind::restricted);
        QCOMPARE(mount.error().message, u"'mnt' is a restricted or virtual path."_qs);
        // The mount is listed in its parent as a folder, nothing of it read.
        const auto parent = listFolder(home.home, home.places);
        QVERIFY(parent);
        const auto found = std::find_if(parent->cbegin(), parent->cend(), [](const LocalFileItem &i) { return i.name() == u"mnt"; });
        QVERIFY(found != parent->cend());
        // The missing date and the dash in place of permissions show that the disk was not asked.
        // This matters for network mounts, where even reading the attributes can block when the
        // server does not answer.
        QVERIFY(found->isDirectory && !found->modified && found->permissions == u"\u2014"_qs);

        writeFile(home.home + u"/plain"_qs, 1);
        const auto notFolder = listFolder(home.home + u"/plain"_qs, home.places);
        QVERIFY(!notFolder);
        // A plain file is no restricted place, so it must give the other kind of error. The two
        // kinds have to stay distinct, because the browser empties its rows for a restricted
        // folder but keeps them when a folder is missing.
        QCOMPARE(notFolder.error().kind, ListingError::Kind::unreadable);
        QVERIFY(notFolder.error().message.contains(u"plain"_qs));
    }

    void opensByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<int>("action");
        QTest::newRow("yaml") << "deploy.yaml" << QByteArray("a: 1\n") << true << int(OpenAction::openInEditor);
        QTest::newRow("no extension, UTF-8 text") << "NOTES" << QByteArray("h\xc3\xa9llo\n") << true << int(OpenAction::openInEditor);
        // The length is given explicitly because the text holds a zero byte; without it the array
        // would end after "ab" and look like ordinary text. That zero byte is what sends the file
        // to an external program.
        QTest::newRow("no extension, zero byte") << "blob" << QByteArray("ab\0cd", 5) << true << int(OpenAction::openExternally);
        QTest::newRow("image") << "photo.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << true << int(OpenAction::openExternally);
        // The same file as in the first row, but with no editor to take it, so even plain text
        // goes to an external program.
        QTest::newRow("no editor host") << "deploy.yaml" << QByteArray("a: 1\n") << false << int(OpenAction::openExternally);
    }
    void opensByContent()
    {
        QTemporaryDir dir;
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, editor);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out the buffered bytes. The decision depends on the content, so the file
        // must be complete on disk before it is asked for.
        file.close();
        LocalFileItem item;
        item.url = QUrl::fromLocalFile(file.fileName());
        item.size = bytes.size();
        // The cast matches the int column: QTEST needs the value and the column to have the same
        // type.
        QTEST(int(openActionFor(item, editor)), "action");
    }

    void largeTextFilesAsk()
    {
        QTemporaryDir dir;
        // The file holds a single byte. The sizes tested below are set on the item, so the limit
        // can be checked without writing a large file.
        writeFile(dir.filePath(u"big.json"_qs), 1);
        LocalFileItem item;
        item.url = QUrl::fromLocalFile(dir.filePath(u"big.json"_qs));
        // The limit itself still opens directly; one byte more asks first.
        item.size = largeTextFileLimit;
        QCOMPARE(openActionFor(item, true), OpenAction::openInEditor);
        item.size = largeTextFileLimit + 1;
        QCOMPARE(openActionFor(item, true), OpenAction::confirmLargeFile);
        // An unknown size does not ask: the file opens as if it were small.
        item.size.reset();
        QCOMPARE(openActionFor(item, true), OpenAction::openInEditor);
        // Being a folder is decided before name and size, so even an item called "big.json" is
        // entered rather than opened.
        item.isDirectory = true;
        QCOMPARE(openActionFor(item, true), OpenAction::navigate);
    }
};

// Covers the service that walks folders and the cache behind it. An empty result means the folder
// was not measured, which differs from 0, a folder that was measured and counts nothing.
class FolderSizeTest : public QObject {
    Q_OBJECT
private slots:
    void measuresUnderTheSkipRules()
    {
        Home home;
        FolderSizeService service(home.places);
        const QString project = home.home + u"/project"_qs;
        writeFile(project + u"/a.txt"_qs, 10);
        writeFile(project + u"/.hidden"_qs, 5);
        writeFile(project + u"/node_modules/pkg/big"_qs, 100000);
        writeFile(project + u"/src/deep/er/file"_qs, 7);
        link(home.home + u"/Documents"_qs, project + u"/docs-link"_qs);
        writeFile(home.home + u"/Documents/secret"_qs, 1000);
        link(project, project + u"/src/loop"_qs); // a link back up is never followed
        // A link counts with its own size, which is the length of the path stored in it, never
        // with the size of its target. A link to a path of 30 characters adds 30 bytes.
        const qint64 linkSizes = QFileInfo(project + u"/docs-link"_qs).symLinkTarget().size()
            + QFileInfo(project + u"/src/loop"_qs).symLinkTarget().size();
        const auto measured = [&](const QString &path) { return service.size(path).result(); };
        // Hidden files count, so the files add 10 + 5 + 7 = 22. The 100000 bytes under
        // node_modules and the 1000 behind the link to "Documents" must not show up in the sum.
        QCOMPARE(measured(project), std::optional<qint64>(10 + 5 + 7 + linkSizes));
        // A skipped folder gives 0 even when asked for directly, whereas personal, restricted and
        // missing folders give no answer at all.
        QCOMPARE(measured(project + u"/node_modules"_qs), std::optional<qint64>(0));
        QCOMPARE(measured(home.home + u"/Documents"_qs), std::nullopt);
        QCOMPARE(measured(home.home + u"/mnt"_qs), std::nullopt);
        QCOMPARE(measured(home.home + u"/nowhere"_qs), std::nullopt);
        // The home counts neither its personal folders nor the mount.
        QCOMPARE(measured(home.home), measured(project));
    }

    void countsEveryEntryOfALargeFolder()
    {
        QTemporaryDir dir;
        // Every file holds one byte, so the sum equals the number of entries. A single entry lost
        // while reading the folder in portions would show as 11999.
        for (int i = 0; i < 12000; ++i) {
            QFile file(dir.filePath(QString::number(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x", 1);
        }
        FolderSizeService service(LocalFilePlaces::make(dir.path(), dir.path(), {}, {}));
        QCOMPARE(service.size(dir.path()).result(), std::optional<qint64>(12000));
    }

    void unreadableSubfoldersCountNothing()
    {
        // Root ignores folder permissions, so the closed folder would be read and the expected
        // sums would be wrong.
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        QTemporaryDir dir;
        writeFile(dir.filePath(u"open/a"_qs), 3);
        writeFile(dir.filePath(u"closed/b"_qs), 50);
        // With mode 0 the folder can be neither listed nor entered. The mode is restored at the
        // end so that the temporary folder can be deleted.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(u"closed"_qs)).constData(), 0) == 0);
        FolderSizeService service(LocalFilePlaces::make(dir.path(), dir.path(), {}, {}));
        QCOMPARE(service.size(dir.path()).result(), std::optional<qint64>(3));
        // As a subfolder the closed one silently adds nothing, but asked for directly it gives no
        // answer, so it is not mistaken for an empty folder.
        QCOMPARE(service.size(dir.filePath(u"closed"_qs)).result(), std::nullopt);
        ::chmod(QFile::encodeName(dir.filePath(u"closed"_qs)).constData(), 0700);
    }

    void cacheFollowsChangesAnywhereBelow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("after");
        QTest::newRow("a file grows two levels down") << "grow" << qint64(3 + 4 + 96);
        QTest::newRow("a file added two levels down") << "add" << qint64(3 + 4 + 2);
        QTest::newRow("a file removed two levels down") << "remove" << qint64(3);
        QTest::newRow("a file added at the top") << "top" << qint64(3 + 4 + 8);
    }
    void cacheFollowsChangesAnywhereBelow()
    {
        QTemporaryDir dir;
        const QString top = QFileInfo(dir.path()).canonicalFilePath();
        writeFile(top + u"/a"_qs, 3);
        writeFile(top + u"/x/y/deep"_qs, 4);
        FolderSizeService service(LocalFilePlaces::make(top, top, {}, {}));
        QCOMPARE(service.size(top).result(), std::optional<qint64>(7));
        // The counter of folders read tells a cached answer from a new walk, since the returned
        // size is the same in both cases.
        const quint64 walked = service.foldersRead();
        QCOMPARE(service.size(top).result(), std::optional<qint64>(7));
        QCOMPARE(service.foldersRead(), walked); // answered from the cache

        QFETCH(QString, change);
        if (change == u"grow") {
            // Appending to a file changes no folder's modification time, so a cache that compared
            // only folder times would go on answering 7 instead of 103. The file is closed at the
            // end of this block, before the size is asked for again.
            QFile file(top + u"/x/y/deep"_qs);
            QVERIFY(file.open(QIODevice::Append));
            file.write(QByteArray(96, 'y'));
        } else if (change == u"add") {
            writeFile(top + u"/x/y/new"_qs, 2);
        } else if (change == u"remove") {
            QVERIFY(QFile::remove(top + u"/x/y/deep"_qs));
        } else {
            writeFile(top + u"/top"_qs, 8);
        }
        // No folder can have size -1, so a missing answer fails the comparison instead of passing
        // as a small size.
        QTEST(service.size(top).result().value_or(-1), "after");
        QVERIFY(service.foldersRead() > walked);
    }

    void cacheIsBounded()
    {
        QTemporaryDir dir;
        const QString top = QFileInfo(dir.path()).canonicalFilePath();
        FolderSizeService service(LocalFilePlaces::make(top, top, {}, {}));
        FolderSizeCache small(3);
        for (int i = 0; i < 5; ++i) {
            const QString folder = top + u"/f"_qs + QString::number(i);
            writeFile(folder + u"/file"_qs, i + 1);
            // The cache is driven by hand here: begin a walk, watch each folder, then finish with
            // the size. The file is written before the watch is set, because a later write would
            // count as a change and the size would not be kept.
            FolderSizeCache::Walk walk = small.beginWalk();
            small.watch(walk, folder);
            small.finishWalk(walk, folder, i + 1);
        }
        // Five sizes went into a cache with room for three, so the oldest are dropped: "f0" is
        // gone, while "f4" still answers with 5.
        QCOMPARE(small.size(), 3);
        QCOMPARE(small.watchCount(), 3); // the evicted sizes' watches are gone
        QCOMPARE(small.cachedSize(top + u"/f0"_qs), std::nullopt);
        QCOMPARE(small.cachedSize(top + u"/f4"_qs), std::optional<qint64>(5));
        // A walk whose folders changed while it ran is answered but not kept.
        FolderSizeCache::Walk walk = small.beginWalk();
        small.watch(walk, top + u"/f1"_qs);
        // Written between the watch and the end of the walk. The 2 bytes reported next are
        // outdated by then, as the folder now holds 3, so keeping them would give a wrong answer
        // later.
        writeFile(top + u"/f1/late"_qs, 1);
        small.finishWalk(walk, top + u"/f1"_qs, 2);
        QCOMPARE(small.cachedSize(top + u"/f1"_qs), std::nullopt);

        // A cache that goes away closes its watch descriptor.
        const auto openDescriptors = [] {
            // Reading this folder opens a descriptor of its own, but it does so in both counts and
            // cancels out. The System filter keeps entries such as pipes, whose link text is no
            // existing path.
            return QDir(u"/proc/self/fd"_qs).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
        };
        const qsizetype before = openDescriptors();
        {
            FolderSizeCache brief(3);
            FolderSizeCache::Walk watched = brief.beginWalk();
            brief.watch(watched, top + u"/f4"_qs);
            brief.finishWalk(watched, top + u"/f4"_qs, 5);
            // Shows that a watch was really set up; otherwise the equal counts afterwards would
            // prove nothing.
            QCOMPARE(brief.watchCount(), 1);
        }
        QCOMPARE(openDescriptors(), before);
    }

    void cancelStopsAWalkAndProgressIsReported()
    {
        QTemporaryDir dir;
        for (int d = 0; d < 40; ++d)
            for (int f = 0; f < 50; ++f)
                writeFile(dir.filePath(u"d%1/f%2"_qs.arg(d).arg(f)), 10);
        FolderSizeService service(LocalFilePlaces::make(dir.path(), dir.path(), {}, {}));
        std::atomic<int> checks{0};
        // Answers false five times and true from the sixth check on, so the walk starts properly
        // and is then stopped long before it has seen all 40 subfolders.
        const auto stopAfterFirstFolders = [&] { return ++checks > 5; };
        QCOMPARE(service.measure(QFileInfo(dir.path()).canonicalFilePath(), stopAfterFirstFolders, {}), std::nullopt);
        QVERIFY(service.foldersRead() < 40);
        // A cancelled walk knows only part of the sum, so it must leave nothing behind in the
        // cache.
        QCOMPARE(service.cache().size(), 0);

        QList<qint64> seen;
        const auto slowFolders = [&] {
            QThread::msleep(3); // every folder takes a moment, so progress is due
            return false;
        };
        QCOMPARE(service.measure(QFileInfo(dir.path()).canonicalFilePath(), slowFolders,
                                 [&](qint64 bytes) { seen << bytes; }),
                 std::optional<qint64>(20000));
        QVERIFY(!seen.isEmpty());
        // Progress is a running sum, so it may never fall or pass the total of 40 x 50 x 10 =
        // 20000. The last report may be smaller than the total, because the final size comes as
        // the return value.
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()) && seen.last() <= 20000);
    }
};

class LocalFileBrowserTest : public QObject {
    Q_OBJECT
    static constexpr int hang = 20000;

    // Waiting this way keeps the event loop running, which the browser needs to receive the
    // results of its loads. A plain sleep would block them.
    static void waitLoaded(LocalFileBrowser &browser)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!browser.isLoading(), hang);
    }

private slots:
    void confinesAndGoesUp()
    {
        Home home;
        FolderSizeService sizes(home.places);
        // The options hold pointers to the places and the service, so both must outlive the
        // browser. Declaring them before it ensures this, since locals are destroyed in reverse
        // order.
        LocalFileBrowser::Options options{&home.places, &sizes, false, 0};
        QCOMPARE(LocalFileBrowser(u"/tmp"_qs, options).currentPath(), home.users);
        LocalFileBrowser browser(home.home, options);
        QCOMPARE(browser.currentPath(), home.home);
        QSignalSpy moved(&browser, &LocalFileBrowser::currentPathChanged);
        browser.goUp();
        waitLoaded(browser);
        QCOMPARE(browser.currentPath(), home.users);
        QCOMPARE(moved.size(), 1);
        // The users' folder is the root for browsing, so there is nowhere further up, although the
        // real disk has parents above it.
        QVERIFY(!browser.canGoUp());
        browser.goUp();
        QVERIFY(!browser.isLoading()); // nothing above the root
    }

    // A large folder shows its first screenful, sorted among itself, while the rest is read;
    // then the whole sorted listing, with the moved signal once.
    void largeFolderShowsItsFirstRowsFirst()
    {
        Home home;
        const QString big = home.home + u"/big"_qs;
        QVERIFY(QDir().mkpath(big));
        for (int i = 0; i < 1000; ++i) {
            // Files are made from "f0999" down to "f0000", so the order of creation is the reverse
            // of the expected one and cannot pass for a sorted listing.
            QFile file(big + u"/f%1"_qs.arg(999 - i, 4, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        FolderSizeService sizes(home.places);
        LocalFileBrowser browser(home.home, {&home.places, &sizes, false, 0});
        QList<QPair<qsizetype, bool>> seen; // rows and whether still loading, at each change
        // Rows and loading state are recorded inside the signal, because the early rows may
        // already be replaced by the time the test looks again.
        connect(&browser, &LocalFileBrowser::itemsChanged, this,
                [&] { seen << qMakePair(browser.items().size(), browser.isLoading()); });
        QSignalSpy moved(&browser, &LocalFileBrowser::currentPathChanged);
        browser.navigate(big);
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), hang);
        QCOMPARE(seen.first(), qMakePair(qsizetype(200), true));
        QCOMPARE(browser.currentPath(), big);
        QList<LocalFileItem> first = browser.items();
        QList<LocalFileItem> resorted = first;
        sortListing(resorted);
        // The early rows are whichever 200 were read first, so their names cannot be predicted.
        // Only their order is checked, by sorting a copy and expecting no change.
        QCOMPARE(resorted, first);
        waitLoaded(browser);
        // Exactly two changes are allowed, the early rows and the full listing. One change for
        // each portion read would redraw the view again and again.
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last().first, qsizetype(1000));
        QVERIFY(!browser.isLoading());
        QCOMPARE(browser.items().first().name(), u"f0000"_qs);
        QCOMPARE(browser.items().last().name(), u"f0999"_qs);
        QCOMPARE(moved.size(), 1);
    }

    void failedLoadsKeepTheFolder()
    {
        Home home;
        FolderSizeService sizes(home.places);
        LocalFileBrowser browser(home.home, {&home.places, &sizes, false, 0});
        browser.load();
        waitLoaded(browser);
        const int shown = int(browser.items().size());
        QSignalSpy moved(&browser, &LocalFileBrowser::currentPathChanged);

        browser.navigate(home.home + u"/mnt"_qs);
        waitLoaded(browser);
        QCOMPARE(browser.currentPath(), home.home);
        QCOMPARE(browser.error(), std::optional(u"'mnt' is a restricted or virtual path."_qs));
        // A restricted target empties the rows while the path stays at the home. The missing
        // folder further down behaves differently and keeps the rows.
        QVERIFY(browser.items().isEmpty());

        browser.load();
        waitLoaded(browser);
        QCOMPARE(browser.items().size(), shown);
        QVERIFY(!browser.error());
        browser.navigate(home.home + u"/gone"_qs);
        waitLoaded(browser);
        QVERIFY(browser.error());
        QCOMPARE(browser.items().size(), shown); // the last good listing stays
        // The spy has watched both failed navigations and the reload between them; none of them
        // may report a move.
        QCOMPARE(moved.size(), 0);
    }

    // A file written by the editor: its row follows it in place, a file of another folder
    // changes nothing, and a file that is new to the folder lists it again.
    void rowsFollowAFileWrittenHere()
    {
        Home home;
        FolderSizeService sizes(home.places);
        LocalFileBrowser browser(home.home, {&home.places, &sizes, false, 0});
        const QString notes = home.home + u"/notes.txt"_qs;
        writeFile(notes, 29);
        browser.load();
        waitLoaded(browser);
        // Looks the row up afresh on each call and returns a copy, so a value taken earlier, such
        // as "before", stays comparable after the browser has changed its items.
        const auto row = [&](const QString &name) -> std::optional<LocalFileItem> {
            for (const LocalFileItem &item : browser.items())
                if (item.name() == name)
                    return item;
            return std::nullopt;
        };
        const LocalFileItem before = *row(u"notes.txt"_qs);
        QCOMPARE(before.size, std::optional<qint64>(29));

        writeFile(notes, 36);
        QSignalSpy changed(&browser, &LocalFileBrowser::itemsChanged);
        // Only the path is passed, so the browser has to read the new size of 36 from the disk.
        // The file must therefore be written before this call.
        browser.fileChanged(notes);
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(row(u"notes.txt"_qs)->size, std::optional<qint64>(36));
        QCOMPARE(row(u"notes.txt"_qs)->id, before.id); // the same row: a selection stays on it
        QVERIFY(!browser.isLoading());

        changed.clear();
        writeFile(home.home + u"/Documents/other.txt"_qs, 5);
        browser.fileChanged(home.home + u"/Documents/other.txt"_qs);
        // There is no event to wait for when nothing should happen. The pause gives a wrong update
        // time to arrive before the spy is checked.
        QTest::qWait(50);
        QVERIFY(changed.isEmpty());

        writeFile(home.home + u"/new.txt"_qs, 3);
        browser.fileChanged(home.home + u"/new.txt"_qs);
        QTRY_VERIFY(row(u"new.txt"_qs).has_value());
        QCOMPARE(row(u"new.txt"_qs)->size, std::optional<qint64>(3));
        waitLoaded(browser);

        // A save in the folder being left does not call the navigation off.
        browser.navigate(home.home + u"/Documents"_qs);
        QVERIFY(browser.isLoading());
        // The home is still the folder shown while "Documents" loads, so this file belongs to the
        // visible rows. Listing the home again at this point would replace the pending navigation.
        browser.fileChanged(notes);
        waitLoaded(browser);
        QCOMPARE(browser.currentPath(), home.home + u"/Documents"_qs);
        QVERIFY(row(u"other.txt"_qs).has_value());
    }

    void onlyTheNewestLoadApplies()
    {
        Home home;
        QTemporaryDir big;
        // A slow listing of the users' folder is overtaken by a fast one of the home.
        for (int i = 0; i < 20000; ++i)
            QFile(home.users + u"/f"_qs + QString::number(i)).open(QIODevice::WriteOnly);
        FolderSizeService sizes(home.places);
        LocalFileBrowser browser(home.home, {&home.places, &sizes, false, 0});
        browser.navigate(home.users);
        // Follows at once, with no turn of the event loop in between, so the first listing cannot
        // have been applied yet.
        browser.navigate(home.home + u"/Documents"_qs);
        QVERIFY(browser.isLoading());
        waitLoaded(browser);
        QCOMPARE(browser.currentPath(), home.home + u"/Documents"_qs);
        // Gives the overtaken listing time to finish. If it were still applied, the path would
        // jump back to the users' folder.
        QTest::qWait(50);
        QCOMPARE(browser.currentPath(), home.home + u"/Documents"_qs);
        // "Documents" is empty in a new Home, so any row here would come from the overtaken
        // listing.
        QVERIFY(browser.items().isEmpty());
    }

    void measuresEveryEligibleFolderInBatches()
    {
        Home home;
        const QString work = home.home + u"/work"_qs;
        // Each folder gets its own size, from 1 byte in "dir00" to 20 in "dir19", so a result
        // stored under the wrong folder would show.
        for (int i = 0; i < 20; ++i)
            writeFile(work + u"/dir%1/f"_qs.arg(i, 2, 10, QLatin1Char('0')), i + 1);
        for (const QString &skipped : {u"node_modules"_qs, u".git"_qs})
            writeFile(work + u'/' + skipped + u"/f"_qs, 1);
        link(work + u"/dir00"_qs, work + u"/link"_qs);
        FolderSizeService sizes(home.places);
        LocalFileBrowser browser(work, {&home.places, &sizes, true, 250});
        QSignalSpy changes(&browser, &LocalFileBrowser::folderSizesChanged);
        browser.load();
        waitLoaded(browser);
        // Every eligible folder has an entry as soon as the listing is loaded, before its size is
        // known. The count must come first, because the check for calculated states below would
        // also pass on an empty map.
        QCOMPARE(browser.folderSizes().size(), 20);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(browser.folderSizes().cbegin(), browser.folderSizes().cend(),
                                             [](const FolderSizeState &s) { return s.is(FolderSizeState::Case::calculated); }),
                                 hang);
        QCOMPARE(browser.folderSizes().value(work + u"/dir19"_qs), FolderSizeState::calculated(20));
        QVERIFY(!browser.folderSizes().contains(work + u"/node_modules"_qs));
        QVERIFY(!browser.folderSizes().contains(work + u"/link"_qs));
        // One change for the listing's marks, then the results in few batches, not 20.
        QVERIFY2(changes.size() < 8, qPrintable(QString::number(changes.size())));

        // Asking again for a measured folder does nothing; after a refresh it is measured again.
        const LocalFileItem dir00 = *std::find_if(browser.items().cbegin(), browser.items().cend(),
                                                  [](const LocalFileItem &i) { return i.name() == u"dir00"; });
        browser.calculateFolderSize(dir00);
        QCOMPARE(browser.folderSizes().value(dir00.path()), FolderSizeState::calculated(1));
    }

    void staleSizesAreDropped()
    {
        Home home;
        const QString work = home.home + u"/work"_qs;
        // 30 folders with 200 files each give the measurements enough work to be still running
        // when the browser leaves.
        for (int i = 0; i < 30; ++i)
            for (int f = 0; f < 200; ++f)
                writeFile(work + u"/d%1/f%2"_qs.arg(i).arg(f), 1);
        FolderSizeService sizes(home.places);
        LocalFileBrowser browser(work, {&home.places, &sizes, true, 0});
        browser.load();
        waitLoaded(browser);
        QVERIFY(!browser.folderSizes().isEmpty());
        // Leave at once: the measurements are cancelled and their answers change nothing.
        browser.navigate(home.home);
        waitLoaded(browser);
        // Gives late answers time to arrive, so that one wrongly accepted would be seen.
        QTest::qWait(300);
        for (auto it = browser.folderSizes().cbegin(); it != browser.folderSizes().cend(); ++it)
            QVERIFY2(!it.key().startsWith(work + u'/'), qPrintable(it.key()));
        // A folder changed after its size was shown is measured anew on refresh.
        browser.navigate(work);
        waitLoaded(browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser.folderSizes().value(work + u"/d0"_qs), FolderSizeState::calculated(200), hang);
        // The new file lies in a new subfolder of "d0", so the refreshed size is 200 + 50 = 250
        // only if the change deeper down is noticed.
        writeFile(work + u"/d0/deep/more"_qs, 50);
        browser.refresh();
        waitLoaded(browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser.folderSizes().value(work + u"/d0"_qs), FolderSizeState::calculated(250), hang);
    }

    // A browser given no service measures with one of its own, and goes mid-walk without waiting long.
    void measuresWithItsOwnServiceWhenGivenNone()
    {
        Home home;
        const QString work = home.home + u"/work"_qs;
        writeFile(work + u"/small/f"_qs, 7);
        for (int f = 0; f < 2000; ++f)
            writeFile(work + u"/large/f%1"_qs.arg(f), 1);
        // Held by pointer so that the test can destroy the browser at a chosen moment, while
        // "home", whose places it points to, still exists.
        auto browser = std::make_unique<LocalFileBrowser>(work, LocalFileBrowser::Options{&home.places, nullptr, true, 0});
        browser->load();
        waitLoaded(*browser);
        QTRY_COMPARE_WITH_TIMEOUT(browser->folderSizes().value(work + u"/small"_qs), FolderSizeState::calculated(7), hang);
        // Changes the folder already measured, so the refresh has something new to walk when the
        // browser is destroyed right after loading.
        writeFile(work + u"/small/g"_qs, 3);
        browser->refresh();
        waitLoaded(*browser);
        browser.reset();
    }
};

// The include of the moc file must stay below the classes: they are declared in this source file,
// and the code generated for Q_OBJECT needs their full definitions.
OBRE_TEST(LocalFileKindsTest)
OBRE_TEST(LocalFilePlacesTest)
OBRE_TEST(LocalFileListingTest)
OBRE_TEST(FolderSizeTest)
OBRE_TEST(LocalFileBrowserTest)
#include "LocalFilesTest.moc"
