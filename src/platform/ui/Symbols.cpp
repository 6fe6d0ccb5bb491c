/*
 * Turns symbol names into tintable icons and mark names into pixmaps, both drawn from SVG files in
 * Qt's resource system. icon() finds a path through symbolTable() and wraps it in a
 * TintedSvgEngine, which renders when a size is asked for; markPixmap() goes through markTable()
 * and renderedMark() instead. Both keep their results in QPixmapCache, under keys made of path or
 * name, size and colour. The icon resource has to be registered before a file can be read from it,
 * so icon() and markPath() see to that first.
 */
#include "Symbols.h"

#include "core/Diagnostics.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QIconEngine>
#include <QMutex>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QResource>
#include <QSet>
#include <QSvgRenderer>
#include <QtMath>

namespace obre::Symbols {

namespace {

// Symbol names the views use, and the icon of the bundled set drawn for each.
const QHash<QString, QString> &symbolTable()
{
    using namespace Qt::StringLiterals;
    // Built on first use and only read afterwards; C++ initialises a static local once even when
    // threads race for it. Several names may share one drawing, but a name should stand here once,
    // as a later row with the same key replaces the earlier one. A ".fill" name needs a row only
    // when it should differ from its base name, because resourcePath() drops that suffix.
    static const QHash<QString, QString> table{
        {u"anchor"_s, u"anchor"_s},
        {u"ant"_s, u"bug"_s},
        {u"app.badge"_s, u"app-window"_s},
        {u"applelogo"_s, u"linux-logo"_s},
        {u"archivebox"_s, u"archive"_s},
        {u"arrow.2.circlepath"_s, u"arrows-clockwise"_s},
        {u"arrow.clockwise"_s, u"arrow-clockwise"_s},
        {u"arrow.counterclockwise"_s, u"arrow-counter-clockwise"_s},
        {u"arrow.counterclockwise.circle"_s, u"arrow-counter-clockwise"_s},
        {u"arrow.down"_s, u"arrow-down"_s},
        {u"arrow.down.and.line.horizontal.and.arrow.up"_s, u"arrows-in-line-vertical"_s},
        {u"arrow.down.circle"_s, u"arrow-circle-down"_s},
        {u"arrow.down.doc"_s, u"file-arrow-down"_s},
        {u"arrow.down.right.and.arrow.up.left"_s, u"arrows-in"_s},
        {u"arrow.left"_s, u"arrow-left"_s},
        {u"arrow.left.arrow.right"_s, u"arrows-left-right"_s},
        {u"arrow.left.arrow.right.circle"_s, u"arrows-left-right"_s},
        {u"arrow.right"_s, u"arrow-right"_s},
        {u"arrow.right.arrow.left"_s, u"arrows-left-right"_s},
        {u"arrow.right.circle"_s, u"arrow-circle-right"_s},
        {u"arrow.right.doc.on.clipboard"_s, u"clipboard"_s},
        {u"arrow.right.square"_s, u"arrow-square-right"_s},
        {u"arrow.triangle.2.circlepath"_s, u"arrows-clockwise"_s},
        {u"arrow.triangle.2.circlepath.circle"_s, u"arrows-clockwise"_s},
        {u"arrow.triangle.branch"_s, u"git-branch"_s},
        {u"arrow.turn.down.right"_s, u"arrow-elbow-down-right"_s},
        {u"arrow.up"_s, u"arrow-up"_s},
        {u"arrow.up.and.line.horizontal.and.arrow.down"_s, u"arrows-out-line-vertical"_s},
        {u"arrow.up.arrow.down"_s, u"arrows-down-up"_s},
        {u"arrow.up.arrow.down.circle"_s, u"arrows-down-up"_s},
        {u"arrow.up.arrow.down.square"_s, u"arrows-down-up"_s},
        {u"arrow.up.circle"_s, u"arrow-circle-up"_s},
        {u"arrow.up.doc"_s, u"file-arrow-up"_s},
        {u"arrow.up.forward.app"_s, u"arrow-square-out"_s},
        {u"arrow.up.forward.square"_s, u"arrow-square-out"_s},
        {u"arrow.up.left.and.arrow.down.right"_s, u"arrows-out"_s},
        {u"arrow.up.right"_s, u"arrow-up-right"_s},
        {u"arrow.up.right.square"_s, u"arrow-square-out"_s},
        {u"arrow.up.to.line.circle"_s, u"arrow-line-up"_s},
        {u"arrow.uturn.backward"_s, u"arrow-u-up-left"_s},
        {u"arrow.uturn.left"_s, u"arrow-u-up-left"_s},
        {u"bell"_s, u"bell"_s},
        {u"bolt"_s, u"lightning"_s},
        {u"bolt.badge.a"_s, u"lightning-a"_s},
        {u"bolt.horizontal.circle"_s, u"plugs-connected"_s},
        {u"bolt.slash"_s, u"lightning-slash"_s},
        {u"bolt.trianglebadge.exclamationmark"_s, u"lightning"_s},
        {u"bookmark"_s, u"bookmark-simple"_s},
        {u"building.2"_s, u"buildings"_s},
        {u"calendar"_s, u"calendar-blank"_s},
        {u"camera.viewfinder"_s, u"scan"_s},
        {u"chart.bar"_s, u"chart-bar"_s},
        {u"chart.bar.doc.horizontal"_s, u"chart-bar-horizontal"_s},
        {u"chart.bar.xaxis"_s, u"chart-bar"_s},
        {u"chart.line.uptrend.xyaxis"_s, u"chart-line-up"_s},
        {u"checkmark"_s, u"check"_s},
        {u"checkmark.circle"_s, u"check-circle"_s},
        {u"checkmark.circle.fill"_s, u"check-circle"_s},
        {u"checkmark.seal"_s, u"seal-check"_s},
        {u"checkmark.shield"_s, u"shield-check"_s},
        {u"checkmark.square"_s, u"check-square"_s},
        {u"chevron.down"_s, u"caret-down"_s},
        {u"chevron.left"_s, u"caret-left"_s},
        {u"chevron.left.forwardslash.chevron.right"_s, u"code"_s},
        {u"chevron.right"_s, u"caret-right"_s},
        {u"chevron.up"_s, u"caret-up"_s},
        {u"chevron.up.chevron.down"_s, u"caret-up-down"_s},
        {u"circle"_s, u"circle"_s},
        {u"circle.dashed"_s, u"circle-dashed"_s},
        {u"circle.dotted"_s, u"circle-dashed"_s},
        {u"circle.grid.3x3"_s, u"grid-nine"_s},
        {u"clear"_s, u"eraser"_s},
        {u"clock"_s, u"clock"_s},
        {u"clock.arrow.2.circlepath"_s, u"clock-clockwise"_s},
        {u"clock.arrow.circlepath"_s, u"clock-counter-clockwise"_s},
        {u"clock.badge.checkmark"_s, u"calendar-check"_s},
        {u"clock.badge.exclamationmark"_s, u"alarm"_s},
        {u"cloud"_s, u"cloud"_s},
        {u"command"_s, u"command"_s},
        {u"cpu"_s, u"cpu"_s},
        {u"cube"_s, u"cube"_s},
        {u"cube.box"_s, u"package"_s},
        {u"cube.transparent"_s, u"cube-transparent"_s},
        {u"cursorarrow"_s, u"cursor"_s},
        {u"cursorarrow.rays"_s, u"cursor-click"_s},
        {u"cylinder"_s, u"database"_s},
        {u"cylinder.split.1x2"_s, u"database"_s},
        {u"desktopcomputer"_s, u"desktop"_s},
        {u"display"_s, u"monitor"_s},
        {u"doc"_s, u"file"_s},
        {u"doc.badge.checkmark"_s, u"file-text"_s},
        {u"doc.badge.gearshape"_s, u"file-code"_s},
        {u"doc.badge.plus"_s, u"file-plus"_s},
        {u"doc.on.clipboard"_s, u"clipboard-text"_s},
        {u"doc.on.doc"_s, u"copy"_s},
        {u"doc.plaintext"_s, u"file-text"_s},
        {u"doc.questionmark"_s, u"question"_s},
        {u"doc.richtext"_s, u"file-pdf"_s},
        {u"doc.text"_s, u"file-text"_s},
        {u"doc.text.magnifyingglass"_s, u"file-magnifying-glass"_s},
        {u"antenna.radiowaves.left.and.right"_s, u"broadcast"_s},
        {u"dot.radiowaves.left.and.right"_s, u"broadcast"_s},
        {u"dot.radiowaves.right"_s, u"rss"_s},
        {u"ellipsis"_s, u"dots-three"_s},
        {u"ellipsis.circle"_s, u"dots-three-circle"_s},
        {u"escape"_s, u"x-square"_s},
        {u"exclamationmark.circle"_s, u"warning-circle"_s},
        {u"exclamationmark.circle.fill"_s, u"warning-circle"_s},
        {u"exclamationmark.shield"_s, u"shield-warning"_s},
        {u"exclamationmark.octagon"_s, u"warning-octagon"_s},
        {u"exclamationmark.triangle"_s, u"warning"_s},
        {u"exclamationmark.triangle.fill"_s, u"warning"_s},
        {u"externaldrive"_s, u"hard-drive"_s},
        {u"externaldrive.badge.checkmark"_s, u"hard-drive"_s},
        {u"externaldrive.connected.to.line.below"_s, u"hard-drive"_s},
        {u"eye"_s, u"eye"_s},
        {u"eye.slash"_s, u"eye-slash"_s},
        {u"film"_s, u"film-strip"_s},
        {u"flag"_s, u"flag"_s},
        {u"flame"_s, u"fire"_s},
        {u"flowchart"_s, u"flow-arrow"_s},
        {u"folder"_s, u"folder"_s},
        {u"folder.badge.gearshape"_s, u"folder"_s},
        {u"folder.badge.plus"_s, u"folder-plus"_s},
        {u"forward"_s, u"fast-forward"_s},
        {u"forward.end"_s, u"skip-forward"_s},
        {u"gauge"_s, u"gauge"_s},
        {u"gauge.medium"_s, u"gauge"_s},
        {u"gauge.with.dots.needle.67percent"_s, u"gauge"_s},
        {u"gauge.with.needle"_s, u"gauge"_s},
        {u"gear"_s, u"gear"_s},
        {u"gear.badge"_s, u"gear-six"_s},
        {u"gearshape"_s, u"gear-six"_s},
        {u"gearshape.2"_s, u"gear-six"_s},
        {u"gearshape.arrow.trianglehead.2.clockwise.rotate.90"_s, u"gear-fine"_s},
        {u"globe"_s, u"globe"_s},
        {u"globe.badge.chevron.backward"_s, u"globe-simple"_s},
        {u"hammer"_s, u"hammer"_s},
        {u"hand.raised"_s, u"hand-palm"_s},
        {u"helm"_s, u"steering-wheel"_s},
        {u"heart.text.square"_s, u"heartbeat"_s},
        {u"hook"_s, u"webhooks-logo"_s},
        {u"hourglass"_s, u"hourglass"_s},
        {u"house"_s, u"house"_s},
        {u"info"_s, u"info"_s},
        {u"info.circle"_s, u"info"_s},
        {u"internaldrive"_s, u"hard-drive"_s},
        {u"key"_s, u"key"_s},
        {u"key.horizontal"_s, u"key"_s},
        {u"keyboard"_s, u"keyboard"_s},
        {u"laptopcomputer"_s, u"laptop"_s},
        {u"lightbulb"_s, u"lightbulb"_s},
        {u"line.3.horizontal.decrease"_s, u"funnel-simple"_s},
        {u"line.3.horizontal.decrease.circle"_s, u"funnel"_s},
        {u"link"_s, u"link"_s},
        {u"link.badge.plus"_s, u"link"_s},
        {u"link.circle"_s, u"link-simple"_s},
        {u"list.bullet"_s, u"list-bullets"_s},
        {u"list.bullet.clipboard"_s, u"clipboard-text"_s},
        {u"list.bullet.rectangle"_s, u"list-bullets"_s},
        {u"list.bullet.rectangle.portrait"_s, u"list-bullets"_s},
        {u"list.number"_s, u"list-numbers"_s},
        {u"lock"_s, u"lock"_s},
        {u"lock.doc"_s, u"file-lock"_s},
        {u"lock.fill"_s, u"lock"_s},
        {u"lock.open"_s, u"lock-open"_s},
        {u"lock.rectangle.stack"_s, u"lock-key"_s},
        {u"lock.shield"_s, u"shield"_s},
        {u"lock.trianglebadge.exclamationmark"_s, u"shield-warning"_s},
        {u"macmini"_s, u"hard-drive"_s},
        {u"magnifyingglass"_s, u"magnifying-glass"_s},
        {u"magnifyingglass.circle"_s, u"magnifying-glass"_s},
        {u"memorychip"_s, u"memory"_s},
        {u"minus"_s, u"minus"_s},
        {u"minus.circle"_s, u"minus-circle"_s},
        {u"music.note"_s, u"music-note"_s},
        {u"network"_s, u"network"_s},
        {u"network.badge.shield.half.filled"_s, u"network"_s},
        {u"number"_s, u"hash"_s},
        {u"paintpalette"_s, u"palette"_s},
        {u"paperplane"_s, u"paper-plane-tilt"_s},
        {u"pause"_s, u"pause"_s},
        {u"pause.circle"_s, u"pause-circle"_s},
        {u"pc"_s, u"desktop"_s},
        {u"pencil"_s, u"pencil-simple"_s},
        {u"person"_s, u"user"_s},
        {u"person.2"_s, u"users"_s},
        {u"person.2.badge.gearshape"_s, u"user-gear"_s},
        {u"person.3"_s, u"users-three"_s},
        {u"person.badge.key"_s, u"identification-card"_s},
        {u"person.badge.plus"_s, u"user-plus"_s},
        {u"person.badge.shield.checkmark"_s, u"user-check"_s},
        {u"person.crop.circle"_s, u"user-circle"_s},
        {u"person.crop.circle.badge.checkmark"_s, u"user-circle-check"_s},
        {u"person.crop.circle.badge.xmark"_s, u"user-circle-minus"_s},
        {u"photo"_s, u"image"_s},
        {u"pin"_s, u"push-pin"_s},
        {u"pin.slash"_s, u"push-pin-slash"_s},
        {u"play"_s, u"play"_s},
        {u"play.circle"_s, u"play-circle"_s},
        {u"plus"_s, u"plus"_s},
        {u"plus.circle"_s, u"plus-circle"_s},
        {u"plus.square"_s, u"plus-square"_s},
        {u"plus.square.on.square"_s, u"copy"_s},
        {u"point.3.connected.trianglepath.dotted"_s, u"graph"_s},
        {u"power"_s, u"power"_s},
        {u"power.circle"_s, u"power"_s},
        {u"puzzlepiece.extension"_s, u"puzzle-piece"_s},
        {u"questionmark.circle"_s, u"question"_s},
        {u"rectangle.badge.plus"_s, u"plus-square"_s},
        {u"rectangle.on.rectangle"_s, u"selection"_s},
        {u"rectangle.on.rectangle.slash"_s, u"selection-slash"_s},
        {u"rectangle.portrait.and.arrow.right"_s, u"sign-out"_s},
        {u"rectangle.split.2x1"_s, u"square-split-horizontal"_s},
        {u"rectangle.stack"_s, u"stack"_s},
        {u"rectangle.stack.badge.minus"_s, u"stack-minus"_s},
        {u"safari"_s, u"compass"_s},
        {u"scope"_s, u"crosshair"_s},
        {u"scroll"_s, u"scroll"_s},
        {u"seal"_s, u"seal"_s},
        {u"rectangle.3.group"_s, u"grid-four"_s},
        {u"server.rack"_s, u"hard-drives"_s},
        {u"shield"_s, u"shield"_s},
        {u"shield.lefthalf.filled"_s, u"shield-checkered"_s},
        {u"shield.slash"_s, u"shield-slash"_s},
        {u"shippingbox"_s, u"package"_s},
        {u"square.stack"_s, u"stack"_s},
        {u"stethoscope"_s, u"stethoscope"_s},
        {u"shippingbox.and.arrow.backward"_s, u"box-arrow-up"_s},
        {u"sidebar.left"_s, u"sidebar"_s},
        {u"sidebar.right"_s, u"sidebar-simple"_s},
        {u"slash.circle"_s, u"prohibit"_s},
        {u"slider.horizontal.3"_s, u"sliders-horizontal"_s},
        {u"sparkles"_s, u"sparkle"_s},
        {u"square"_s, u"square"_s},
        {u"square.3.layers.3d"_s, u"stack"_s},
        {u"square.and.arrow.down"_s, u"download-simple"_s},
        {u"square.and.arrow.down.on.square"_s, u"tray-arrow-down"_s},
        {u"square.and.arrow.up"_s, u"export"_s},
        {u"square.and.pencil"_s, u"note-pencil"_s},
        {u"square.bottomthird.inset.filled"_s, u"square-half-bottom"_s},
        {u"speedometer"_s, u"gauge"_s},
        {u"square.2.layers.3d"_s, u"stack"_s},
        {u"square.grid.2x2"_s, u"squares-four"_s},
        {u"square.grid.3x1.below.line.grid.1x2"_s, u"layout"_s},
        {u"square.grid.3x3"_s, u"grid-nine"_s},
        {u"square.on.square"_s, u"copy-simple"_s},
        {u"square.stack.3d.up"_s, u"stack-simple"_s},
        {u"square.stack.3d.up.slash"_s, u"stack-minus"_s},
        {u"star"_s, u"star"_s},
        // The set has no crossed-out star: the half star stands for taking one away.
        {u"star.slash"_s, u"star-half"_s},
        {u"stop"_s, u"stop"_s},
        {u"tag"_s, u"tag"_s},
        {u"terminal"_s, u"terminal-window"_s},
        {u"text.book.closed"_s, u"book"_s},
        {u"video"_s, u"video-camera"_s},
        {u"text.alignleft"_s, u"text-align-left"_s},
        {u"text.and.command.macwindow"_s, u"app-window"_s},
        {u"text.page"_s, u"article"_s},
        {u"tablecells"_s, u"table"_s},
        {u"text.quote"_s, u"quotes"_s},
        {u"textformat"_s, u"text-aa"_s},
        {u"text.viewfinder"_s, u"scan"_s},
        {u"thermometer.medium"_s, u"thermometer"_s},
        {u"touchid"_s, u"password"_s},
        {u"trash"_s, u"trash"_s},
        {u"tray"_s, u"tray"_s},
        {u"umbrella"_s, u"umbrella"_s},
        {u"wand.and.stars"_s, u"magic-wand"_s},
        {u"tray.full"_s, u"tray"_s},
        {u"waveform.path.ecg"_s, u"heartbeat"_s},
        {u"wifi.router"_s, u"wifi-high"_s},
        {u"wifi.slash"_s, u"wifi-slash"_s},
        {u"wrench.and.screwdriver"_s, u"wrench"_s},
        {u"xmark"_s, u"x"_s},
        {u"xmark.circle"_s, u"x-circle"_s},
        {u"xmark.octagon"_s, u"x-circle"_s},
        {u"xmark.rectangle"_s, u"x-square"_s},
        {u"xmark.square"_s, u"x-square"_s},
    };
    return table;
}

// Given to names that have no row in the table. If this file cannot be loaded either, drawn() puts
// its dashed square there.
const QString kPlaceholder = QStringLiteral(":/icons/placeholder.svg");

// Draws an SVG of the icon set in one colour at any size; the set paints with currentColor.
class TintedSvgEngine final : public QIconEngine {
public:
    // The colours are stored as given, valid or not, and settled at each render. An icon without a
    // tint therefore follows a later change of the application's palette.
    TintedSvgEngine(QString path, QColor tint, QColor disabledTint = QColor(), bool mirrored = false)
        : m_path(std::move(path))
        , m_tint(tint)
        , m_disabledTint(disabledTint)
        , m_mirrored(mirrored)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter may have no device, in which case one pixel per unit is assumed. At ratio 2 a
        // 16 by 16 rectangle is rendered with 32 by 32 pixels, and the ratio set on the pixmap
        // makes it 16 units wide again.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = render(rect.size() * ratio, mode);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
        Q_UNUSED(state);
    }

    // Renders exactly `size` pixels and leaves the pixmap's ratio alone; only paint() scales for
    // its device.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override { return render(size, mode); }

    // QIcon clones the engine when a shared icon is about to be changed. A constructor argument
    // left out here would change the look of such copies only, so new fields have to be passed on
    // as well.
    QIconEngine *clone() const override { return new TintedSvgEngine(m_path, m_tint, m_disabledTint, m_mirrored); }

    QString key() const override { return QStringLiteral("obre-symbol"); }

private:
    QPixmap render(const QSize &size, QIcon::Mode mode) const
    {
        // The colour is settled before the cache key is made. After a palette change the key
        // differs, so the old pixmap is not found for the new colour.
        QColor colour = m_tint.isValid() ? m_tint : QGuiApplication::palette().color(QPalette::WindowText);
        // A valid disabled tint is used as it is; otherwise the normal colour keeps 40 per cent of
        // its alpha, so 1.0 becomes 0.4 and 0.5 becomes 0.2. The other modes look like the normal
        // one.
        if (mode == QIcon::Disabled && m_disabledTint.isValid())
            colour = m_disabledTint;
        else if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.4);
        // Rows and buttons repaint the same symbols all the time: each is drawn from its SVG
        // once per size and colour.
        const QString key = QStringLiteral("obre-symbol|%1|%2x%3|%4|%5")
                                .arg(m_path)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(colour.rgba64().toArgb32(), 0, 16)
                                .arg(m_mirrored ? 1 : 0);
        // The mode is not in the key because its whole effect lies in the colour, alpha included.
        // An opaque red symbol of 16 by 16, not mirrored, has a key that ends in
        // "|16x16|ffff0000|0". Anything new that alters the pixels has to go into the key too, or
        // icons would be given each other's pixmaps.
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            return cached;
        QPixmap pixmap = drawn(size, colour);
        // The cache may drop an entry or refuse one, which costs no more than another drawing: the
        // pixmap returned here does not depend on the insert.
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    QPixmap drawn(const QSize &size, const QColor &colour) const
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        // An empty size makes a null pixmap, which a QPainter cannot paint on, so it is returned
        // before one is opened.
        if (size.isEmpty())
            return pixmap;

        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(m_path);
        if (renderer.isValid()) {
            if (m_mirrored) {
                // Together these map x to width - x: at width 16, x = 2 lands on 14. In the
                // opposite order it would land on -18, outside the pixmap.
                painter.translate(size.width(), 0);
                painter.scale(-1, 1);
            }
            // QSvgRenderer fills the rectangle it is given, so a size that is not square stretches
            // the symbol.
            renderer.render(&painter, QRectF(QPointF(0, 0), size));
        } else {
            // The icon set itself is missing: a dashed square still marks the spot.
            QPen pen(Qt::black, qMax(1.0, size.width() / 12.0), Qt::DashLine);
            painter.setPen(pen);
            painter.drawRect(QRectF(pixmap.rect()).adjusted(1, 1, -1, -1));
            painter.drawLine(pixmap.rect().topLeft(), pixmap.rect().bottomRight());
        }
        // SourceIn keeps the alpha already drawn and takes the colour from the fill, so it does
        // not matter which colours the SVG or the dashed square used. Clear pixels stay clear, and
        // a colour of alpha 0.4 leaves solid pixels 40 per cent opaque. The mirroring is still in
        // force here, but it maps the full rectangle onto itself.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        return pixmap;
    }

    QString m_path;
    QColor m_tint;
    QColor m_disabledTint;
    bool m_mirrored = false;
};

// Symbols the icon set draws only facing the other way: the set's sidebar has its panel on
// the left.
bool drawnMirrored(const QString &symbolName)
{
    return symbolName == u"sidebar.right";
}

// "gear-six" becomes ":/icons/gear-six.svg". The leading ":/" makes Qt read from its resource
// system, not from the disk.
QString resourceFor(const QString &iconName)
{
    return QStringLiteral(":/icons/%1.svg").arg(iconName);
}

// One row of markTable(). Both colours have to be tested with isValid() before use, since an
// invalid one means that this step of the drawing is left out.
struct Mark {
    QString path;    // ":/marks/…svg"
    QColor colour;   // a one-colour mark's; invalid: the drawing's own colours
    QColor backing;  // fills the mark's holes; invalid: none
};

const QHash<QString, Mark> &markTable()
{
    // The lambda runs once, on the first call, and the finished table is only read after that. No
    // file is touched here: a row whose SVG is missing still gets in, and markPath() sorts it out
    // later.
    static const QHash<QString, Mark> table = [] {
        QHash<QString, Mark> marks;
        // A colour text that QColor cannot read gives an invalid colour, which renderedMark()
        // takes as "none".
        const auto add = [&marks](const char *name, bool own, const char *file, const char *colour,
                                  const char *backing) {
            const QString path = own ? QStringLiteral(":/marks/%1.svg").arg(QLatin1String(file))
                                     : QStringLiteral(":/marks/simple-icons/%1.svg").arg(QLatin1String(file));
            marks.insert(QLatin1String(name), Mark{path, QColor(QLatin1String(colour)), QColor(QLatin1String(backing))});
        };
        constexpr bool own = true;
        constexpr bool simpleIcons = false;
// Each row of the included list expands to a call of add() in this scope. Its `source` argument
// can therefore be written as one of the two constants above, which choose the folder of the SVG.
#define OBRE_MARK(name, source, file, colour, backing) add(name, source, file, colour, backing);
#include "platform/ui/SymbolMarks.inc"
#undef OBRE_MARK
        // Keeps the compiler from warning about a constant that no row happens to name.
        Q_UNUSED(own);
        Q_UNUSED(simpleIcons);
        return marks;
    }();
    return table;
}

// The mark drawn into a transparent image of `pixels`, aspect ratio kept and centred.
QImage renderedMark(const Mark &mark, const QSize &pixels, const QColor &tint)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(mark.path);
    // An SVG that cannot be read gives a fully transparent image of the size asked for, and an
    // empty size a null one; no painter is opened for either.
    if (!renderer.isValid() || pixels.isEmpty())
        return image;
    // The view box is fitted by hand because the renderer would stretch it to the target. A box of
    // 24 by 12 in an image of 48 by 48 grows to 48 by 24 and is placed at y = 12.
    QSizeF size = renderer.viewBoxF().size();
    size.scale(QSizeF(pixels), Qt::KeepAspectRatio);
    const QRectF target(QPointF((pixels.width() - size.width()) / 2, (pixels.height() - size.height()) / 2), size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    // The caller's tint wins over the mark's own colour; with neither valid the recolouring is
    // skipped and the SVG's colours stay.
    const QColor colour = tint.isValid() ? tint : mark.colour;
    if (colour.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    // This has to follow the SourceIn fill, which would otherwise recolour the disc along with the
    // mark. A tinted mark gets no disc, so it stays in one colour with its holes open.
    if (mark.backing.isValid() && !tint.isValid()) {
        // Under the mark, a disc that shows through its holes and stays inside its outline.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark.backing);
        // In a target 100 wide and 100 high the radius is 36, so the disc is 72 across and leaves
        // 14 free on each side. A backing suits only marks whose outline reaches beyond that disc.
        const qreal radius = std::min(target.width(), target.height()) * 0.36;
        painter.drawEllipse(target.center(), radius, radius);
    }
    return image;
}

} // namespace

// Tries the candidates in order and stops at the first that exists and registers: the environment
// variable, the program's folder, the share folder next to it, then the build's own path if one
// was compiled in. Success is remembered, so later calls return at once. Failure is not: the next
// call searches again, and logs again. The mutex is held throughout, so two threads cannot
// register the file twice.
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
    // applicationDirPath() needs the application object. A call made before that exists skips the
    // two folders, and a later call can still find the file there.
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        candidates << programFolder + QLatin1String("/obre-icons.rcc")
                   << programFolder + QLatin1String("/../share/obre/obre-icons.rcc");
    }
#ifdef OBRE_BUILD_ICONS_RCC
    candidates << QStringLiteral(OBRE_BUILD_ICONS_RCC);
#endif
    for (const QString &candidate : std::as_const(candidates)) {
        // cleanPath() removes the ".." from the text of the path:
        // "/usr/bin/../share/obre/obre-icons.rcc" becomes "/usr/share/obre/obre-icons.rcc".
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
    // The full name goes first, so "lock.fill" uses its own row, while "bell.fill" has none and is
    // looked up as "bell" once its last five characters are gone.
    if (found == table.constEnd() && symbolName.endsWith(QLatin1String(".fill")))
        found = table.constFind(symbolName.chopped(5));
    // An empty path tells the caller that the name is unknown; whether the file itself exists is
    // not tested here.
    return found == table.constEnd() ? QString() : resourceFor(found.value());
}

// Gives an icon for an unknown name as well, with the placeholder's path. No SVG is read yet: that
// waits until the icon is painted or asked for a pixmap.
QIcon icon(const QString &symbolName, const QColor &tint, const QColor &disabledTint)
{
    registerIconResource();
    QString path = resourcePath(symbolName);
    if (path.isEmpty()) {
        // An unknown name is logged the first time only, since a view may ask for the same icon
        // again and again. The lock guards the set when icon() is called from several threads.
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
    // QIcon takes ownership of the engine. Mirroring is decided by the symbol's name, because the
    // icon file knows nothing of the side that is wanted.
    return QIcon(new TintedSvgEngine(path, tint, disabledTint, drawnMirrored(symbolName)));
}

QStringList knownNames()
{
    // The order is that of the hash, which is unspecified, so a caller that shows the names should
    // sort them. Names that resourcePath() accepts only by dropping ".fill" are not among them.
    return symbolTable().keys();
}

QString markPath(const QString &name)
{
    registerIconResource();
    const auto found = markTable().constFind(name);
    // A mark whose file is not in the registered resource is treated like an unknown name, so
    // callers have one case to handle.
    if (found == markTable().cend() || !QFile::exists(found->path))
        return {};
    return found->path;
}

QPixmap markPixmap(const QString &name, int size, qreal ratio, const QColor &tint)
{
    // markPath() also registers the resource and proves that the name has a row, which the lookup
    // below relies on.
    if (markPath(name).isEmpty() || size <= 0)
        return {};
    // On a const QHash, operator[] returns a copy and adds no entry; binding it to a const
    // reference keeps that copy alive until the function ends.
    const Mark &mark = markTable()[name];
    const QSize pixels = QSize(size, size) * ratio;
    // The key counts device pixels: size 32 at ratio 1 and size 16 at ratio 2 share one entry. The
    // height can be left out because marks are rendered square. Without a tint a 0 stands in the
    // colour's place.
    const QString key = QStringLiteral("obre-mark|%1|%2|%3")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(tint.isValid() ? tint.rgba64().toArgb32() : 0u, 0, 16);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(renderedMark(mark, pixels, tint));
        QPixmapCache::insert(key, pixmap);
    }
    // Set after the lookup, since the cached pixels may serve several ratios. QPixmap is
    // implicitly shared and detaches here, so the entry in the cache keeps its own ratio.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QPixmap fileManagerPixmap(int size, qreal ratio)
{
    // The desktop theme is asked once per run; a null icon sends this and later calls on to the
    // bundled mark.
    static const QIcon themed = QIcon::fromTheme(QStringLiteral("system-file-manager"));
    if (!themed.isNull() && size > 0) {
        QPixmap pixmap = themed.pixmap(QSize(size, size), ratio);
        // A theme can know the name and still deliver nothing at this size, so the pixmap is
        // tested as well as the icon.
        if (!pixmap.isNull())
            return pixmap;
    }
    return markPixmap(QStringLiteral("FileManager"), size, ratio);
}

bool paintMark(QPainter &painter, const QString &name, const QRectF &frame, const QColor &tint)
{
    const qreal side = std::min(frame.width(), frame.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up, so that a side of 15.5 is drawn from a 16-unit mark made slightly smaller rather
    // than from a 15-unit one enlarged.
    const QPixmap pixmap = markPixmap(name, qCeil(side), ratio, tint);
    // Nothing has been painted at this point, so on false the caller can draw something else in
    // the frame. A frame without width or height ends here too, as its size is 0.
    if (pixmap.isNull())
        return false;
    // In a frame 40 wide and 20 high the side is 20, and the square starts 10 to the right of the
    // frame's left edge.
    const QRectF square(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    // The source rectangle counts the pixmap's own pixels, so its full rect() covers the mark at
    // any ratio.
    painter.drawPixmap(square, pixmap, QRectF(pixmap.rect()));
    return true;
}

QStringList knownMarks()
{
    // Lists the rows of the table, including those whose file markPath() would not find.
    return markTable().keys();
}

QPixmap kubernetesLogo(int size, qreal ratio)
{
    if (QPixmap logo = markPixmap(QStringLiteral("KubernetesLogo"), size, ratio); !logo.isNull())
        return logo;
    // Without the bundled logo: the wheel drawn here.
    QPixmap pixmap(QSize(size, size) * ratio);
    // Set before the painter is opened, so the drawing below counts in logical units from 0 to
    // `size` at any ratio.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);
    QPolygonF heptagon;
    for (int i = 0; i < 7; ++i) {
        // As y grows downwards, -90 degrees points up and the first corner is at the top: for size
        // 70 it lies at (35, 0). The others follow clockwise, about 51.4 degrees apart.
        const qreal angle = -M_PI / 2 + i * 2 * M_PI / 7;
        heptagon << centre + QPointF(std::cos(angle), std::sin(angle)) * (size / 2.0);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x32, 0x6C, 0xE5));
    p.drawPolygon(heptagon);
    // The line width grows with the logo: 2 at size 24, 4 at size 48.
    p.setPen(QPen(Qt::white, size / 12.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal wheel = size * 0.26;
    p.drawEllipse(centre, wheel, wheel);
    for (int i = 0; i < 7; ++i) {
        const qreal angle = -M_PI / 2 + i * 2 * M_PI / 7;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The spokes use the angles of the corners and so point at them. At size 100 they run from
        // 8 to 36 off the centre, which takes them past the rim at 26 and leaves the hub open.
        p.drawLine(centre + direction * (size * 0.08), centre + direction * (size * 0.36));
    }
    return pixmap;
}

} // namespace obre::Symbols
