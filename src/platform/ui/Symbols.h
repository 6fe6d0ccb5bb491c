#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace obre::Symbols {

// Loads the bundled icon set (obre-icons.rcc) once: from $OBRE_ICONS_RCC, beside the
// program, from the installed share folder, or from the build tree. False when none is found.
bool registerIconResource();

// The icon-set file (":/icons/<name>.svg") that stands for a symbol name such as
// "xmark" or "server.rack"; empty when the table has no entry. A name ending in ".fill"
// falls back to its plain form.
QString resourcePath(const QString &symbolName);

// The symbol as an icon, drawn in `tint` (the palette's text colour when invalid). An
// unknown name gives a visible placeholder and one debug line, never a failure.
QIcon icon(const QString &symbolName, const QColor &tint = QColor());

// Every symbol name the table knows.
QStringList knownNames();

// The Kubernetes wheel on its blue heptagon, in its own colours, `size` points across.
QPixmap kubernetesLogo(int size, qreal devicePixelRatio);

} // namespace obre::Symbols
