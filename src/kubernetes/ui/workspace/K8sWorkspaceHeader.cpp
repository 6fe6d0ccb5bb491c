#include "kubernetes/ui/workspace/K8sWorkspaceHeader.h"
#include "kubernetes/models/NamespaceChoice.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/ClusterStatusDot.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/ui/workspace/K8sVisibility.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "platform/ui/Color.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <QPushButton>
#include <QToolButton>

namespace obre {

namespace {

// The refresh arrow turned by an angle, drawn each time the button asks for it. An icon made of
// a pixmap leaves each pixmap it is asked for in the process's shared pixmap cache, keyed by that
// pixmap: a new one for every frame of the turning arrow, so that the frames of each refresh
// took places there until the cache was full (megabytes over an hour), pushing out what the
// rest of the window keeps in it.
class TurnedArrowEngine final : public QIconEngine {
public:
    TurnedArrowEngine(QPixmap glyph, qreal turn)
        : m_glyph(std::move(glyph))
        , m_turn(turn)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(QRectF(rect).center());
        painter->rotate(m_turn);
        // The arrow sits 2 pt inside the icon's square.
        const QRectF arrow(-rect.width() / 2.0 + 2, -rect.height() / 2.0 + 2, rect.width() - 4, rect.height() - 4);
        painter->drawPixmap(arrow, m_glyph, QRectF(m_glyph.rect()));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap drawn(size);
        drawn.setDevicePixelRatio(scale);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        paint(&painter, QRect(QPoint(0, 0), (QSizeF(size) / scale).toSize()), mode, state);
        return drawn;
    }

    QIconEngine *clone() const override { return new TurnedArrowEngine(m_glyph, m_turn); }

private:
    QPixmap m_glyph;
    qreal m_turn;
};

const QString paletteLabels[] = {QStringLiteral("Search resources…"), QStringLiteral("Search…"), QString()};
const QString paletteHintText = QStringLiteral("Ctrl+Shift+K");
// The palette button's insets, the glass and the space after it, and the least space before
// the shortcut hint.
constexpr int paletteInsetX = 10;
constexpr int paletteGlass = 9;
constexpr int paletteGlassGap = 6;
constexpr int paletteHintGap = 8;
// The namespace button's insets, its cube and chevron, and the space beside each.
constexpr int namespaceInsetX = 8;
constexpr int namespaceCube = 9;
constexpr int namespaceChevron = 7;
constexpr int namespaceGap = 4;
// The version chip's insets, its dot and the space after it.
constexpr int versionInsetX = 7;
constexpr int versionDotSide = 5;
constexpr int versionGap = 4;

// A child placed at `x`, centred down its parent.
void placeAt(QWidget *child, int x)
{
    child->move(x, (child->parentWidget()->height() - child->height()) / 2);
}

QLabel *text(const QString &content, int pixelSize, const QColor &color, int weight = 400, QWidget *parent = nullptr)
{
    auto *label = new QLabel(content, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(color.name())
                             .arg(pixelSize)
                             .arg(weight));
    return label;
}

QLabel *symbol(const QString &name, const QColor &color, int size, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(name, color).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

QLabel *separator(QWidget *parent)
{
    QLabel *label = symbol(QStringLiteral("chevron.right"), k8sstyle::tertiary, 7, parent);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

QString badgeStyle(const QColor &color)
{
    return QStringLiteral("color: %1; font-size: 9px; font-weight: 700; padding: 1px 5px; border-radius: 7px;"
                          " background: %2; border: none;")
        .arg(color.name(), k8sstyle::css(color, 0.15));
}

} // namespace

K8sWorkspaceHeader::K8sWorkspaceHeader(K8sWorkspaceState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_clusterPart(new QWidget(this))
    , m_badge(new QLabel(m_clusterPart))
    , m_dot(new InspDot(k8sstyle::tertiary, 5, m_clusterPart))
    , m_context(new ElidedLabel(m_clusterPart))
    , m_kindIcon(new QLabel(this))
    , m_kind(text({}, 10, k8sstyle::primary, 600, this))
    , m_palette(new QPushButton(this))
    , m_namespace(new QPushButton(this))
    , m_version(text({}, 9, k8sstyle::tertiary, 500, this))
    , m_versionDot(new InspDot(k8sstyle::tertiary, versionDotSide, m_version))
    , m_paletteHint(text(paletteHintText, 9, k8sstyle::tertiary, 600, m_palette))
    , m_refresh(new QToolButton(this))
    , m_spin(new QVariantAnimation(this))
    , m_settle(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("K8sWorkspaceHeader"));
    setFixedHeight(36);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#K8sWorkspaceHeader { background: #1D1E20; border: none; }"));
    // The rule under the bar is half a point high, which a style sheet border would round up.
    HairlineOutline::apply(this, Color::withOpacity(k8sstyle::border, 0.5), 0, HairlineOutline::Edges::bottom);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(0);

    auto *mark = new QHBoxLayout;
    mark->setSpacing(5);
    m_providerMark = new K8sClusterMark(KubernetesClusterRecord::CloudProvider::generic, 11, this);
    m_providerMark->setObjectName(QStringLiteral("providerMark"));
    mark->addWidget(m_providerMark);
    m_markText = text(QStringLiteral("Kubernetes"), 10, k8sstyle::tertiary, 400, this);
    mark->addWidget(m_markText);
    row->addLayout(mark);

    // In a narrow workspace the cluster's name gives way, ending in "…"; the chips and buttons
    // keep their whole texts.
    m_context->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; font-weight: 600; background: transparent;")
                                 .arg(k8sstyle::primary.name()));
    for (QWidget *chip : std::initializer_list<QWidget *>{m_badge, m_namespace, m_version})
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *cluster = new QHBoxLayout(m_clusterPart);
    cluster->setContentsMargins(0, 0, 0, 0);
    cluster->setSpacing(0);
    cluster->addWidget(separator(m_clusterPart));
    cluster->addWidget(m_badge);
    cluster->addWidget(separator(m_clusterPart));
    cluster->addWidget(m_dot);
    cluster->addWidget(m_context);
    row->addWidget(m_clusterPart);
    row->addWidget(separator(this));
    row->addWidget(m_kindIcon);
    row->addWidget(m_kind);
    row->addStretch(1);
    row->addSpacing(16);

    m_palette->setObjectName(QStringLiteral("K8sPaletteButton"));
    // The glass and the shortcut hint stand inside the button's insets, the hint at its
    // trailing edge.
    m_paletteGlass = symbol(QStringLiteral("magnifyingglass"), k8sstyle::tertiary, paletteGlass, m_palette);
    m_palette->setText(paletteLabels[0]);
    m_palette->setToolTip(QStringLiteral("Command palette (Ctrl+Shift+K)"));
    m_palette->setMaximumWidth(240);
    m_palette->setMinimumWidth(36);
    m_palette->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_palette->installEventFilter(this);
    m_palette->setFixedHeight(24);
    m_palette->setCursor(Qt::PointingHandCursor);
    setPaletteInsets(true);
    connect(m_palette, &QPushButton::clicked, this, &K8sWorkspaceHeader::paletteRequested);
    // It takes its share of the row's room up to its maximum and gives it back first.
    row->addWidget(m_palette, 4);
    row->addStretch(1);
    row->addSpacing(16);

    m_namespace->setObjectName(QStringLiteral("K8sNamespaceButton"));
    m_namespace->setFixedHeight(22);
    m_namespaceCube = symbol(QStringLiteral("cube"), k8sstyle::secondary, namespaceCube, m_namespace);
    m_namespaceChevron = symbol(QStringLiteral("chevron.down"), k8sstyle::tertiary, namespaceChevron, m_namespace);
    m_namespace->installEventFilter(this);
    m_namespace->setCursor(Qt::PointingHandCursor);
    setNamespacePickerShown(false);
    connect(m_namespace, &QPushButton::clicked, this, &K8sWorkspaceHeader::namespacePickerRequested);
    row->addWidget(m_namespace);
    // The controls stand 2 apart; without a version chip the rule follows the namespace button
    // with no gap of the chip's left behind.
    m_versionGap = new QSpacerItem(2, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addItem(m_versionGap);

    m_badge->setFixedHeight(15);
    m_version->setFixedHeight(22);
    m_version->setObjectName(QStringLiteral("K8sVersionChip"));
    m_version->setStyleSheet(m_version->styleSheet()
                             + QStringLiteral(" padding: 4px %1px 4px %2px; background: #191A1B;"
                                              " border: 1px solid #34373F; border-radius: 5px;")
                                   .arg(versionInsetX)
                                   .arg(versionInsetX + versionDotSide + versionGap));
    m_version->installEventFilter(this);
    row->addWidget(m_version);
    row->addSpacing(5);
    m_rule = new QWidget(this);
    m_rule->setObjectName(QStringLiteral("K8sHeaderRule"));
    m_rule->setFixedSize(1, 14);
    m_rule->setStyleSheet(QStringLiteral("background: %1;").arg(k8sstyle::css(k8sstyle::border, 0.6)));
    row->addWidget(m_rule);
    row->addSpacing(5);

    m_refresh->setObjectName(QStringLiteral("K8sRefreshButton"));
    m_refresh->setToolTip(QStringLiteral("Refresh (Ctrl+Shift+R)"));
    m_refresh->setAutoRaise(true);
    m_refresh->setFixedSize(26, 26);
    m_refresh->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    row->addWidget(m_refresh);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    const Motion settle = Motion::easeInOut(0.35);
    m_settle->setDuration(settle.durationMs);
    m_settle->setEasingCurve(settle.easing());
    m_settle->setEndValue(0.0);
    for (QVariantAnimation *turn : {m_spin, m_settle})
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &angle) {
            m_refreshTurn = angle.toDouble();
            drawRefreshIcon();
        });

    // The marks inside the buttons and the chip leave the clicks to them.
    for (QWidget *mark : std::initializer_list<QWidget *>{m_paletteGlass, m_paletteHint, m_namespaceCube,
                                                          m_namespaceChevron, m_versionDot}) {
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark->adjustSize();
    }

    for (auto signal : {&K8sWorkspaceState::clusterChanged, &K8sWorkspaceState::selectedResourceChanged,
                        &K8sWorkspaceState::namespaceChanged})
        connect(&state, signal, this, &K8sWorkspaceHeader::update);
    update();
}

void K8sWorkspaceHeader::update()
{
    const auto record = m_state.record();
    const auto &clusterState = m_state.clusterState();
    const auto visual = visualState(clusterState.connectionStatus);
    const K8sResource resource = m_state.selectedResource();
    const QString &ns = m_state.selectedNamespace();
    const QString &version = clusterState.summary.serverVersion;
    // The cluster's state changes far more often than anything shown here (each refresh, each
    // count), and laying the header out again shapes all of its texts: milliseconds each time.
    // No record, or a generic one whose names reveal no provider: the Kubernetes logo.
    const auto provider =
        record ? m_state.store().providerName(record->id) : KubernetesClusterRecord::CloudProvider::generic;
    QString shown = QStringList{QString::number(int(provider)),
                                record ? QString::number(int(record->environmentId)) : QString(),
                                record ? record->contextName : QString(), QString::number(int(visual)),
                                QString::number(int(resource)), ns, version,
                                clusterState.isLoading ? QStringLiteral("loading") : QString()}
                        .join(QChar(0x1F));
    if (shown == m_shown)
        return;
    m_shown = std::move(shown);
    m_providerMark->setProvider(provider);
    setShownWithParent(m_clusterPart, record.has_value());
    if (record) {
        const QColor badgeColor = QColor::fromString(environmentColorHex(record->environmentId));
        m_badge->setText(displayName(record->environmentId));
        m_badge->setStyleSheet(badgeStyle(badgeColor));
        HairlineOutline::apply(m_badge, Color::withOpacity(badgeColor, 0.25), 7);
        m_context->setFullText(record->contextName);
    }
    m_dot->setColor(color(visual));
    m_kindIcon->setPixmap(Symbols::icon(icon(resource), QColor(59, 130, 246, 204)).pixmap(9, 9));
    m_kind->setText(title(resource));
    // The page's name is never cut: its width is taken from the styled (semibold) font.
    m_kind->ensurePolished();
    m_kind->setMinimumWidth(m_kind->fontMetrics().horizontalAdvance(m_kind->text()) + 2);
    m_namespace->setText(kube::namespaceChoiceLabel(ns));
    m_versionDot->setColor(color(visual));
    m_version->setText(version);
    m_hasVersion = !version.isEmpty();
    fitToWidth();
    setLoading(clusterState.isLoading);
}

QWidget *K8sWorkspaceHeader::statusDot() const
{
    return m_dot;
}

QWidget *K8sWorkspaceHeader::versionDot() const
{
    return m_versionDot;
}

void K8sWorkspaceHeader::setNamespacePickerShown(bool shown)
{
    const QString border = shown ? k8sstyle::css(QColor(QStringLiteral("#3B82F6")), 0.6) : QStringLiteral("#34373F");
    m_namespace->setStyleSheet(QStringLiteral("QPushButton { color: #E8E8E8; font-size: 10px; font-weight: 500;"
                                              " text-align: left; padding: 4px %2px 4px %3px; background: #191A1B;"
                                              " border: 1px solid %1; border-radius: 5px; }")
                                   .arg(border)
                                   .arg(namespaceInsetX + namespaceChevron + namespaceGap)
                                   .arg(namespaceInsetX + namespaceCube + namespaceGap));
}

void K8sWorkspaceHeader::setLoading(bool loading)
{
    const bool changed = loading != m_loading;
    m_loading = loading;
    if (changed && loading) {
        m_settle->stop();
        m_spin->start();
    } else if (changed) {
        m_spin->stop();
        m_settle->setStartValue(m_refreshTurn);
        m_settle->start();
    }
    drawRefreshIcon();
}

void K8sWorkspaceHeader::drawRefreshIcon()
{
    // A hidden header is drawn when it is shown again.
    if (!isVisible())
        return;
    const QSize side = m_refresh->iconSize();
    const qreal ratio = devicePixelRatioF();
    const QRect glyph(-side.width() / 2, -side.height() / 2, side.width(), side.height());
    const QRect arrow = glyph.adjusted(2, 2, -2, -2);
    const QString glyphKey = QStringLiteral("%1x%2@%3:%4")
                                 .arg(side.width())
                                 .arg(side.height())
                                 .arg(ratio)
                                 .arg(m_loading ? 1 : 0);
    const QString drawnKey = glyphKey + QLatin1Char('/') + QString::number(m_refreshTurn, 'f', 1);
    if (drawnKey == m_refreshDrawnKey)
        return;
    if (glyphKey != m_refreshGlyphKey) {
        // Rendering the vector arrow costs far more than turning a pixmap of it, and the
        // animation asks for a frame each few milliseconds.
        m_refreshGlyph = QPixmap(arrow.size() * ratio);
        m_refreshGlyph.setDevicePixelRatio(ratio);
        m_refreshGlyph.fill(Qt::transparent);
        QPainter glyphPainter(&m_refreshGlyph);
        Symbols::icon(QStringLiteral("arrow.clockwise"), m_loading ? k8sstyle::accent : k8sstyle::secondary)
            .paint(&glyphPainter, QRect(QPoint(0, 0), arrow.size()));
        glyphPainter.end();
        m_refreshGlyphKey = glyphKey;
    }
    m_refresh->setIcon(QIcon(new TurnedArrowEngine(m_refreshGlyph, m_refreshTurn)));
    m_refreshDrawnKey = drawnKey;
}

void K8sWorkspaceHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

void K8sWorkspaceHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitToWidth(); // what changed while hidden was not laid out
    drawRefreshIcon();
}

void K8sWorkspaceHeader::fitToWidth()
{
    setShownWithParent(m_markText, true);
    showVersionChip(m_hasVersion);
    if (!isVisible())
        return; // laid out when shown
    // The palette button gives its label up first (it shrinks to its glass), then the
    // "Kubernetes" word and the version chip go before the cluster's name is cut.
    const auto fits = [this] {
        layout()->invalidate();
        const int nameShort = m_clusterPart->isVisible()
            ? std::max(0, m_context->sizeHint().width() - m_context->minimumSizeHint().width())
            : 0;
        return layout()->minimumSize().width() + nameShort <= width();
    };
    for (QWidget *part : {static_cast<QWidget *>(m_markText), static_cast<QWidget *>(m_version)}) {
        if (fits())
            return;
        if (part == m_version)
            showVersionChip(false);
        else
            part->setVisible(false);
    }
}

void K8sWorkspaceHeader::showVersionChip(bool shown)
{
    setShownWithParent(m_version, shown);
    const int gap = shown ? 2 : 0;
    if (m_versionGap->sizeHint().width() != gap) {
        m_versionGap->changeSize(gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        layout()->invalidate();
    }
}

bool K8sWorkspaceHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_palette)
            fitPaletteLabel();
        else if (watched == m_namespace) {
            placeAt(m_namespaceCube, namespaceInsetX);
            placeAt(m_namespaceChevron, m_namespace->width() - namespaceInsetX - m_namespaceChevron->width());
        } else if (watched == m_version)
            placeAt(m_versionDot, versionInsetX);
    }
    return QWidget::eventFilter(watched, event);
}

void K8sWorkspaceHeader::setPaletteInsets(bool withHint)
{
    const int trailing = paletteInsetX + (withHint ? m_paletteHint->sizeHint().width() + paletteHintGap : 0);
    const QString sheet = QStringLiteral("QPushButton { color: #6E6E6E; font-size: 10px; text-align: left;"
                                         " padding: 5px %1px 5px %2px; background: #191A1B;"
                                         " border: 1px solid #34373F; border-radius: 6px; }")
                              .arg(trailing)
                              .arg(paletteInsetX + paletteGlass + paletteGlassGap);
    if (m_palette->styleSheet() != sheet)
        m_palette->setStyleSheet(sheet);
}

void K8sWorkspaceHeader::fitPaletteLabel()
{
    // The room the text has inside the button: its width less the insets, the glass and the
    // hint with the least space before it.
    m_palette->ensurePolished();
    const int room = m_palette->width() - 2 * paletteInsetX - paletteGlass - paletteGlassGap
        - m_paletteHint->sizeHint().width() - paletteHintGap;
    const QFontMetrics metrics(m_palette->font());
    for (const QString &label : paletteLabels)
        if (metrics.horizontalAdvance(label) <= room || label.isEmpty()) {
            // Without its text the glass stands alone, in the middle.
            const bool bare = label.isEmpty();
            setPaletteInsets(!bare);
            if (m_palette->text() != label)
                m_palette->setText(label);
            m_paletteHint->setVisible(!bare);
            m_paletteHint->resize(m_paletteHint->sizeHint());
            placeAt(m_paletteGlass, bare ? (m_palette->width() - m_paletteGlass->width()) / 2 : paletteInsetX);
            placeAt(m_paletteHint, m_palette->width() - paletteInsetX - m_paletteHint->width());
            return;
        }
}

} // namespace obre

#include "moc_K8sWorkspaceHeader.cpp"
