#pragma once

#include <QString>

namespace obre {

// The folder of the terminal fonts built into the program.
inline const QString bundledTerminalFontsFolder = QStringLiteral(":/EditorAssets/Fonts");

// Makes the ".ttf" files of the folder available to this process (once each; a second call
// registers nothing again), then reports whether "MesloLGS NF" resolves. Every step is a
// "[BundledTerminalFonts]" diagnostic line; nothing fails visibly. A missing folder logs nothing.
void registerTerminalFonts(const QString &folder = bundledTerminalFontsFolder);

// The PostScript name (name record 6) of the font the family resolves to; empty when the family
// is not installed.
QString terminalFontPostScriptNameOf(const QString &family, double pointSize);

} // namespace obre
