/*
 * Builds one row for a saved port forward and settles its whole look in the constructor. The dot
 * colour, port, failure text and button label are derived once from the arguments, and nothing
 * here updates them later, so showing a changed forward takes a new row. Clicks leave through the
 * public callbacks, which are read at click time and may therefore be assigned after construction.
 */
#include "kubernetes/ui/sidebar/KubernetesPortForwardRow.h"

#include "platform/ui/Symbols.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

KubernetesPortForwardRow::KubernetesPortForwardRow(const kube::KubernetesPortForward &pf,
                                                   const TunnelLifecycleState &state,
                                                   std::optional<int> listeningPort, bool isRunning,
                                                   QWidget *parent)
    : QWidget(parent)
{
    using Case = TunnelLifecycleState::Case;
    // The dot, the button's label and colour, and the click action all follow this one flag;
    // `state` only decides whether a failure reason is shown.
    const bool running = isRunning;
    setObjectName(QStringLiteral("KubernetesPortForwardRow"));
    // A QWidget subclass paints a style sheet background only with this attribute. The rule names
    // the row's object name so that the labels and buttons inside don't inherit the background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#KubernetesPortForwardRow { background: #191A1B; border-radius: 6px; }"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(10);

    const char *dotColor = running ? "#34C759" : "#6E6E6E";
    auto *dot = new QWidget(this);
    dot->setObjectName(QStringLiteral("PortForwardDot"));
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(QLatin1StringView(dotColor)));
    line->addWidget(dot, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new QLabel(pf.label, this);
    label->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 12px; font-weight: 500;"));
    texts->addWidget(label);
    // The listening port wins over the saved one: with localPort 8080 and listeningPort 51234 the
    // route begins ":51234", and without a listening port it begins ":8080".
    const qint64 port = listeningPort ? *listeningPort : pf.localPort;
    m_route = new QLabel(QStringLiteral(":%1 → %2:%3").arg(port).arg(pf.targetName).arg(pf.remotePort), this);
    m_route->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 10px;"));
    texts->addWidget(m_route);
    if (state.state == Case::failed) {
        auto *reason = new QLabel(state.reason, this);
        reason->setObjectName(QStringLiteral("PortForwardFailure"));
        reason->setWordWrap(true);
        reason->setStyleSheet(QStringLiteral("color: #F87171; font-size: 10px;"));
        texts->addWidget(reason);
    }
    // The stretch gives the texts all the spare width, which keeps the buttons at the right edge.
    line->addLayout(texts, 1);

    m_toggle = new QPushButton(running ? QStringLiteral("Stop") : QStringLiteral("Start"), this);
    m_toggle->setFlat(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 10px; font-weight: 500; border: none; }")
                                .arg(running ? u"#F59E0B" : u"#34C759"));
    m_delete = new QPushButton(Symbols::icon(QStringLiteral("trash"), QColor(0x6E, 0x6E, 0x6E)), QString(), this);
    m_delete->setFlat(true);
    m_delete->setIconSize(QSize(10, 10));
    m_delete->setToolTip(QStringLiteral("Delete"));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_toggle);
    buttons->addWidget(m_delete);
    line->addLayout(buttons);

    // `running` is copied, so a click does what the label said when the row was built. A callback
    // that was left unset makes the click do nothing.
    connect(m_toggle, &QPushButton::clicked, this, [this, running] {
        const auto &action = running ? onStop : onStart;
        if (action)
            action();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (onDelete)
            onDelete();
    });
}

} // namespace obre

#include "moc_KubernetesPortForwardRow.cpp"
