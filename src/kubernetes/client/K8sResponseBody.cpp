/*
 * Gathers a body piece by piece and turns it into one block, inflating gzip with zlib on the way.
 * append keeps size equal to the bytes it has added, and join relies on that to size its output.
 * Pieces are let go as they are used, so the full set and the finished block need not sit in
 * memory together.
 */
#include "kubernetes/client/K8sResponseBody.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace obre {

namespace {

// The size the gzip trailer gives (the uncompressed length modulo 2^32), trusted only as far as
// a sane compression ratio goes: it only sizes the first allocation.
qsizetype expectedSize(const QList<QByteArray> &pieces, qsizetype compressed)
{
    if (pieces.isEmpty() || pieces.last().size() < 4)
        return compressed * 4;
    const auto *tail = reinterpret_cast<const unsigned char *>(pieces.last().constData() + pieces.last().size() - 4);
    const qsizetype told = qsizetype(tail[0]) | qsizetype(tail[1]) << 8 | qsizetype(tail[2]) << 16
        | qsizetype(tail[3]) << 24;
    // With 10,000 compressed bytes, a trailer claiming 4,000,000,000 is cut to 1,688,576 and one
    // claiming 12 is raised to 10,000.
    return std::clamp<qsizetype>(told, compressed, compressed * 64 + 1024 * 1024);
}

K8sResponseBody::Joined inflateGzip(QList<QByteArray> &pieces, qsizetype compressed)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {{}, QStringLiteral("cannot start inflating the gzip body")};
    QByteArray out;
    out.resize(expectedSize(pieces, compressed));
    qsizetype written = 0;
    int status = Z_OK;
    for (qsizetype i = 0; i < pieces.size() && status != Z_STREAM_END; ++i) {
        const QByteArray piece = std::exchange(pieces[i], QByteArray());
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        stream.avail_in = uInt(piece.size());
        while (stream.avail_in > 0 && status != Z_STREAM_END) {
            // A full buffer grows by half its size and 64 KiB: 100,000 bytes become 215,536.
            if (written == out.size())
                out.resize(out.size() + out.size() / 2 + 64 * 1024);
            stream.next_out = reinterpret_cast<Bytef *>(out.data() + written);
            // avail_out is a uInt, so room beyond 1 GiB is offered in further rounds.
            stream.avail_out = uInt(std::min<qsizetype>(out.size() - written, 1 << 30));
            const uInt before = stream.avail_out;
            status = inflate(&stream, Z_NO_FLUSH);
            written += before - stream.avail_out;
            // Z_BUF_ERROR only means that this call could make no progress, so it does not end the
            // loop.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                inflateEnd(&stream);
                return {{}, QStringLiteral("the gzip body is damaged")};
            }
        }
    }
    inflateEnd(&stream);
    pieces.clear();
    // Running out of pieces before the end mark, or having none at all, counts as a truncated
    // body.
    if (status != Z_STREAM_END)
        return {{}, QStringLiteral("the gzip body ended early")};
    out.truncate(written);
    return {std::move(out), std::nullopt};
}

} // namespace

void K8sResponseBody::append(QByteArray piece)
{
    if (piece.isEmpty())
        return;
    size += piece.size();
    pieces.append(std::move(piece));
}

K8sResponseBody::Joined K8sResponseBody::join()
{
    if (gzip)
        return inflateGzip(pieces, size);
    if (pieces.size() == 1) {
        // A lone piece is moved out, with no copy of its bytes.
        QByteArray only = std::move(pieces.first());
        pieces.clear();
        return {std::move(only), std::nullopt};
    }
    QByteArray out;
    out.reserve(size);
    for (QByteArray &piece : pieces)
        out.append(std::exchange(piece, QByteArray()));
    pieces.clear();
    return {std::move(out), std::nullopt};
}

} // namespace obre
