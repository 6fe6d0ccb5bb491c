#include "web/ui/KubernetesWebUIChrome.h"

#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

const QColor chromeAmber(0xF5, 0x9E, 0x0B);
const QColor chromeGrey(0x6E, 0x6E, 0x6E);

QString chromeRgba(const QColor &colour, double opacity)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(int(opacity * 255));
}

QToolButton *chromePlainButton(const QString &symbol, int size, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol, chromeGrey));
    button->setIconSize(QSize(size + 2, size + 2));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { border: none; padding: 2px; }"_s);
    return button;
}

} // namespace

KubernetesWebUIChrome::BadgeStyle KubernetesWebUIChrome::badgeStyle(const std::optional<WebUIReadiness> &readiness)
{
    using R = WebUIReadiness::Case;
    const QColor slate(0x94, 0xA3, 0xB8);
    const QColor blue(0x3B, 0x82, 0xF6);
    switch (readiness ? readiness->state : R::resolving) {
    case R::ready:
        return {u"Ready"_s, QColor(0x22, 0xC5, 0x5E), u"checkmark.circle.fill"_s};
    case R::failed:
        return {u"Failed"_s, QColor(0xEF, 0x44, 0x44), u"exclamationmark.triangle.fill"_s};
    case R::forwarding:
        return {u"Forwarding"_s, blue, u"arrow.left.arrow.right"_s};
    case R::probing:
        return {u"Probing"_s, blue, u"dot.radiowaves.left.and.right"_s};
    case R::stopped:
        return {u"Stopped"_s, slate, u"pause.circle.fill"_s};
    case R::resolving:
        break;
    }
    return {u"Resolving"_s, slate, u"magnifyingglass"_s};
}

KubernetesWebUIChrome::KubernetesWebUIChrome(KubernetesWebUIContext context, KubernetesWebUISessions &sessions,
                                             std::function<QUrl()> currentURL,
                                             std::function<void(const QUrl &)> openURL, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_sessions(sessions)
    , m_currentURL(std::move(currentURL))
    , m_openURL(std::move(openURL))
{
    setObjectName(u"KubernetesWebUIChrome"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#KubernetesWebUIChrome { background: %1; border-bottom: 1px solid rgba(110, 110, 110, 102); }"_s.arg(
        chromeRgba(chromeAmber, 0.08)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);

    auto *symbol = new QLabel(this);
    symbol->setPixmap(Symbols::icon(u"shippingbox.and.arrow.backward"_s, chromeAmber).pixmap(13, 13));
    symbol->setToolTip(u"Kubernetes operational Web UI session"_s);
    row->addWidget(symbol);

    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    auto *title = new QLabel(u"[K8S] "_s + m_context.displayName, this);
    // The window's sizes are pixels; a style sheet takes whole pixels only, so the half sizes
    // are given in points at 96 dpi (8.625pt is 11.5 px, 7.125pt is 9.5 px).
    title->setStyleSheet(u"color: #E8E8E8; font-size: 8.625pt; font-weight: 600;"_s);
    // One line, shortened in its middle: the cluster and the transport stay in sight.
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName(u"subtitle"_s);
    m_subtitle->setStyleSheet(u"color: #6E6E6E; font-size: 10px;"_s);
    m_subtitle->setElideMode(Qt::ElideMiddle);
    m_subtitle->setFullText(subtitle());
    column->addWidget(title);
    column->addWidget(m_subtitle);
    row->addLayout(column);
    row->addStretch(1);

    m_badge = new QWidget(this);
    m_badge->setObjectName(u"badge"_s);
    m_badge->setAttribute(Qt::WA_StyledBackground);
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(6, 2, 6, 2);
    badgeRow->setSpacing(3);
    m_badgeIcon = new QLabel(m_badge);
    m_badgeWord = new QLabel(m_badge);
    badgeRow->addWidget(m_badgeIcon);
    badgeRow->addWidget(m_badgeWord);
    row->addWidget(m_badge);

    if (m_context.strategy.kind == WebUIAccessStrategy::Kind::directURL) {
        m_fallback = new QToolButton(this);
        m_fallback->setText(u"Open via Port-Forward Fallback"_s);
        m_fallback->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_fallback->setIconSize(QSize(10, 10));
        m_fallback->setCursor(Qt::PointingHandCursor);
        m_fallback->setToolTip(u"Explicitly bypass the ingress and connect via kubectl port-forward"_s);
        connect(m_fallback, &QToolButton::clicked, this,
                [this] { m_sessions.switchToPortForward(m_context.id); });
        row->addWidget(m_fallback);
    }
    m_reconnect = chromePlainButton(u"arrow.clockwise"_s, 10, u"Reconnect \u2014 re-resolve and re-open the session"_s, this);
    connect(m_reconnect, &QToolButton::clicked, this, [this] { m_sessions.reconnect(m_context.id); });
    row->addWidget(m_reconnect);
    auto *browser = chromePlainButton(u"safari"_s, 10, u"Open the current URL in the system browser"_s, this);
    connect(browser, &QToolButton::clicked, this, &KubernetesWebUIChrome::openInBrowser);
    row->addWidget(browser);

    connect(&m_sessions, &KubernetesWebUISessions::changed, this, &KubernetesWebUIChrome::refresh);
    refresh();
}

QString KubernetesWebUIChrome::subtitle() const
{
    const bool forwarded = m_context.strategy.kind == WebUIAccessStrategy::Kind::kubectlPortForward;
    return m_context.clusterName + u" \u00B7 "_s + m_context.namespace_ + u'/' + m_context.resourceName + u" \u2022 "_s
           + (forwarded ? u"port-forward"_s : u"direct"_s);
}

QString KubernetesWebUIChrome::badgeWord() const
{
    return m_badgeWord->text();
}

std::optional<WebUIReadiness> KubernetesWebUIChrome::readiness() const
{
    // The last readiness outlives a session its kubectl's exit ended, so that failure shows.
    const auto &all = m_sessions.readinessByTabId();
    const auto found = all.constFind(m_context.id);
    return found == all.cend() ? std::nullopt : std::optional(*found);
}

QUrl KubernetesWebUIChrome::browserURL() const
{
    const auto current = readiness();
    if (current && current->state == WebUIReadiness::Case::ready)
        return current->url;
    return m_currentURL ? m_currentURL() : QUrl();
}

void KubernetesWebUIChrome::openInBrowser()
{
    const QUrl url = browserURL();
    const QString scheme = url.scheme().toLower();
    // Only web addresses go to the desktop.
    if (m_openURL && url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https"))
        m_openURL(url);
}

void KubernetesWebUIChrome::refresh()
{
    const auto current = readiness();
    const BadgeStyle style = badgeStyle(current);
    m_badgeIcon->setPixmap(Symbols::icon(style.symbol, style.colour).pixmap(10, 10));
    m_badgeWord->setText(style.word);
    m_badgeWord->setStyleSheet(u"color: %1; font-size: 7.125pt; font-weight: 500;"_s.arg(style.colour.name()));
    m_badge->setStyleSheet(u"#badge { background: %1; border-radius: 4px; }"_s.arg(chromeRgba(style.colour, 0.15)));
    m_badge->setToolTip((current ? *current : WebUIReadiness{}).label());
    if (m_fallback) {
        const bool failed = current && current->state == WebUIReadiness::Case::failed;
        const QColor tint = failed ? chromeAmber : chromeGrey;
        m_fallback->setIcon(Symbols::icon(u"arrow.left.arrow.right.circle"_s, tint));
        m_fallback->setStyleSheet(
            u"QToolButton { color: %1; background: %2; border: none; border-radius: 4px; padding: 2px 6px;"
            " font-size: 7.125pt; font-weight: 500; }"_s.arg(tint.name(), failed ? chromeRgba(chromeAmber, 0.25) : u"transparent"_s));
    }
}

} // namespace obre

#include "moc_KubernetesWebUIChrome.cpp"
