#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace obre {

// Which file of the editor's assets folder an "obre-editor://app/…" address names.
namespace EditorAssets {

inline constexpr char scheme[] = "obre-editor";
inline constexpr char host[] = "app";
// obre-editor://app/obre/index.html
QUrl pageUrl();

struct Allow {
    QString filePath; // cleaned, inside the assets folder
    QString mimeType;
    bool operator==(const Allow &) const = default;
};
struct Deny {
    QString reason;
    bool operator==(const Deny &) const = default;
};
using Resolution = std::variant<Allow, Deny>;

// `assetsRoot` is the assets folder, none when the program has none.
Resolution resolve(const QUrl &url, const std::optional<QString> &assetsRoot);
// The media type served for a file extension (any letter case).
QString mimeType(const QString &extension);

// The assets folder of this program: $OBRE_EDITOR_ASSETS, beside the program, in its share
// folder, or in the build tree it was built in.
std::optional<QString> locateRoot();

} // namespace EditorAssets
} // namespace obre
