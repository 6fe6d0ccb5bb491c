/*
 * Connects the local clipboard to the remote one, for text and files in both directions. Outgoing
 * data starts with the setters at the end, which store it and signal the wake event;
 * sendFormatList announces it and the server then asks for it through the request handlers.
 * Incoming data starts with the server's format list, and file downloads run as a chain in which a
 * response triggers the next request. Callbacks and the local offer are shared under clipLock,
 * which is released before a callback runs. The clipboard must be wired and the monitor-ready
 * message received before anything is announced.
 */
#include "rdp/bridge/RDPBridgeSession.h"

#include <freerdp/channels/cliprdr.h>
#include <freerdp/utils/cliprdr_utils.h>
#include <winpr/string.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using namespace rdpbridge;

namespace {

constexpr uint32_t cfText = 1, cfOemText = 7, cfUnicodeText = 13;
// Upper bound for one piece of a file in both directions, which also limits the buffer a server's
// request can make us allocate.
constexpr uint32_t chunkSize = 1048576;
const char *const fileGroupName = "FileGroupDescriptorW";

rdp_bridge_session *sessionOf(CliprdrClientContext *context)
{
    return static_cast<rdp_bridge_session *>(context->custom);
}

// Copies the callback and its user pointer under clipLock and calls after releasing it, so the
// callback may call back into the bridge. Callers must not hold the lock.
void reportTransfer(rdp_bridge_session *s, int32_t phase, int32_t direction, const std::string &name,
                    uint64_t size, bool sizeKnown, const char *error)
{
    rdp_bridge_transfer_fn callback;
    void *user;
    {
        std::lock_guard lock(s->clipLock);
        callback = s->transferCallback;
        user = s->transferUser;
    }
    if (callback)
        callback(user, phase, direction, name.c_str(), size, sizeKnown ? 1 : 0, error);
}

// Decodes by hand and puts U+FFFD in place of malformed bytes instead of failing. The bytes E2 82
// AC give 0x2, then 0x82, then 0x20AC, the euro sign.
std::u16string toUtf16(const std::string &text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07;
            extra = 3;
        } else {
            cp = 0xFFFD;
        }
        ++i;
        for (int k = 0; k < extra; ++k, ++i) {
            // On a missing continuation byte i stays where it is, so the offending byte is read
            // again as the start of the next character.
            if (i >= text.size() || (static_cast<unsigned char>(text[i]) >> 6) != 2) {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper part 0x3D
            // gives D83D and lower part 0x200 gives DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string toUtf8(const char16_t *text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        uint32_t cp = text[i];
        // Joins a high surrogate with the low one after it, so D83D DE00 becomes 0x1F600 again.
        // The length test keeps a high surrogate at the very end from reading past the text;
        // unpaired ones become U+FFFD below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The order matters: capabilities go out first, then clipReady opens the gate in sendFormatList,
// then the list is sent. Anything set locally before this point is announced here.
UINT onMonitorReady(CliprdrClientContext *context, const CLIPRDR_MONITOR_READY *)
{
    rdp_bridge_session *s = sessionOf(context);
    CLIPRDR_GENERAL_CAPABILITY_SET general{};
    general.capabilitySetType = CB_CAPSTYPE_GENERAL;
    general.capabilitySetLength = CB_CAPSTYPE_GENERAL_LEN;
    general.version = CB_CAPS_VERSION_2;
    general.generalFlags =
        CB_USE_LONG_FORMAT_NAMES | CB_STREAM_FILECLIP_ENABLED | CB_FILECLIP_NO_FILE_PATHS | CB_HUGE_FILE_SUPPORT_ENABLED;
    CLIPRDR_CAPABILITIES caps{};
    caps.cCapabilitiesSets = 1;
    caps.capabilitySets = reinterpret_cast<CLIPRDR_CAPABILITY_SET *>(&general);
    if (context->ClientCapabilities)
        context->ClientCapabilities(context, &caps);
    {
        // Held only for the flag, because sendFormatList takes clipLock itself.
        std::lock_guard lock(s->clipLock);
        s->clipReady = true;
    }
    sendFormatList(s);
    return CHANNEL_RC_OK;
}

void requestFormat(CliprdrClientContext *context, uint32_t format)
{
    CLIPRDR_FORMAT_DATA_REQUEST request{};
    request.requestedFormatId = format;
    if (context->ClientFormatDataRequest)
        context->ClientFormatDataRequest(context, &request);
}

// Acknowledges the list, then asks for at most one format. Files win over text wherever they stand
// in the list, since the loop returns at the first file group.
UINT onServerFormatList(CliprdrClientContext *context, const CLIPRDR_FORMAT_LIST *list)
{
    rdp_bridge_session *s = sessionOf(context);
    CLIPRDR_FORMAT_LIST_RESPONSE response{};
    response.msgFlags = CB_RESPONSE_OK;
    if (context->ClientFormatListResponse)
        context->ClientFormatListResponse(context, &response);
    bool text = false;
    for (UINT32 i = 0; i < list->numFormats; ++i) {
        const CLIPRDR_FORMAT &format = list->formats[i];
        // Format ids of named formats are chosen by the sender, so files are recognised by name;
        // the prefix test also accepts a name cut after 16 characters. Id 0 is refused because
        // requestedFormat uses it for nothing pending.
        if (format.formatName && format.formatId != 0
            && (std::strcmp(format.formatName, fileGroupName) == 0
                || std::strncmp(format.formatName, "FileGroupDescrip", 16) == 0)) {
            // The data response carries no format id, so onFormatDataResponse compares these two
            // fields to tell a file list from text.
            s->requestedFormat = format.formatId;
            s->serverFileGroupFormat = format.formatId;
            requestFormat(context, format.formatId);
            return CHANNEL_RC_OK;
        }
        text = text || format.formatId == cfUnicodeText || format.formatId == cfText || format.formatId == cfOemText;
    }
    if (text) {
        // Whichever text format was offered, UTF-16 is requested, as that is what
        // onFormatDataResponse decodes.
        s->requestedFormat = cfUnicodeText;
        requestFormat(context, cfUnicodeText);
    }
    return CHANNEL_RC_OK;
}

UINT onFormatDataRequest(CliprdrClientContext *context, const CLIPRDR_FORMAT_DATA_REQUEST *request)
{
    rdp_bridge_session *s = sessionOf(context);
    if (!context->ClientFormatDataResponse)
        return CHANNEL_RC_OK;
    CLIPRDR_FORMAT_DATA_RESPONSE response{};
    // Failure is the default, so an unknown format, empty text or an empty file list still gets an
    // answer.
    response.msgFlags = CB_RESPONSE_FAIL;
    std::u16string text;
    BYTE *serialized = nullptr;
    if (request->requestedFormatId == cfUnicodeText) {
        std::string local;
        {
            std::lock_guard lock(s->clipLock);
            local = s->localText;
        }
        if (!local.empty()) {
            text = toUtf16(local);
            // The terminator is part of the data: "hi" is sent as three units, 6 bytes. The string
            // is declared outside this branch because the response points into it until it is
            // sent.
            text.push_back(u'\0');
            response.msgFlags = CB_RESPONSE_OK;
            response.dataLen = UINT32(text.size() * 2);
            response.requestedFormatData = reinterpret_cast<const BYTE *>(text.data());
        }
    } else if (request->requestedFormatId == s->fileGroupFormat) {
        std::vector<FILEDESCRIPTORW> list;
        {
            std::lock_guard lock(s->clipLock);
            for (const auto &file : s->localFiles) {
                FILEDESCRIPTORW d{};
                d.dwFlags = 0x4044;
                d.dwFileAttributes = 0x80;
                // The 64-bit size travels in two halves: 5 GiB, 0x140000000, is sent as high 1 and
                // low 0x40000000.
                d.nFileSizeHigh = DWORD(file.size >> 32);
                d.nFileSizeLow = DWORD(file.size & 0xFFFFFFFF);
                const std::u16string name = toUtf16(file.name);
                // At most 259 of the 260 units are filled, so the zeroed structure keeps a
                // terminator after a long name.
                const size_t n = std::min<size_t>(name.size(), 259);
                std::memcpy(d.cFileName, name.data(), n * 2);
                list.push_back(d);
            }
        }
        UINT32 length = 0;
        if (!list.empty()
            && cliprdr_serialize_file_list_ex(0x24, list.data(), UINT32(list.size()), &serialized, &length)
                   == CHANNEL_RC_OK) {
            response.msgFlags = CB_RESPONSE_OK;
            response.dataLen = length;
            response.requestedFormatData = serialized;
        }
    }
    const UINT rc = context->ClientFormatDataResponse(context, &response);
    // The serialized list must outlive the call above; for text and failures the pointer is null
    // and this does nothing.
    free(serialized);
    return rc;
}

std::string uniquePath(const std::string &folder, const std::string &name)
{
    std::string path = folder + "/" + name;
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 2; access(path.c_str(), F_OK) == 0; ++n)
        path = folder + "/" + stem + " (" + std::to_string(n) + ")" + ext;
    return path;
}

void nextDownload(rdp_bridge_session *s);

// Ends a whole list: the files that arrived are handed over in one call, and no call is made when
// none did. The pointers refer to completedPaths, so it is cleared only afterwards.
void finishDownload(rdp_bridge_session *s)
{
    rdp_bridge_files_fn callback;
    void *user;
    {
        std::lock_guard lock(s->clipLock);
        callback = s->filesCallback;
        user = s->filesUser;
    }
    if (callback && !s->completedPaths.empty()) {
        std::vector<const char *> paths;
        for (const auto &p : s->completedPaths)
            paths.push_back(p.c_str());
        callback(user, paths.data(), uint32_t(paths.size()));
    }
    s->completedPaths.clear();
    s->descriptors.clear();
    s->descriptorIndex = 0;
}

// Ends the current file, either deleting the partial copy or adding its path to the finished ones.
// With no file open and keep false it only resets state, so beginDownload and freeClipboard can
// call it at any time.
void closeCurrent(rdp_bridge_session *s, bool keep)
{
    if (s->downloadFile) {
        std::fclose(s->downloadFile);
        s->downloadFile = nullptr;
    }
    if (!keep && !s->currentPath.empty())
        unlink(s->currentPath.c_str());
    if (keep)
        s->completedPaths.push_back(s->currentPath);
    s->currentPath.clear();
    s->awaitingSize = false;
}

// One failed file does not end the list: it is removed and reported, and the download goes on with
// the next descriptor. nextDownload may already change the current fields, so callers must return
// right after this.
void failCurrent(rdp_bridge_session *s, const char *error, bool sizeKnown)
{
    const std::string name = s->currentName;
    const uint64_t size = s->expectedSize;
    closeCurrent(s, false);
    reportTransfer(s, 2, 1, name, size, sizeKnown, error);
    ++s->descriptorIndex;
    nextDownload(s);
}

void completeCurrent(rdp_bridge_session *s)
{
    const std::string name = s->currentName;
    const uint64_t size = s->expectedSize;
    closeCurrent(s, true);
    reportTransfer(s, 1, 1, name, size, true, nullptr);
    ++s->descriptorIndex;
    nextDownload(s);
}

// Sends one request for the current file; the answer arrives in onFileContentsResponse. A range
// starts at receivedSize, so a file of 2621440 bytes is fetched as 1048576, 1048576 and 524288
// when the server sends full pieces.
void requestContents(rdp_bridge_session *s, bool sizeOnly)
{
    CliprdrClientContext *context = s->cliprdr;
    // Without a usable channel no answer can come, so the current file is dropped and those
    // already complete are still handed over.
    if (!context || !context->ClientFileContentsRequest) {
        closeCurrent(s, false);
        finishDownload(s);
        return;
    }
    CLIPRDR_FILE_CONTENTS_REQUEST request{};
    request.streamId = s->descriptorIndex + 1;
    request.listIndex = s->descriptorIndex;
    if (sizeOnly) {
        request.dwFlags = FILECONTENTS_SIZE;
        request.cbRequested = 8;
    } else {
        request.dwFlags = FILECONTENTS_RANGE;
        request.nPositionLow = UINT32(s->receivedSize & 0xFFFFFFFF);
        request.nPositionHigh = UINT32(s->receivedSize >> 32);
        request.cbRequested = UINT32(std::min<uint64_t>(s->expectedSize - s->receivedSize, chunkSize));
    }
    if (context->ClientFileContentsRequest(context, &request) != CHANNEL_RC_OK)
        failCurrent(s, "file contents request failed", s->expectedSize > 0);
}

// A file of exactly the limit is accepted, and a limit of 0 accepts any size.
bool overLimit(const rdp_bridge_session *s, uint64_t size)
{
    return s->downloadLimit > 0 && size > s->downloadLimit;
}

// Moves through the descriptors until one file is under way and then returns; the responses carry
// it on. Entries that are skipped advance the index inside the loop, and reaching the end hands
// over the results.
void startNextDownload(rdp_bridge_session *s)
{
    while (s->descriptorIndex < s->descriptors.size()) {
        const FILEDESCRIPTORW &d = s->descriptors[s->descriptorIndex];
        if (d.dwFileAttributes & 0x10) {
            ++s->descriptorIndex;
            continue;
        }
        size_t length = 0;
        // The name field may be full without a terminator, so the scan stops at 260 units.
        while (length < 260 && d.cFileName[length])
            ++length;
        std::string name = toUtf8(reinterpret_cast<const char16_t *>(d.cFileName), length);
        // Only the part after the last separator of either kind is kept, and "." and ".." are
        // skipped below, so a name sent by the server cannot lead out of the download folder.
        if (const size_t slash = name.rfind('\\'); slash != std::string::npos)
            name = name.substr(slash + 1);
        if (const size_t slash = name.rfind('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            ++s->descriptorIndex;
            continue;
        }
        const bool sized = d.dwFlags & 0x40;
        const uint64_t size = sized ? (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow : 0;
        s->currentName = name;
        s->expectedSize = size;
        s->receivedSize = 0;
        // A declared size is checked before a file is created. For an undeclared one the same
        // check waits for the size response.
        if (sized && overLimit(s, size)) {
            reportTransfer(s, 2, 1, name, size, true, "file too large");
            ++s->descriptorIndex;
            continue;
        }
        s->currentPath = uniquePath(s->downloadFolder, name);
        // O_EXCL makes the open fail if the name was taken after uniquePath looked, instead of
        // overwriting it, and mode 0600 keeps the file to its owner.
        const int fd = open(s->currentPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        s->downloadFile = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (!s->downloadFile) {
            if (fd >= 0)
                close(fd);
            s->currentPath.clear();
            ++s->descriptorIndex;
            continue;
        }
        if (!sized) {
            // Set before the request, because the next response must be read as an 8-byte size and
            // not as file data.
            s->awaitingSize = true;
            reportTransfer(s, 0, 1, name, 0, false, nullptr);
            requestContents(s, true);
            return;
        }
        reportTransfer(s, 0, 1, name, size, true, nullptr);
        if (size > 0) {
            requestContents(s, false);
            return;
        }
        // An empty file needs no request. This call reaches nextDownload, which only notes that
        // the loop should run again.
        completeCurrent(s);
        return;
    }
    finishDownload(s);
}

// The server's list sets how many files end at once, one after another: a loop, not a call
// each, so that a long list cannot run the thread out of stack.
void nextDownload(rdp_bridge_session *s)
{
    // Reached when a file ends inside startNextDownload, for example an empty one or one whose
    // request failed at once. The outer call sees startAgain and continues from the index already
    // advanced.
    if (s->startingDownload) {
        s->startAgain = true;
        return;
    }
    s->startingDownload = true;
    do {
        s->startAgain = false;
        startNextDownload(s);
    } while (s->startAgain);
    s->startingDownload = false;
}

// Replaces whatever download was running: its partial file is removed and its remaining
// descriptors are dropped.
void beginDownload(rdp_bridge_session *s, FILEDESCRIPTORW *list, UINT32 count)
{
    closeCurrent(s, false);
    // A copy is needed because the caller frees the parsed list as soon as this returns.
    s->descriptors.assign(list, list + count);
    s->descriptorIndex = 0;
    if (s->descriptors.empty())
        return;
    if (s->downloadFolder.empty()) {
        std::string folder = (s->downloadParent.empty() ? std::string("/tmp") : s->downloadParent) + "/obre-rdp-dlXXXXXX";
        // mkdtemp fills in the six X characters in place. The folder is made once and reused for
        // later lists of the session.
        if (!mkdtemp(folder.data())) {
            s->descriptors.clear();
            return;
        }
        // Guards against rdp_bridge_download_folder reading the path meanwhile. The lock ends with
        // this block, before nextDownload leads to reportTransfer, which takes it too.
        std::lock_guard lock(s->clipLock);
        s->downloadFolder = folder;
    }
    nextDownload(s);
}

UINT onFormatDataResponse(CliprdrClientContext *context, const CLIPRDR_FORMAT_DATA_RESPONSE *response)
{
    rdp_bridge_session *s = sessionOf(context);
    const bool ok = response->msgFlags == CB_RESPONSE_OK && response->requestedFormatData;
    if (s->requestedFormat != 0 && s->requestedFormat == s->serverFileGroupFormat) {
        // Cleared before the data is used, so a later response is not taken for this file list
        // again.
        s->requestedFormat = 0;
        FILEDESCRIPTORW *list = nullptr;
        UINT32 count = 0;
        if (ok && cliprdr_parse_file_list(response->requestedFormatData, response->dataLen, &list, &count)
                      == CHANNEL_RC_OK) {
            beginDownload(s, list, count);
        }
        free(list);
        return CHANNEL_RC_OK;
    }
    s->requestedFormat = 0;
    if (!ok || response->dataLen < 2)
        return CHANNEL_RC_OK;
    // An odd trailing byte is dropped: 7 bytes give 3 units. The bytes are copied, not cast, since
    // the buffer need not be aligned for 16-bit access.
    size_t units = response->dataLen / 2;
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), response->requestedFormatData, units * 2);
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    if (text.empty())
        return CHANNEL_RC_OK;
    const std::string utf8 = toUtf8(text.data(), text.size());
    rdp_bridge_text_fn callback;
    void *user;
    {
        std::lock_guard lock(s->clipLock);
        callback = s->textCallback;
        user = s->textUser;
    }
    if (callback)
        callback(user, utf8.c_str());
    return CHANNEL_RC_OK;
}

// Serves one size or range request for an offered file. The file's details are copied under
// clipLock, the disk is read without it, and the progress is booked under it again after the
// answer was sent.
UINT onFileContentsRequest(CliprdrClientContext *context, const CLIPRDR_FILE_CONTENTS_REQUEST *request)
{
    rdp_bridge_session *s = sessionOf(context);
    if (!context->ClientFileContentsResponse)
        return CHANNEL_RC_OK;
    CLIPRDR_FILE_CONTENTS_RESPONSE response{};
    response.streamId = request->streamId;
    response.msgFlags = CB_RESPONSE_FAIL;
    std::string path, name;
    uint64_t size = 0;
    bool valid = false, first = false;
    {
        std::lock_guard lock(s->clipLock);
        if (request->listIndex < s->localFiles.size()) {
            auto &file = s->localFiles[request->listIndex];
            valid = true;
            path = file.path;
            name = file.name;
            size = file.size;
            // The start is reported with the first request for the file, be it for the size or for
            // data.
            first = !file.started;
            file.started = true;
        }
    }
    if (first)
        reportTransfer(s, 0, 0, name, size, true, nullptr);
    std::vector<uint8_t> data;
    const bool sizeRequest = request->dwFlags & FILECONTENTS_SIZE;
    if (valid) {
        if (sizeRequest) {
            data.resize(8);
            // Lowest byte first: a size of 4096 is sent as 00 10 followed by six zero bytes.
            for (int i = 0; i < 8; ++i)
                data[size_t(i)] = uint8_t(size >> (8 * i));
            response.msgFlags = CB_RESPONSE_OK;
        } else if (FILE *file = std::fopen(path.c_str(), "rb")) {
            const uint64_t position = (uint64_t(request->nPositionHigh) << 32) | request->nPositionLow;
            bool ok = true;
            if (request->cbRequested > 0) {
                ok = fseeko(file, off_t(position), SEEK_SET) == 0;
                if (ok) {
                    data.resize(std::min<uint32_t>(request->cbRequested, chunkSize));
                    // Shrinks the buffer to what was really read, so a range at the end of the
                    // file gives a short answer and one beyond it an empty one.
                    data.resize(std::fread(data.data(), 1, data.size(), file));
                }
            }
            std::fclose(file);
            if (ok)
                response.msgFlags = CB_RESPONSE_OK;
        }
    }
    response.cbRequested = UINT32(data.size());
    response.requestedData = data.data();
    // The length also covers the 4-byte stream id that precedes the data.
    response.dataLen = UINT32(data.size()) + 4;
    const UINT rc = context->ClientFileContentsResponse(context, &response);
    if (!valid)
        return rc;
    bool failed = false, complete = false;
    {
        std::lock_guard lock(s->clipLock);
        // The list may have been replaced while the lock was free, so index and name are checked
        // again. The done flag keeps the end of a file from being reported twice.
        if (request->listIndex < s->localFiles.size() && s->localFiles[request->listIndex].name == name
            && !s->localFiles[request->listIndex].done) {
            auto &file = s->localFiles[request->listIndex];
            if (response.msgFlags != CB_RESPONSE_OK) {
                file.done = failed = true;
            } else if (!sizeRequest) {
                file.bytesServed += data.size();
                complete = file.bytesServed >= file.size;
            } else {
                // A size request completes only an empty file, for which no range needs to follow.
                complete = file.size == 0;
            }
            file.done = file.done || complete;
        }
    }
    if (failed)
        reportTransfer(s, 2, 0, name, size, true, "file read failed");
    else if (complete)
        reportTransfer(s, 1, 0, name, size, true, nullptr);
    return rc;
}

// Drives the download: a size answer leads to the first range, and a range answer to the next one
// or to the end of the file. With no file open, a late answer is ignored.
UINT onFileContentsResponse(CliprdrClientContext *context, const CLIPRDR_FILE_CONTENTS_RESPONSE *response)
{
    rdp_bridge_session *s = sessionOf(context);
    if (!s->downloadFile)
        return CHANNEL_RC_OK;
    const bool ok = response->msgFlags == CB_RESPONSE_OK;
    if (s->awaitingSize) {
        s->awaitingSize = false;
        if (!ok || response->cbRequested < 8 || !response->requestedData) {
            failCurrent(s, "file size request failed", false);
            return CHANNEL_RC_OK;
        }
        uint64_t size = 0;
        // Reads the bytes from the last to the first, since the lowest comes first: 00 10 and six
        // zeros give 4096.
        for (int i = 7; i >= 0; --i)
            size = (size << 8) | response->requestedData[i];
        s->expectedSize = size;
        if (overLimit(s, size)) {
            failCurrent(s, "file too large", true);
        } else if (size > 0) {
            requestContents(s, false);
        } else {
            completeCurrent(s);
        }
        return CHANNEL_RC_OK;
    }
    const uint64_t remaining = s->expectedSize - s->receivedSize;
    // An empty piece would repeat the same request forever, and one larger than what remains would
    // push the file past the size that was checked against the limit; both end the transfer.
    if (!ok || response->cbRequested == 0 || response->cbRequested > remaining || !response->requestedData) {
        failCurrent(s, "server ended transfer before completion", true);
        return CHANNEL_RC_OK;
    }
    if (std::fwrite(response->requestedData, 1, response->cbRequested, s->downloadFile) != response->cbRequested) {
        failCurrent(s, "file write failed", true);
        return CHANNEL_RC_OK;
    }
    s->receivedSize += response->cbRequested;
    if (s->receivedSize >= s->expectedSize)
        completeCurrent(s);
    else
        requestContents(s, false);
    return CHANNEL_RC_OK;
}

// Called by nftw for an entry; a nonzero result from remove stops the walk.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

} // namespace

namespace rdpbridge {

void onChannelConnected(void *context, const ChannelConnectedEventArgs *e)
{
    rdp_bridge_session *s = sessionOf(static_cast<rdpContext *>(context));
    if (!s || !e->name || !e->pInterface)
        return;
    if (std::strcmp(e->name, DISP_DVC_CHANNEL_NAME) == 0)
        s->disp.store(static_cast<DispClientContext *>(e->pInterface));
    else if (std::strcmp(e->name, CLIPRDR_SVC_CHANNEL_NAME) == 0)
        wireClipboard(s, static_cast<CliprdrClientContext *>(e->pInterface));
}

// Runs when the clipboard channel connects. The handlers and the session pointer are set before
// the context is stored, and clipReady is reset so that sendFormatList stays silent until this
// channel reports ready.
void wireClipboard(rdp_bridge_session *s, CliprdrClientContext *cliprdr)
{
    cliprdr->custom = s;
    cliprdr->MonitorReady = onMonitorReady;
    cliprdr->ServerFormatList = onServerFormatList;
    cliprdr->ServerFormatDataRequest = onFormatDataRequest;
    cliprdr->ServerFormatDataResponse = onFormatDataResponse;
    cliprdr->ServerFileContentsRequest = onFileContentsRequest;
    cliprdr->ServerFileContentsResponse = onFileContentsResponse;
    std::lock_guard lock(s->clipLock);
    s->cliprdr = cliprdr;
    s->clipReady = false;
}

// Announces what can be fetched, not the content itself. When nothing is set the list is sent with
// no formats, which withdraws an earlier offer.
void sendFormatList(rdp_bridge_session *s)
{
    CliprdrClientContext *context;
    bool text;
    size_t files;
    {
        std::lock_guard lock(s->clipLock);
        context = s->clipReady ? s->cliprdr : nullptr;
        text = !s->localText.empty();
        files = s->localFiles.size();
    }
    if (!context || !context->ClientFormatList)
        return;
    CLIPRDR_FORMAT formats[3]{};
    UINT32 count = 0;
    if (text) {
        formats[count++] = {cfUnicodeText, nullptr};
        formats[count++] = {cfText, nullptr};
    }
    if (files > 0)
        formats[count++] = {s->fileGroupFormat, const_cast<char *>(fileGroupName)};
    CLIPRDR_FORMAT_LIST list{};
    list.msgType = CB_FORMAT_LIST;
    list.numFormats = count;
    list.formats = formats;
    context->ClientFormatList(context, &list);
}

// Uses the download state without clipLock, so no clipboard handler may be running. The open file
// is closed before the folder goes. FTW_DEPTH visits contents before their folder, as removal
// requires, and FTW_PHYS does not follow links.
void freeClipboard(rdp_bridge_session *s)
{
    closeCurrent(s, false);
    // Remote files live only as long as their session.
    if (!s->downloadFolder.empty())
        nftw(s->downloadFolder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace rdpbridge

extern "C" {

void rdp_bridge_set_clipboard_text_callback(rdp_bridge_session *s, rdp_bridge_text_fn callback, void *user)
{
    if (!s)
        return;
    // Function and user pointer change together, so a reader cannot pair one with the other's old
    // value. A call already under way may still use the previous pair after this returns.
    std::lock_guard lock(s->clipLock);
    s->textCallback = callback;
    s->textUser = user;
}

void rdp_bridge_set_file_list_callback(rdp_bridge_session *s, rdp_bridge_files_fn callback, void *user)
{
    if (!s)
        return;
    std::lock_guard lock(s->clipLock);
    s->filesCallback = callback;
    s->filesUser = user;
}

void rdp_bridge_set_transfer_callback(rdp_bridge_session *s, rdp_bridge_transfer_fn callback, void *user)
{
    if (!s)
        return;
    std::lock_guard lock(s->clipLock);
    s->transferCallback = callback;
    s->transferUser = user;
}

void rdp_bridge_set_local_clipboard_text(rdp_bridge_session *s, const char *text)
{
    if (!s)
        return;
    {
        std::lock_guard lock(s->clipLock);
        // A null text counts as empty, and sendFormatList then offers no text.
        s->localText = text ? text : "";
    }
    // The flag is set before the event is signalled, so a thread that wakes finds it.
    s->textChanged.store(true);
    SetEvent(s->wake);
}

// Offers regular files and silently leaves out null, missing or other entries, such as folders.
// The size is taken now and later used for the descriptors, the size answers and the completion
// check.
void rdp_bridge_set_local_file_list(rdp_bridge_session *s, const char *const *paths, uint32_t count)
{
    if (!s)
        return;
    std::vector<rdp_bridge_offered_file> files;
    for (uint32_t i = 0; paths && i < count; ++i) {
        struct stat info {};
        // The disk is queried before clipLock is taken, so slow storage does not hold up the
        // clipboard handlers.
        if (!paths[i] || stat(paths[i], &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        rdp_bridge_offered_file file;
        file.path = paths[i];
        const size_t slash = file.path.rfind('/');
        file.name = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
        file.size = uint64_t(info.st_size);
        files.push_back(std::move(file));
    }
    {
        std::lock_guard lock(s->clipLock);
        s->localFiles = std::move(files);
    }
    s->filesChanged.store(true);
    SetEvent(s->wake);
}

int rdp_bridge_download_folder(rdp_bridge_session *s, char *buffer, size_t size)
{
    if (!s || !buffer || size == 0)
        return 0;
    std::lock_guard lock(s->clipLock);
    // A buffer that is too small is left untouched and gives 0, never a cut path. The terminator
    // counts: a path of 22 characters needs 23 bytes.
    if (s->downloadFolder.empty() || s->downloadFolder.size() + 1 > size)
        return 0;
    std::memcpy(buffer, s->downloadFolder.c_str(), s->downloadFolder.size() + 1);
    return 1;
}

} // extern "C"
