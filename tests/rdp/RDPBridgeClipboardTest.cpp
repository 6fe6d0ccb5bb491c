// The bridge's clipboard handlers driven through a stand-in of the engine's clipboard channel:
// what the server would send is handed to the handlers, what the bridge sends is recorded.
#include "TestRegistry.h"

#include "RunProgram.h"

#include "rdp/bridge/RDPBridgeSession.h"

#include <freerdp/channels/cliprdr.h>
#include <freerdp/utils/cliprdr_utils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {

// Holds what the bridge handed to the channel and to the session callbacks, in call order, so
// tests can compare whole sequences. The refusal switch is the one member that tests set
// themselves.
struct Recorder {
    QList<quint32> formatRequests;
    QList<CLIPRDR_FILE_CONTENTS_REQUEST> contentRequests;
    QByteArray lastData;
    quint16 lastFlags = 0;
    QStringList texts;
    QStringList files;
    QStringList transfers; // "phase direction name size error"
    quint32 capabilityFlags = 0;
    QList<QList<std::pair<quint32, QString>>> formatLists;
    QList<std::pair<quint16, QByteArray>> contentResponses; // flags, data
    bool refuseContentRequests = false; // the channel cannot send them (it is going down)
};

// The recording functions make no use of their context argument and the lambdas capture nothing,
// so both reach the record through this pointer. Channel sets and clears it, so only one Channel
// may exist at a time.
Recorder *recorder = nullptr;

UINT recordFormatRequest(CliprdrClientContext *, const CLIPRDR_FORMAT_DATA_REQUEST *request)
{
    recorder->formatRequests.append(request->requestedFormatId);
    return CHANNEL_RC_OK;
}

// A refused request is recorded too, so request counts in the tests include the ones that failed.
UINT recordContentsRequest(CliprdrClientContext *, const CLIPRDR_FILE_CONTENTS_REQUEST *request)
{
    recorder->contentRequests.append(*request);
    return recorder->refuseContentRequests ? ERROR_INTERNAL_ERROR : CHANNEL_RC_OK;
}

// Copies the bytes, because the record is read after the bridge's call has returned.
UINT recordDataResponse(CliprdrClientContext *, const CLIPRDR_FORMAT_DATA_RESPONSE *response)
{
    recorder->lastFlags = response->msgFlags;
    recorder->lastData = QByteArray(reinterpret_cast<const char *>(response->requestedFormatData), response->dataLen);
    return CHANNEL_RC_OK;
}

UINT accept(CliprdrClientContext *, const CLIPRDR_FORMAT_LIST_RESPONSE *)
{
    return CHANNEL_RC_OK;
}

// Folds the checks of the whole message into one number: the flags are kept only for a single
// general set of length 12 and version 2. Anything else gives 0xFFFFFFFF, which makes the test's
// one comparison fail.
UINT recordCapabilities(CliprdrClientContext *, const CLIPRDR_CAPABILITIES *caps)
{
    const auto *general = reinterpret_cast<const CLIPRDR_GENERAL_CAPABILITY_SET *>(caps->capabilitySets);
    recorder->capabilityFlags = caps->cCapabilitiesSets == 1 && general->capabilitySetType == CB_CAPSTYPE_GENERAL
            && general->capabilitySetLength == 12 && general->version == CB_CAPS_VERSION_2
        ? general->generalFlags
        : 0xFFFFFFFF;
    return CHANNEL_RC_OK;
}

// A format without a name ends up as an empty string, since fromUtf8 accepts null.
UINT recordFormatList(CliprdrClientContext *, const CLIPRDR_FORMAT_LIST *list)
{
    QList<std::pair<quint32, QString>> formats;
    for (UINT32 i = 0; i < list->numFormats; ++i)
        formats.append({list->formats[i].formatId, QString::fromUtf8(list->formats[i].formatName)});
    recorder->formatLists.append(formats);
    return CHANNEL_RC_OK;
}

// In a response cbRequested counts the bytes delivered, not those asked for: a request for 100
// bytes with 6 left in the file is recorded as 6 bytes.
UINT recordContentsResponse(CliprdrClientContext *, const CLIPRDR_FILE_CONTENTS_RESPONSE *response)
{
    recorder->contentResponses.append(
        {response->msgFlags, QByteArray(reinterpret_cast<const char *>(response->requestedData), response->cbRequested)});
    return CHANNEL_RC_OK;
}

void onEvent(void *, uint32_t, int32_t, int32_t, const char *, const char *) {}

// Builds one entry of the server's file list. An empty file and one of unknown size both carry
// zero in the size fields; only dwFlags tells them apart, so the bridge has to look at the flag
// before it trusts the size.
FILEDESCRIPTORW descriptor(const QString &name, std::optional<quint64> size, DWORD attributes = 0)
{
    FILEDESCRIPTORW d{};
    d.dwFlags = size ? 0x40 : 0;
    d.dwFileAttributes = attributes;
    // The size travels as two 32-bit halves: 3145733 gives 0 here and 3145733 below, and only
    // sizes from 4 GiB up fill the high half.
    d.nFileSizeHigh = DWORD(size.value_or(0) >> 32);
    d.nFileSizeLow = DWORD(size.value_or(0) & 0xFFFFFFFF);
    const std::u16string utf16 = name.toStdU16String();
    // No terminator is copied; the zeroed struct provides it, as long as the name is shorter than
    // cFileName.
    std::copy(utf16.begin(), utf16.end(), reinterpret_cast<char16_t *>(d.cFileName));
    return d;
}

// Plays both the channel and the server for one session. The bridge calls the Client functions,
// which lead to the recorders; the methods below call the Server functions, which wireClipboard
// puts into the context. The context starts zeroed, so no Server function can be called before
// that wiring.
struct Channel {
    rdp_bridge_session *session = nullptr;
    CliprdrClientContext context{};
    Recorder record;

    // The limit is in bytes per file: with 10, a file of 100 bytes is turned down, while 0 sets no
    // bound and lets one of over 3 MiB through.
    Channel(const QString &parent, quint64 limit)
    {
        // Comes before the first bridge call, so that a callback finds a record from the start.
        recorder = &record;
        // The config keeps only a pointer to these bytes, so they need a variable that outlives
        // the call creating the session.
        const QByteArray parentBytes = QFile::encodeName(parent);
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        config.download_parent = parentBytes.constData();
        config.download_limit = limit;
        session = rdp_bridge_session_new(&config, onEvent, nullptr);
        context.ClientFormatDataRequest = recordFormatRequest;
        context.ClientFileContentsRequest = recordContentsRequest;
        context.ClientFormatDataResponse = recordDataResponse;
        context.ClientFormatListResponse = accept;
        context.ClientCapabilities = recordCapabilities;
        context.ClientFormatList = recordFormatList;
        context.ClientFileContentsResponse = recordContentsResponse;
        rdpbridge::wireClipboard(session, &context);
        rdp_bridge_set_clipboard_text_callback(
            session, [](void *, const char *text) { recorder->texts.append(QString::fromUtf8(text)); }, nullptr);
        rdp_bridge_set_file_list_callback(
            session,
            [](void *, const char *const *paths, uint32_t count) {
                for (uint32_t i = 0; i < count; ++i)
                    recorder->files.append(QFile::decodeName(paths[i]));
            },
            nullptr);
        rdp_bridge_set_transfer_callback(
            session,
            [](void *, int32_t phase, int32_t direction, const char *name, uint64_t size, int32_t known, const char *error) {
                // Phase 0 is a start, 1 a completed transfer and 2 a failure; direction 1 is from
                // the server and 0 to it. A finished 5-byte c.txt reads "1 1 c.txt 5 ", where the
                // space at the end remains because the error is empty. A size that is not known is
                // written as a question mark.
                recorder->transfers.append(QStringLiteral("%1 %2 %3 %4 %5")
                                               .arg(phase)
                                               .arg(direction)
                                               .arg(QString::fromUtf8(name))
                                               .arg(known ? QString::number(size) : QStringLiteral("?"))
                                               .arg(error ? QString::fromUtf8(error) : QString()));
            },
            nullptr);
    }
    // The session goes first, so that a callback made while it is being freed still finds the
    // record.
    ~Channel()
    {
        rdp_bridge_session_free(session);
        recorder = nullptr;
    }

    // The vector and the names only live for this call. The cast is needed because the struct's
    // name field is not const; a null name stands for a format known by its number alone.
    void serverOffers(std::initializer_list<std::pair<quint32, const char *>> formats)
    {
        std::vector<CLIPRDR_FORMAT> list;
        for (const auto &[id, name] : formats)
            list.push_back({id, const_cast<char *>(name)});
        CLIPRDR_FORMAT_LIST message{};
        message.numFormats = UINT32(list.size());
        message.formats = list.data();
        context.ServerFormatList(&context, &message);
    }
    // Answers a format data request, with the text or the serialized file list as the data.
    void serverAnswers(const QByteArray &data, bool ok = true)
    {
        CLIPRDR_FORMAT_DATA_RESPONSE response{};
        response.msgFlags = ok ? CB_RESPONSE_OK : CB_RESPONSE_FAIL;
        response.dataLen = UINT32(data.size());
        response.requestedFormatData = reinterpret_cast<const BYTE *>(data.constData());
        context.ServerFormatDataResponse(&context, &response);
    }
    // Answers the file request in progress. The streamId stays 0 although the bridge's requests
    // carry 1, so these tests depend on the answer being taken for the current request and not
    // matched by its id.
    void serverSends(const QByteArray &data, bool ok = true)
    {
        CLIPRDR_FILE_CONTENTS_RESPONSE response{};
        response.msgFlags = ok ? CB_RESPONSE_OK : CB_RESPONSE_FAIL;
        response.cbRequested = UINT32(data.size());
        response.requestedData = reinterpret_cast<const BYTE *>(data.constData());
        context.ServerFileContentsResponse(&context, &response);
    }
    void serverAsks(quint32 index, quint32 flags, quint64 position = 0, quint32 length = 0)
    {
        CLIPRDR_FILE_CONTENTS_REQUEST request{};
        // Differs from the list index on purpose of telling them apart: entry 1 is asked for under
        // stream 8, and using one for the other would pick an entry that does not exist.
        request.streamId = index + 7;
        request.listIndex = index;
        request.dwFlags = flags;
        request.nPositionLow = UINT32(position & 0xFFFFFFFF);
        request.nPositionHigh = UINT32(position >> 32);
        request.cbRequested = length;
        context.ServerFileContentsRequest(&context, &request);
    }
    // Gives an empty string when the bridge has no folder to report or the call fails.
    QString folder() const
    {
        char buffer[1024];
        return rdp_bridge_download_folder(session, buffer, sizeof buffer) ? QFile::decodeName(buffer) : QString();
    }
};

// The count is in UTF-16 units, so one zero is two bytes: "hi" with one zero makes 4 + 2 = 6
// bytes.
QByteArray utf16(const QString &text, int zeros)
{
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes + QByteArray(zeros * 2, '\0');
}

// A file that cannot be opened reads as empty, so this proves a file's presence only when compared
// with content that is not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every test drives its own Channel. The bridge reacts within the server's call, sending its next
// request or reporting the end of a file before the call returns, so the records can be checked
// straight away without waiting.
class RDPBridgeClipboardTest : public QObject {
    Q_OBJECT
private slots:
    // One list covers a name with folders in it, a repeated name, a file over the limit, one
    // without a size and an empty one.
    void remoteFilesLandPrivatelyWithinTheLimitAndGoWithTheSession()
    {
        const QString parent = obre::test::makeTestFolder(QStringLiteral("rdp-downloads"));
        QString folder;
        {
            // The inner block ends the session before the last check, which looks for the folder
            // on disk.
            Channel channel(parent, 10);
            channel.serverOffers({{13, nullptr}, {0xC0FF, "FileGroupDescriptorW"}});
            QCOMPARE(channel.record.formatRequests, QList<quint32>{0xC0FF}); // the files, not the text

            const std::vector<FILEDESCRIPTORW> list{descriptor(QStringLiteral("a\\b\\c.txt"), 5),
                                                    descriptor(QStringLiteral("c.txt"), 3),
                                                    descriptor(QStringLiteral("big.bin"), 100),
                                                    descriptor(QStringLiteral("nosize.txt"), std::nullopt),
                                                    descriptor(QStringLiteral("empty"), 0)};
            BYTE *data = nullptr;
            UINT32 length = 0;
            QCOMPARE(cliprdr_serialize_file_list_ex(0x24, list.data(), UINT32(list.size()), &data, &length),
                     UINT(CHANNEL_RC_OK));
            // The serialized list is copied into the QByteArray, so the library's buffer can be
            // freed as soon as the call returns.
            channel.serverAnswers(QByteArray(reinterpret_cast<const char *>(data), int(length)));
            free(data);

            folder = channel.folder();
            QVERIFY(QFileInfo(folder).dir().absolutePath() == QDir(parent).absolutePath());
            QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("obre-rdp-dl")));
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            // The mask drops the file type bits and leaves the permissions: everything for the
            // owner, nothing for group and others.
            QCOMPARE(info.st_mode & 0777, 0700u);

            // A reference, so that later sizes include the requests made by each answer.
            auto &requests = channel.record.contentRequests;
            // Files are fetched one at a time: five are listed, but the second is asked for only
            // after the first has arrived.
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.last().dwFlags, UINT32(FILECONTENTS_RANGE));
            QCOMPARE(requests.last().cbRequested, 5u);
            channel.serverSends("hello");
            QCOMPARE(requests.size(), 2); // the second c.txt
            channel.serverSends("abc");
            // big.bin is over the limit and never asked for; nosize.txt is asked for its size,
            // which fails.
            QCOMPARE(requests.size(), 3);
            QCOMPARE(requests.last().dwFlags, UINT32(FILECONTENTS_SIZE));
            // The failure ends nosize.txt and the bridge moves on to the empty file, which
            // completes without any request.
            channel.serverSends({}, false);

            // Both files named c.txt are reported under that name, although the second is stored
            // under another. big.bin has a failure without a start, because it is turned down
            // before anything is transferred.
            QCOMPARE(channel.record.transfers,
                     (QStringList{"0 1 c.txt 5 ", "1 1 c.txt 5 ", "0 1 c.txt 3 ", "1 1 c.txt 3 ",
                                  "2 1 big.bin 100 file too large", "0 1 nosize.txt ? ",
                                  "2 1 nosize.txt ? file size request failed", "0 1 empty 0 ", "1 1 empty 0 "}));
            // The folders in a\b\c.txt are dropped, so both files want the same name and the
            // second gets a number. Failed files are not in the list.
            QCOMPARE(channel.record.files, (QStringList{folder + "/c.txt", folder + "/c (2).txt", folder + "/empty"}));
            QCOMPARE(fileBytes(folder + "/c.txt"), QByteArray("hello"));
            QCOMPARE(fileBytes(folder + "/c (2).txt"), QByteArray("abc"));
            QVERIFY(!QFile::exists(folder + "/nosize.txt"));
        }
        QVERIFY(!QFileInfo::exists(folder)); // removed with the session
    }

    void aShortAnswerFailsTheFileAndTheNextOneFollows()
    {
        Channel channel(obre::test::makeTestFolder(QStringLiteral("rdp-downloads")), 0);
        channel.serverOffers({{0xC0FF, "FileGroupDescriptorW"}});
        const std::vector<FILEDESCRIPTORW> list{descriptor(QStringLiteral("one"), 4), descriptor(QStringLiteral("two"), 1)};
        BYTE *data = nullptr;
        UINT32 length = 0;
        cliprdr_serialize_file_list_ex(0x24, list.data(), UINT32(list.size()), &data, &length);
        channel.serverAnswers(QByteArray(reinterpret_cast<const char *>(data), int(length)));
        free(data);
        // Two of the four bytes: the file stays open and the bridge waits for the rest.
        channel.serverSends("ab");
        channel.serverSends({}); // an empty chunk before the end
        // Already the answer for the second file, which was requested when the empty chunk ended
        // the first.
        channel.serverSends("z");
        // Entry 0 is the start of the same file, so its failure is entry 1.
        QCOMPARE(channel.record.transfers.at(1), QStringLiteral("2 1 one 4 server ended transfer before completion"));
        QCOMPARE(channel.record.files, QStringList{channel.folder() + "/two"});
        QVERIFY(!QFile::exists(channel.folder() + "/one"));
    }

    // A contents request the channel refuses fails only its file, which is removed; a file of
    // unknown size is reported without a size. Folders in the list are not transferred.
    void refusedRequestFailsOnlyItsFile()
    {
        Channel channel(obre::test::makeTestFolder(QStringLiteral("rdp-downloads")), 0);
        // Must be set before the server's answer, as the bridge sends its requests while handling
        // it.
        channel.record.refuseContentRequests = true;
        channel.serverOffers({{0xC0FF, "FileGroupDescriptorW"}});
        // The first entry is the folder. It should leave no trace: no request, no transfer report
        // and nothing on disk.
        const std::vector<FILEDESCRIPTORW> list{descriptor(QStringLiteral("docs"), 0, 0x10),
                                                descriptor(QStringLiteral("one"), 4),
                                                descriptor(QStringLiteral("nosize"), std::nullopt),
                                                descriptor(QStringLiteral("empty"), 0)};
        BYTE *data = nullptr;
        UINT32 length = 0;
        cliprdr_serialize_file_list_ex(0x24, list.data(), UINT32(list.size()), &data, &length);
        channel.serverAnswers(QByteArray(reinterpret_cast<const char *>(data), int(length)));
        free(data);
        // A range request for the file of known size and a size request for the other; the empty
        // file needs neither.
        QCOMPARE(channel.record.contentRequests.size(), 2);
        QCOMPARE(channel.record.transfers,
                 (QStringList{"0 1 one 4 ", "2 1 one 4 file contents request failed", "0 1 nosize ? ",
                              "2 1 nosize ? file contents request failed", "0 1 empty 0 ", "1 1 empty 0 "}));
        QCOMPARE(channel.record.files, QStringList{channel.folder() + "/empty"});
        QCOMPARE(QDir(channel.folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"empty"});
    }

    // The server's list decides how many files end at once, one after another (refused, or
    // empty): a long list is worked through without running a small thread out of stack.
    void aLongListOfFilesEndingAtOnceKeepsTheStack()
    {
        Channel channel(obre::test::makeTestFolder(QStringLiteral("rdp-downloads")), 0);
        channel.record.refuseContentRequests = true;
        channel.serverOffers({{0xC0FF, "FileGroupDescriptorW"}});
        constexpr int count = 4000;
        std::vector<FILEDESCRIPTORW> list;
        // Odd entries are 3-byte files whose request is refused, even ones are empty and complete
        // at once, so both ways of ending follow each other 2000 times.
        for (int i = 0; i < count; ++i)
            list.push_back(i % 2 ? descriptor(QStringLiteral("f"), 3) : descriptor(QStringLiteral("e%1").arg(i), 0));
        BYTE *data = nullptr;
        UINT32 length = 0;
        cliprdr_serialize_file_list_ex(0x24, list.data(), UINT32(list.size()), &data, &length);
        const QByteArray answer(reinterpret_cast<const char *>(data), int(length));
        free(data);
        QThread worker;
        // 256 KiB over 4000 files is about 65 bytes each, so handling every file in a call nested
        // in the previous one would overflow the stack.
        worker.setStackSize(256 * 1024);
        QObject onWorker;
        onWorker.moveToThread(&worker);
        worker.start();
        // Blocks until the bridge is done, so the captured references stay valid and the two
        // threads do not use the record at the same time.
        QMetaObject::invokeMethod(&onWorker, [&] { channel.serverAnswers(answer); }, Qt::BlockingQueuedConnection);
        worker.quit();
        // The thread must have finished before its QThread object is destroyed at the end of the
        // test.
        worker.wait();
        QCOMPARE(channel.record.contentRequests.size(), count / 2);
        // One start and one end for each file, 8000 in all.
        QCOMPARE(channel.record.transfers.size(), 2 * count);
        // The last index is 3999, an odd one, so the list ends with a refused file.
        QCOMPARE(channel.record.transfers.last(), QStringLiteral("2 1 f 3 file contents request failed"));
        QCOMPARE(channel.record.files.size(), count / 2);
    }

    // Local text and files offered to the remote side, and the files served when it pastes.
    void localOffersAreAnnouncedAndServed()
    {
        const QString dir = obre::test::makeTestFolder(QStringLiteral("rdp-uploads"));
        QFile ten(dir + QStringLiteral("/ten.bin"));
        QVERIFY(ten.open(QIODevice::WriteOnly));
        ten.write("0123456789");
        ten.close();
        QFile gone(dir + QStringLiteral("/gone.txt"));
        QVERIFY(gone.open(QIODevice::WriteOnly));
        gone.write("x");
        gone.close();
        const QByteArray tenPath = QFile::encodeName(ten.fileName()), gonePath = QFile::encodeName(gone.fileName()),
                         dirPath = QFile::encodeName(dir);

        Channel channel(dir, 0);
        // A folder alone is nothing the remote side can paste: an empty list.
        const char *folderOnly[] = {dirPath.constData()};
        rdp_bridge_set_local_file_list(channel.session, folderOnly, 1);
        // Signals that the server is ready, upon which the bridge announces its capabilities and
        // then its first format list.
        channel.context.MonitorReady(&channel.context, nullptr);
        QCOMPARE(channel.record.capabilityFlags, quint32(0x2E));
        QCOMPARE(channel.record.formatLists.size(), 1);
        QVERIFY(channel.record.formatLists.last().isEmpty());

        rdp_bridge_set_local_clipboard_text(channel.session, "hi");
        // The null and the folder are skipped, so four paths become two entries: ten.bin is entry
        // 0 and gone.txt entry 1. The requests below use these positions, not those in this array.
        const char *files[] = {tenPath.constData(), nullptr, dirPath.constData(), gonePath.constData()};
        rdp_bridge_set_local_file_list(channel.session, files, 4);
        rdpbridge::sendFormatList(channel.session);
        // The text gives the two formats without a name and the files the named one. Its id,
        // 49393, is the bridge's own choice; the server's offers in the other tests use 0xC0FF for
        // the same name.
        QCOMPARE(channel.record.formatLists.last(),
                 (QList<std::pair<quint32, QString>>{{13, QString()}, {1, QString()}, {49393, "FileGroupDescriptorW"}}));

        CLIPRDR_FORMAT_DATA_REQUEST paste{};
        paste.requestedFormatId = 49393;
        channel.context.ServerFormatDataRequest(&channel.context, &paste);
        QCOMPARE(channel.record.lastFlags, quint16(CB_RESPONSE_OK));
        FILEDESCRIPTORW *list = nullptr;
        UINT32 count = 0;
        // Parsing the answer with the library checks its layout as a receiver would read it. The
        // parser allocates the list, which is freed below.
        QCOMPARE(cliprdr_parse_file_list(reinterpret_cast<const BYTE *>(channel.record.lastData.constData()),
                                         UINT32(channel.record.lastData.size()), &list, &count),
                 UINT(CHANNEL_RC_OK));
        QCOMPARE(count, 2u);
        QCOMPARE(list[0].dwFlags, DWORD(0x4044));
        QCOMPARE(list[0].dwFileAttributes, DWORD(0x80));
        QCOMPARE(list[0].nFileSizeHigh, DWORD(0));
        QCOMPARE(list[0].nFileSizeLow, DWORD(10));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(list[0].cFileName)), QStringLiteral("ten.bin"));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(list[1].cFileName)), QStringLiteral("gone.txt"));
        free(list);

        auto &responses = channel.record.contentResponses;
        channel.serverAsks(0, FILECONTENTS_SIZE);
        // A size is sent as 8 bytes, lowest first, so 10 is 0x0a followed by seven zeros. The
        // explicit length keeps those zeros, at which the literal would otherwise be cut.
        QCOMPARE(responses.last(), (std::pair<quint16, QByteArray>{CB_RESPONSE_OK, QByteArray("\x0a\0\0\0\0\0\0\0", 8)}));
        channel.serverAsks(0, FILECONTENTS_RANGE, 0, 4);
        QCOMPARE(responses.last(), (std::pair<quint16, QByteArray>{CB_RESPONSE_OK, "0123"}));
        channel.serverAsks(0, FILECONTENTS_RANGE, 20, 4); // past the end: nothing, and still not complete
        QCOMPARE(responses.last(), (std::pair<quint16, QByteArray>{CB_RESPONSE_OK, {}}));
        // The requests so far count as one transfer: it is started once, and reading past the end
        // does not complete it.
        QCOMPARE(channel.record.transfers, QStringList{"0 0 ten.bin 10 "});
        // Bytes 4 to 9 are what is left. Delivering the last byte of the file is what completes
        // the transfer.
        channel.serverAsks(0, FILECONTENTS_RANGE, 4, 100); // fewer bytes at the end of the file
        QCOMPARE(responses.last(), (std::pair<quint16, QByteArray>{CB_RESPONSE_OK, "456789"}));
        QCOMPARE(channel.record.transfers, (QStringList{"0 0 ten.bin 10 ", "1 0 ten.bin 10 "}));

        // Removed after it was offered, so the entry still has its size of 1 and the failure shows
        // up only when the file is read.
        QVERIFY(QFile::remove(gone.fileName()));
        channel.serverAsks(1, FILECONTENTS_RANGE, 0, 1);
        QCOMPARE(responses.last().first, quint16(CB_RESPONSE_FAIL));
        QCOMPARE(channel.record.transfers.mid(2), (QStringList{"0 0 gone.txt 1 ", "2 0 gone.txt 1 file read failed"}));
        // The list has two entries. An index outside it is answered with a failure but is not a
        // transfer, so the count below stays at 4.
        channel.serverAsks(5, FILECONTENTS_SIZE); // no such entry
        QCOMPARE(responses.last().first, quint16(CB_RESPONSE_FAIL));
        QCOMPARE(channel.record.transfers.size(), 4);
    }

    // A large remote file comes in ranges of at most 1 MiB, each from where the last ended.
    void largeRemoteFileComesInChunks()
    {
        Channel channel(obre::test::makeTestFolder(QStringLiteral("rdp-downloads")), 0);
        channel.serverOffers({{0xC0FF, "FileGroupDescriptorW"}});
        // Three full ranges and a rest: 3145733 bytes come as 1048576 three times and then 5,
        // which makes the four requests counted below.
        const quint64 size = 3 * 1048576 + 5;
        const std::vector<FILEDESCRIPTORW> list{descriptor(QStringLiteral("big.bin"), size)};
        BYTE *data = nullptr;
        UINT32 length = 0;
        cliprdr_serialize_file_list_ex(0x24, list.data(), UINT32(list.size()), &data, &length);
        channel.serverAnswers(QByteArray(reinterpret_cast<const char *>(data), int(length)));
        free(data);
        auto &requests = channel.record.contentRequests;
        // Keeps its own count of the bytes sent and holds each new request against it: the
        // positions must be 0, 1048576, 2097152 and 3145728.
        for (quint64 received = 0; received < size;) {
            QVERIFY(!requests.isEmpty());
            // A copy, because the answer below makes the bridge append to the list, which may move
            // its elements.
            const CLIPRDR_FILE_CONTENTS_REQUEST last = requests.last();
            QCOMPARE(last.dwFlags, UINT32(FILECONTENTS_RANGE));
            QCOMPARE(last.streamId, 1u);
            QCOMPARE(last.listIndex, 0u);
            QCOMPARE((quint64(last.nPositionHigh) << 32) | last.nPositionLow, received);
            QCOMPARE(quint64(last.cbRequested), std::min<quint64>(size - received, 1048576));
            channel.serverSends(QByteArray(int(last.cbRequested), 'b'));
            received += last.cbRequested;
        }
        QCOMPARE(requests.size(), 4);
        QCOMPARE(channel.record.files, QStringList{channel.folder() + "/big.bin"});
        QCOMPARE(QFileInfo(channel.folder() + "/big.bin").size(), qint64(size));
    }

    void textBothWays()
    {
        Channel channel(obre::test::makeTestFolder(QStringLiteral("rdp-downloads")), 0);
        // Format 13 must be chosen although 1 is offered first.
        channel.serverOffers({{1, nullptr}, {13, nullptr}});
        QCOMPARE(channel.record.formatRequests, QList<quint32>{13});
        // Two zero units follow the text, and neither may appear in the result.
        channel.serverAnswers(utf16(QStringLiteral("héllo ✓"), 2));
        // Nothing but zeros is no text, so the callback is not called and a single entry remains.
        channel.serverAnswers(utf16(QString(), 3));
        QCOMPARE(channel.record.texts, QStringList{QStringLiteral("héllo ✓")});

        // Characters of two, three and four UTF-8 bytes, the last a surrogate pair in UTF-16.
        rdp_bridge_set_local_clipboard_text(channel.session, "Grüße € ✓ 🚀");
        CLIPRDR_FORMAT_DATA_REQUEST request{};
        request.requestedFormatId = 13;
        channel.context.ServerFormatDataRequest(&channel.context, &request);
        QCOMPARE(channel.record.lastFlags, quint16(CB_RESPONSE_OK));
        // The text is served with exactly one zero unit after it.
        QCOMPARE(channel.record.lastData, utf16(QStringLiteral("Grüße € ✓ 🚀"), 1));
        request.requestedFormatId = 1;
        channel.context.ServerFormatDataRequest(&channel.context, &request);
        // A format that is not served still gets an answer: the flags recorded above were OK and
        // have now changed.
        QCOMPARE(channel.record.lastFlags, quint16(CB_RESPONSE_FAIL));
    }
};

OBRE_TEST(RDPBridgeClipboardTest)

#include "RDPBridgeClipboardTest.moc"
