#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace obre::localfiles {

// One entry of a folder listing. The same file gets a new id in every listing, and items are
// equal only by id.
struct LocalFileItem {
    QUuid id = QUuid::createUuid();
    QUrl url; // as listed: symbolic links are not resolved
    bool isDirectory = false;
    bool isSymlink = false;
    std::optional<qint64> size; // none for folders and when unknown
    QString permissions = QStringLiteral("\u2014");
    std::optional<QDateTime> modified;

    QString name() const { return url.fileName(); }
    QString path() const { return url.toLocalFile(); }
    bool operator==(const LocalFileItem &other) const { return id == other.id; }
};

// What is known of a folder's size.
struct FolderSizeState {
    enum class Case { calculated, calculating, failed, notApplicable };
    Case state = Case::notApplicable;
    qint64 bytes = 0; // calculated only

    static FolderSizeState calculated(qint64 bytes) { return {Case::calculated, bytes}; }
    static FolderSizeState calculating() { return {Case::calculating, 0}; }
    static FolderSizeState failed() { return {Case::failed, 0}; }
    bool is(Case c) const { return state == c; }
    bool operator==(const FolderSizeState &) const = default;
};

struct Rgb {
    double red = 0, green = 0, blue = 0;
    bool operator==(const Rgb &) const = default;
};

// The Kind column's text, the item's symbol name and its tint; from the flags and the
// lower-cased extension only, never from the disk.
QString kindLabel(const LocalFileItem &item);
QString iconSymbolName(const LocalFileItem &item);
Rgb iconTintColor(const LocalFileItem &item);

// "rwxr-x---": the nine permission bits; set-id and sticky bits are not shown.
QString permissionText(uint mode);
// Decimal units, zero written as a number: "0 bytes", "1 byte", "999 bytes", "1.2 KB", "3.4 MB".
QString formatByteCount(qint64 bytes);
// A medium date without time in the user's locale.
QString formatModifiedDate(const QDateTime &date);

} // namespace obre::localfiles
