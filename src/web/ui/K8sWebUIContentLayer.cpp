#include "web/ui/K8sWebUIContentLayer.h"

#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

QLabel *panelSymbolLabel(const QString &name, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(name, tint).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The panel's small buttons: 11-point text beside an 11-point symbol.
void makeSmall(QPushButton *button)
{
    QFont small = button->font();
    small.setPixelSize(11);
    button->setFont(small);
    button->setIconSize(QSize(11, 11));
}

QLabel *centredPanelLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString describeNavigationFailure(QWebEngineLoadingInfo::ErrorDomain domain, int code, const QString &description,
                                  const QString &target)
{
    using D = QWebEngineLoadingInfo::ErrorDomain;
    if (domain == D::CertificateErrorDomain)
        return u"TLS handshake failed for "_s + target;
    if (domain != D::ConnectionErrorDomain && domain != D::InternalErrorDomain)
        return u"Ingress request failed: "_s + description;
    // The engine's network error numbers.
    switch (code) {
    case -106: // internet disconnected
        return u"No network reachable for "_s + target;
    case -105: // name not resolved
    case -137: // name resolution failed
        return u"DNS resolution failed for "_s + target;
    case -100: // connection closed
    case -101: // connection reset
        return u"Network connection lost while loading "_s + target;
    case -102:
        return u"Connection refused at "_s + target;
    case -7:   // timed out
    case -118: // connection timed out
        return u"Connection timed out reaching "_s + target;
    case -107: // SSL protocol error
    case -113: // SSL version or cipher mismatch
        return u"TLS handshake failed for "_s + target;
    default:
        return u"Ingress unreachable: "_s + description;
    }
}

K8sWebUIContentLayer::K8sWebUIContentLayer(const QUuid &tabId, const WebUIReadiness &readiness, bool direct,
                                           KubernetesWebUISessions &sessions, QWidget *parent)
    : QWidget(parent)
{
    using R = WebUIReadiness::Case;
    setObjectName(u"K8sWebUIContentLayer"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#K8sWebUIContentLayer { background: #191A1B; }"_s);
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    const QColor grey(0x6E, 0x6E, 0x6E);
    if (readiness.state == R::stopped) {
        column->setSpacing(12);
        m_title = u"Web UI Stopped"_s;
        column->addWidget(panelSymbolLabel(u"pause.circle"_s, grey, 36, this));
        column->addWidget(centredPanelLabel(m_title, u"color: #E8E8E8; font-size: 13px; font-weight: 600;"_s, this));
        column->addWidget(centredPanelLabel(u"The port-forward has been stopped.\nUse the Start control in the Connectivity "
                                    "workspace to resume."_s,
                                    u"color: #A0A0A0; font-size: 11px;"_s, this));
    } else if (readiness.state == R::failed) {
        column->setSpacing(14);
        m_title = direct ? u"Ingress unreachable"_s : u"Web UI session failed"_s;
        column->addWidget(panelSymbolLabel(u"exclamationmark.triangle.fill"_s, QColor(0xEF, 0x44, 0x44), 36, this));
        column->addWidget(centredPanelLabel(m_title, u"color: #E8E8E8; font-size: 13px; font-weight: 600;"_s, this));
        QLabel *reason = centredPanelLabel(readiness.reason, u"color: #6E6E6E; font-size: 11px;"_s, this);
        reason->setContentsMargins(40, 0, 40, 0);
        column->addWidget(reason);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        buttons->addStretch(1);
        m_retry = new QPushButton(Symbols::icon(u"arrow.clockwise"_s, palette().color(QPalette::ButtonText)), u"Retry"_s,
                                  this);
        makeSmall(m_retry);
        connect(m_retry, &QPushButton::clicked, this, [&sessions, tabId] { sessions.reconnect(tabId); });
        buttons->addWidget(m_retry);
        if (direct) {
            m_fallback = new QPushButton(Symbols::icon(u"arrow.left.arrow.right.circle"_s,
                                                       palette().color(QPalette::ButtonText)),
                                         u"Open via Port-Forward Fallback"_s, this);
            m_fallback->setDefault(true);
            makeSmall(m_fallback);
            m_fallback->setToolTip(u"Explicitly switch this tab to kubectl port-forward (localhost transport)"_s);
            connect(m_fallback, &QPushButton::clicked, this, [&sessions, tabId] { sessions.switchToPortForward(tabId); });
            buttons->addWidget(m_fallback);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
        if (direct) {
            column->addSpacing(4);
            QLabel *note = centredPanelLabel(u"OBRE will not swap transports automatically \u2014 operational topology stays "
                                     "explicit."_s,
                                     u"color: rgba(110, 110, 110, 178); font-size: 10px;"_s, this);
            note->setContentsMargins(40, 0, 40, 0);
            column->addWidget(note);
        }
    } else {
        column->setSpacing(12);
        // The usual spinner at nine tenths of its size.
        auto *progress = new ProgressArc(28, 22, QColor(0xA0, 0xA0, 0xA0), 80, this);
        auto *centred = new QHBoxLayout;
        centred->addStretch(1);
        centred->addWidget(progress);
        centred->addStretch(1);
        column->addLayout(centred);
        m_title = readiness.label();
        column->addWidget(centredPanelLabel(m_title, u"color: #6E6E6E; font-size: 12px; font-weight: 500;"_s, this));
    }
    column->addStretch(1);
}

} // namespace obre

#include "moc_K8sWebUIContentLayer.cpp"
