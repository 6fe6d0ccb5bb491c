#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace obre {

// Writing whole files so that a reader sees the old content or the new, never a mix.
namespace AtomicFile {

// Writes bytes to `tempPath` (created with mode 0600, replacing any leftover there),
// flushes and fsyncs it, renames it over `path` and syncs the folder. On failure the
// file at `path` is untouched, the temporary file is removed, and the error text says why.
std::expected<void, QString> replace(const QString &path, const QString &tempPath, const QByteArray &bytes);
// The same with a hidden temporary file beside `path` (".<name>.tmp").
std::expected<void, QString> replace(const QString &path, const QByteArray &bytes);

// Creates `path` with mode 0600 and the bytes, failing when anything exists there.
std::expected<void, QString> createExclusive(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
} // namespace obre
