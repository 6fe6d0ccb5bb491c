#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace obre::Symbols {

// Loads the bundled icon set (obre-icons.rcc) once: from $OBRE_ICONS_RCC, beside the
// program, from the installed share folder, or from the build tree. False when none is found.
bool registerIconResource();

// The icon-set file (":/icons/<name>.svg") that stands for a symbol name such as
// "xmark" or "server.rack"; empty when the table has no entry. A name ending in ".fill"
// falls back to its plain form.
QString resourcePath(const QString &symbolName);

// The symbol as an icon, drawn in `tint` (the palette's text colour when invalid), and while
// disabled in `disabledTint` (when invalid: `tint` at 40 %). An unknown name gives a visible
// placeholder and one debug line, never a failure.
QIcon icon(const QString &symbolName, const QColor &tint = QColor(), const QColor &disabledTint = QColor());

// Every symbol name the table knows.
QStringList knownNames();

// The Kubernetes wheel on its blue heptagon, in its own colours, `size` points across.
QPixmap kubernetesLogo(int size, qreal devicePixelRatio);

// Bundled artwork by the names the views give it: the cloud providers' logos ("aws",
// "GoogleCloud", "azure", "openshift"), "KubernetesLogo", "FileManager", the distributions'
// ("distro_ubuntu"), the appliance platforms' ("platform_proxmox") and the script languages'
// ("rbfile_bash"). A mark is a brand's one-colour mark drawn in that brand's colour, or a
// drawing of our own in its own colours (SymbolMarks.inc lists them all).
//
// The mark's file (":/marks/….svg"); empty when the table has no such name or the file is
// not bundled.
QString markPath(const QString &name);
// Draws the mark scaled to fit `frame`, its aspect ratio kept, centred: in its own colours, or
// all in `tint` when that is valid (a template image). False, with nothing drawn, when there is
// no such mark.
bool paintMark(QPainter &painter, const QString &name, const QRectF &frame, const QColor &tint = QColor());
// The mark `size` points across at that device ratio; a null pixmap when there is no such mark.
QPixmap markPixmap(const QString &name, int size, qreal devicePixelRatio, const QColor &tint = QColor());
// Every name the mark table knows.
QStringList knownMarks();

// The file manager's icon, `size` points across: the desktop theme's own where it has one,
// else the bundled "FileManager" mark; a null pixmap when neither can be had.
QPixmap fileManagerPixmap(int size, qreal devicePixelRatio);

} // namespace obre::Symbols
