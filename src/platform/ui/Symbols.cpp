#include "Symbols.h"

#include "core/Diagnostics.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QResource>
#include <QSet>
#include <QSvgRenderer>

namespace obre::Symbols {

namespace {

// Symbol names the views use, and the icon of the bundled set drawn for each.
const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> table{
        {"anchor", "anchor"},
        {"app.badge", "app-window"},
        {"applelogo", "linux-logo"},
        {"archivebox", "archive"},
        {"arrow.clockwise", "arrow-clockwise"},
        {"arrow.counterclockwise", "arrow-counter-clockwise"},
        {"arrow.down", "arrow-down"},
        {"arrow.down.and.line.horizontal.and.arrow.up", "arrows-in-line-vertical"},
        {"arrow.down.circle", "arrow-circle-down"},
        {"arrow.down.doc", "file-arrow-down"},
        {"arrow.down.right.and.arrow.up.left", "arrows-in"},
        {"arrow.left", "arrow-left"},
        {"arrow.left.arrow.right", "arrows-left-right"},
        {"arrow.left.arrow.right.circle", "arrows-left-right"},
        {"arrow.right", "arrow-right"},
        {"arrow.right.arrow.left", "arrows-left-right"},
        {"arrow.right.circle", "arrow-circle-right"},
        {"arrow.right.doc.on.clipboard", "clipboard"},
        {"arrow.triangle.2.circlepath", "arrows-clockwise"},
        {"arrow.triangle.branch", "git-branch"},
        {"arrow.turn.down.right", "arrow-elbow-down-right"},
        {"arrow.up", "arrow-up"},
        {"arrow.up.and.line.horizontal.and.arrow.down", "arrows-out-line-vertical"},
        {"arrow.up.arrow.down", "arrows-down-up"},
        {"arrow.up.arrow.down.circle", "arrows-down-up"},
        {"arrow.up.arrow.down.square", "arrows-down-up"},
        {"arrow.up.circle", "arrow-circle-up"},
        {"arrow.up.doc", "file-arrow-up"},
        {"arrow.up.forward.app", "arrow-square-out"},
        {"arrow.up.forward.square", "arrow-square-out"},
        {"arrow.up.left.and.arrow.down.right", "arrows-out"},
        {"arrow.up.right", "arrow-up-right"},
        {"arrow.up.right.square", "arrow-square-out"},
        {"arrow.up.to.line.circle", "arrow-line-up"},
        {"arrow.uturn.left", "arrow-u-up-left"},
        {"bell", "bell"},
        {"bolt", "lightning"},
        {"bolt.badge.a", "lightning-a"},
        {"bolt.horizontal.circle", "plugs-connected"},
        {"bolt.slash", "lightning-slash"},
        {"bookmark", "bookmark-simple"},
        {"building.2", "buildings"},
        {"calendar", "calendar-blank"},
        {"camera.viewfinder", "scan"},
        {"chart.bar", "chart-bar"},
        {"chart.bar.doc.horizontal", "chart-bar-horizontal"},
        {"chart.bar.xaxis", "chart-bar"},
        {"chart.line.uptrend.xyaxis", "chart-line-up"},
        {"checkmark", "check"},
        {"checkmark.circle", "check-circle"},
        {"checkmark.seal", "seal-check"},
        {"checkmark.shield", "shield-check"},
        {"checkmark.square", "check-square"},
        {"chevron.down", "caret-down"},
        {"chevron.left", "caret-left"},
        {"chevron.left.forwardslash.chevron.right", "code"},
        {"chevron.right", "caret-right"},
        {"chevron.up", "caret-up"},
        {"chevron.up.chevron.down", "caret-up-down"},
        {"circle", "circle"},
        {"circle.dotted", "circle-dashed"},
        {"clock", "clock"},
        {"clock.arrow.2.circlepath", "clock-clockwise"},
        {"clock.arrow.circlepath", "clock-counter-clockwise"},
        {"clock.badge.checkmark", "calendar-check"},
        {"clock.badge.exclamationmark", "alarm"},
        {"cloud", "cloud"},
        {"command", "command"},
        {"cpu", "cpu"},
        {"cube", "cube"},
        {"cube.box", "package"},
        {"cube.transparent", "cube-transparent"},
        {"cursorarrow", "cursor"},
        {"cursorarrow.rays", "cursor-click"},
        {"cylinder", "database"},
        {"cylinder.split.1x2", "database"},
        {"desktopcomputer", "desktop"},
        {"display", "monitor"},
        {"doc", "file"},
        {"doc.badge.checkmark", "file-text"},
        {"doc.badge.gearshape", "file-code"},
        {"doc.badge.plus", "file-plus"},
        {"doc.on.clipboard", "clipboard-text"},
        {"doc.on.doc", "copy"},
        {"doc.plaintext", "file-text"},
        {"doc.questionmark", "question"},
        {"doc.text", "file-text"},
        {"doc.text.magnifyingglass", "file-magnifying-glass"},
        {"dot.radiowaves.right", "rss"},
        {"ellipsis", "dots-three"},
        {"ellipsis.circle", "dots-three-circle"},
        {"exclamationmark.circle", "warning-circle"},
        {"exclamationmark.shield", "shield-warning"},
        {"exclamationmark.triangle", "warning"},
        {"exclamationmark.triangle.fill", "warning"},
        {"externaldrive", "hard-drive"},
        {"externaldrive.connected.to.line.below", "hard-drive"},
        {"eye", "eye"},
        {"eye.slash", "eye-slash"},
        {"flag", "flag"},
        {"folder", "folder"},
        {"folder.badge.plus", "folder-plus"},
        {"forward.end", "skip-forward"},
        {"gauge.with.dots.needle.67percent", "gauge"},
        {"gear", "gear"},
        {"gearshape", "gear-six"},
        {"gearshape.arrow.trianglehead.2.clockwise.rotate.90", "gear-fine"},
        {"globe", "globe"},
        {"globe.badge.chevron.backward", "globe-simple"},
        {"hammer", "hammer"},
        {"hand.raised", "hand-palm"},
        {"heart.text.square", "heartbeat"},
        {"house", "house"},
        {"info.circle", "info"},
        {"internaldrive", "hard-drive"},
        {"key", "key"},
        {"key.horizontal", "key"},
        {"keyboard", "keyboard"},
        {"laptopcomputer", "laptop"},
        {"lightbulb", "lightbulb"},
        {"line.3.horizontal.decrease", "funnel-simple"},
        {"line.3.horizontal.decrease.circle", "funnel"},
        {"link", "link"},
        {"link.badge.plus", "link"},
        {"link.circle", "link-simple"},
        {"list.bullet", "list-bullets"},
        {"lock", "lock"},
        {"lock.open", "lock-open"},
        {"lock.rectangle.stack", "lock-key"},
        {"lock.shield", "shield"},
        {"lock.trianglebadge.exclamationmark", "shield-warning"},
        {"macmini", "hard-drive"},
        {"magnifyingglass", "magnifying-glass"},
        {"memorychip", "memory"},
        {"minus", "minus"},
        {"minus.circle", "minus-circle"},
        {"network", "network"},
        {"network.badge.shield.half.filled", "network"},
        {"paintpalette", "palette"},
        {"paperplane", "paper-plane-tilt"},
        {"pause", "pause"},
        {"pause.circle", "pause-circle"},
        {"pc", "desktop"},
        {"pencil", "pencil-simple"},
        {"person", "user"},
        {"person.2", "users"},
        {"person.2.badge.gearshape", "user-gear"},
        {"person.3", "users-three"},
        {"person.badge.key", "identification-card"},
        {"person.badge.plus", "user-plus"},
        {"person.badge.shield.checkmark", "user-check"},
        {"person.crop.circle", "user-circle"},
        {"person.crop.circle.badge.xmark", "user-circle-minus"},
        {"photo", "image"},
        {"pin", "push-pin"},
        {"pin.slash", "push-pin-slash"},
        {"play", "play"},
        {"plus", "plus"},
        {"plus.circle", "plus-circle"},
        {"plus.square", "plus-square"},
        {"plus.square.on.square", "copy"},
        {"point.3.connected.trianglepath.dotted", "graph"},
        {"power", "power"},
        {"puzzlepiece.extension", "puzzle-piece"},
        {"questionmark.circle", "question"},
        {"rectangle.badge.plus", "plus-square"},
        {"rectangle.on.rectangle.slash", "selection-slash"},
        {"rectangle.portrait.and.arrow.right", "sign-out"},
        {"rectangle.split.2x1", "square-split-horizontal"},
        {"rectangle.stack.badge.minus", "stack-minus"},
        {"seal", "seal"},
        {"server.rack", "hard-drives"},
        {"shield", "shield"},
        {"shield.lefthalf.filled", "shield-checkered"},
        {"shield.slash", "shield-slash"},
        {"shippingbox", "package"},
        {"shippingbox.and.arrow.backward", "box-arrow-up"},
        {"sidebar.left", "sidebar"},
        {"sidebar.right", "sidebar-simple"},
        {"slash.circle", "prohibit"},
        {"slider.horizontal.3", "sliders-horizontal"},
        {"sparkles", "sparkle"},
        {"square", "square"},
        {"square.3.layers.3d", "stack"},
        {"square.and.arrow.down", "download-simple"},
        {"square.and.arrow.down.on.square", "tray-arrow-down"},
        {"square.and.arrow.up", "export"},
        {"square.and.pencil", "note-pencil"},
        {"square.bottomthird.inset.filled", "square-half-bottom"},
        {"square.grid.2x2", "squares-four"},
        {"square.grid.3x1.below.line.grid.1x2", "layout"},
        {"square.grid.3x3", "grid-nine"},
        {"square.on.square", "copy-simple"},
        {"square.stack.3d.up", "stack-simple"},
        {"square.stack.3d.up.slash", "stack-minus"},
        {"star", "star"},
        {"stop", "stop"},
        {"tag", "tag"},
        {"terminal", "terminal-window"},
        {"text.alignleft", "text-align-left"},
        {"text.and.command.macwindow", "app-window"},
        {"text.page", "article"},
        {"tablecells", "table"},
        {"text.quote", "quotes"},
        {"textformat", "text-aa"},
        {"text.viewfinder", "scan"},
        {"thermometer.medium", "thermometer"},
        {"touchid", "password"},
        {"trash", "trash"},
        {"tray", "tray"},
        {"umbrella", "umbrella"},
        {"wand.and.stars", "magic-wand"},
        {"waveform.path.ecg", "heartbeat"},
        {"wifi.router", "wifi-high"},
        {"wrench.and.screwdriver", "wrench"},
        {"xmark", "x"},
        {"xmark.circle", "x-circle"},
        {"xmark.octagon", "x-circle"},
        {"xmark.rectangle", "x-square"},
        {"xmark.square", "x-square"},
    };
    return table;
}

const QString kPlaceholder = QStringLiteral(":/icons/placeholder.svg");

// Draws an SVG of the icon set in one colour at any size; the set paints with currentColor.
class TintedSvgEngine final : public QIconEngine {
public:
    TintedSvgEngine(QString path, QColor tint)
        : m_path(std::move(path))
        , m_tint(tint)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = render(rect.size() * ratio, mode);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
        Q_UNUSED(state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override { return render(size, mode); }

    QIconEngine *clone() const override { return new TintedSvgEngine(m_path, m_tint); }

    QString key() const override { return QStringLiteral("obre-symbol"); }

private:
    QPixmap render(const QSize &size, QIcon::Mode mode) const
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        if (size.isEmpty())
            return pixmap;
        QColor colour = m_tint.isValid() ? m_tint : QGuiApplication::palette().color(QPalette::WindowText);
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.4);

        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(m_path);
        if (renderer.isValid()) {
            renderer.render(&painter, QRectF(QPointF(0, 0), size));
        } else {
            // The icon set itself is missing: a dashed square still marks the spot.
            QPen pen(Qt::black, qMax(1.0, size.width() / 12.0), Qt::DashLine);
            painter.setPen(pen);
            painter.drawRect(QRectF(pixmap.rect()).adjusted(1, 1, -1, -1));
            painter.drawLine(pixmap.rect().topLeft(), pixmap.rect().bottomRight());
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        return pixmap;
    }

    QString m_path;
    QColor m_tint;
};

QString resourceFor(const QString &iconName)
{
    return QStringLiteral(":/icons/%1.svg").arg(iconName);
}

} // namespace

bool registerIconResource()
{
    static QMutex mutex;
    static bool registered = false;
    QMutexLocker lock(&mutex);
    if (registered)
        return true;

    QStringList candidates;
    if (const QString fromEnvironment = qEnvironmentVariable("OBRE_ICONS_RCC"); !fromEnvironment.isEmpty())
        candidates << fromEnvironment;
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        candidates << programFolder + "/obre-icons.rcc" << programFolder + "/../share/obre/obre-icons.rcc";
    }
#ifdef OBRE_BUILD_ICONS_RCC
    candidates << QStringLiteral(OBRE_BUILD_ICONS_RCC);
#endif
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFile::exists(candidate) && QResource::registerResource(QDir::cleanPath(candidate))) {
            registered = true;
            return true;
        }
    }
    diagnostic(lcDiagnostics(), QtDebugMsg, u"Symbols",
               QStringLiteral("No icon set found in ") + candidates.join(QStringLiteral(", ")));
    return false;
}

QString resourcePath(const QString &symbolName)
{
    const auto &table = symbolTable();
    auto found = table.constFind(symbolName);
    if (found == table.constEnd() && symbolName.endsWith(QLatin1String(".fill")))
        found = table.constFind(symbolName.chopped(5));
    return found == table.constEnd() ? QString() : resourceFor(found.value());
}

QIcon icon(const QString &symbolName, const QColor &tint)
{
    registerIconResource();
    QString path = resourcePath(symbolName);
    if (path.isEmpty()) {
        static QMutex reportedMutex;
        static QSet<QString> reported;
        QMutexLocker lock(&reportedMutex);
        if (!reported.contains(symbolName)) {
            reported.insert(symbolName);
            diagnostic(lcDiagnostics(), QtDebugMsg, u"Symbols",
                       QStringLiteral("No icon for the symbol \"%1\"").arg(symbolName));
        }
        path = kPlaceholder;
    }
    return QIcon(new TintedSvgEngine(path, tint));
}

QStringList knownNames()
{
    return symbolTable().keys();
}

} // namespace obre::Symbols
