#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QString>

#include <optional>

namespace obre {

// How the explorer draws a script file: an image of the program's own ("rbfile_…", drawn in
// its own colours), or a symbol in a tint.
struct ScriptFileIcon {
    std::optional<QString> assetName;
    QString symbolName;
    QString tintHex; // "#4EAA25"

    bool operator==(const ScriptFileIcon &) const = default;
};

// The icon of a file by its name (without its last extension) and extension; name rules win
// over extension rules; letter case is ignored.
ScriptFileIcon scriptFileIcon(const QString &name, const QString &fileExtension, const QString &fallbackSymbol,
                              const QString &fallbackTintHex);

// The language an already lower-cased extension implies; nothing for any other text.
std::optional<RunbookRuntime> runtimeForFileExtension(const QString &fileExtension);

} // namespace obre
