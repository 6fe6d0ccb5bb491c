/*
 * Lets the user pick a container and a command for a pod and opens a shell there in a terminal
 * tab. setPod() supplies the target, connectExec() turns the fields into a request, and open()
 * awaits the action service's answer before handing a TerminalProgram to the openTerminal
 * callback. The callbacks placed in that program hold the service and the request rather than the
 * panel, so they work after the panel is gone. m_opening allows one opening at a time and, with
 * the services and the pod, decides whether Connect is enabled.
 */
#include "kubernetes/ui/KubernetesExecPanel.h"

#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "platform/ui/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Status colours: green for an opened shell and a usable Connect button, red for a refusal, grey
// for everything else.
const QColor connectGreen(0x34, 0xC7, 0x59);
const QColor failedRed(0xF8, 0x71, 0x71);
const QColor quiet(0xA0, 0xA0, 0xA0);

// A reconnected exec tab runs kubectl again only after the same checks as the first time:
// the connection, the PROD gate and the audit.
QCoro::Task<bool> admitAgain(QPointer<KubernetesActionService> actions, K8sExecRequest request)
{
    // The service may have been destroyed since the tab was opened; the rerun is then refused.
    if (!actions)
        co_return false;
    QCoro::Task<K8sExecResult> opening = actions->openExec(std::move(request));
    const K8sExecResult launch = co_await opening;
    // Only the verdict counts here; the program and arguments in the new launch are not used.
    co_return launch.has_value();
}

} // namespace

// Builds the toolbar with the container picker, command field and Connect button, and below it the
// status text and a fixed hint. Connect stays disabled until setPod() names a pod.
KubernetesExecPanel::KubernetesExecPanel(const QUuid &clusterId, Services services, QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_services(std::move(services))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(u"execToolbar"_s);
    toolbar->setAttribute(Qt::WA_StyledBackground);
    // The selector names the object so that the background and border don't spread to the child
    // widgets.
    toolbar->setStyleSheet(u"#execToolbar { background: #191A1B; border-bottom: 0.5px solid #34373F; }"_s);
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    m_containers = new QComboBox(toolbar);
    m_containers->setMaximumWidth(120);
    m_containers->setToolTip(u"Container"_s);
    row->addWidget(m_containers);

    auto *commandBox = new QWidget(toolbar);
    commandBox->setObjectName(u"execCommandBox"_s);
    commandBox->setAttribute(Qt::WA_StyledBackground);
    commandBox->setStyleSheet(u"#execCommandBox { background: #191A1B; border: 0.5px solid #34373F;"
                              " border-radius: 4px; }"_s);
    commandBox->setMaximumWidth(120);
    auto *commandRow = new QHBoxLayout(commandBox);
    commandRow->setContentsMargins(5, 1, 5, 1);
    commandRow->setSpacing(4);
    auto *terminalSymbol = new QLabel(commandBox);
    terminalSymbol->setPixmap(Symbols::icon(u"terminal"_s, QColor(0x6E, 0x6E, 0x6E)).pixmap(9, 9));
    commandRow->addWidget(terminalSymbol);
    m_command = new QLineEdit(u"/bin/sh"_s, commandBox);
    m_command->setPlaceholderText(u"auto"_s);
    m_command->setFrame(false);
    m_command->setToolTip(u"Command to run; empty: the first shell the container has"_s);
    m_command->setStyleSheet(u"QLineEdit { background: transparent; color: #E8E8E8; font-size: 10.5px; }"_s);
    commandRow->addWidget(m_command, 1);
    row->addWidget(commandBox, 1);
    row->addStretch(1);

    m_connect = new QToolButton(toolbar);
    m_connect->setText(u"Connect"_s);
    m_connect->setAutoRaise(true);
    m_connect->setCursor(Qt::PointingHandCursor);
    m_connect->setToolTip(u"Open a shell in a terminal tab"_s);
    row->addWidget(m_connect);
    column->addWidget(toolbar);

    auto *body = new QWidget(this);
    body->setObjectName(u"execBody"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(u"#execBody { background: rgba(0,0,0,0.92); }"_s);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(10, 8, 10, 8);
    bodyColumn->setSpacing(6);
    m_status = new QLabel(body);
    m_status->setObjectName(u"execOut"_s);
    // Error descriptions are shown here, and plain text keeps any markup in them from being
    // rendered.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyColumn->addWidget(m_status);
    auto *hint = new QLabel(u"The shell opens as kubectl exec in a terminal tab of its own."_s, body);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: #6E6E6E; font-size: 9px; background: transparent;"_s);
    bodyColumn->addWidget(hint);
    bodyColumn->addStretch(1);
    column->addWidget(body, 1);

    connect(m_connect, &QToolButton::clicked, this, &KubernetesExecPanel::connectExec);
    // Return in the command field takes the same path as the button, but isn't blocked when the
    // button is disabled.
    connect(m_command, &QLineEdit::returnPressed, this, &KubernetesExecPanel::connectExec);
    setStatus(u"Not connected"_s, quiet);
    setOpening(false);
}

// Called for a new pod and also when the same one is refreshed. A new pod resets the status line;
// a refresh leaves it as it is.
void KubernetesExecPanel::setPod(const QString &namespaceName, const QString &pod, const QStringList &containers,
                                 const QString &chosen)
{
    // Has to be worked out before the members are overwritten below. The namespace counts too,
    // because pods in two namespaces may share a name.
    const bool samePod = pod == m_pod && namespaceName == m_namespace;
    if (!samePod)
        setStatus(u"Not connected"_s, quiet);
    m_namespace = namespaceName;
    m_pod = pod;
    // The same pod again (a refreshed object) keeps the user's choice.
    const QString keep = m_containers->currentText();
    m_containers->clear();
    m_containers->addItems(containers);
    const QString pick = samePod && containers.contains(keep) ? keep : chosen;
    // indexOf() gives -1 for a name that isn't listed, and max() turns that into the first entry.
    // With containers app and sidecar, a pick of "sidecar" selects index 1 and an unknown or empty
    // pick selects app.
    m_containers->setCurrentIndex(std::max<int>(0, int(containers.indexOf(pick))));
    m_containers->setVisible(!containers.isEmpty());
    // The opening state is unchanged, but the pod may have become set or empty, so the button has
    // to be evaluated again.
    setOpening(m_opening);
}

void KubernetesExecPanel::connectExec()
{
    // Repeats the button's conditions because Return can arrive while Connect is disabled, and
    // open() uses both services without checking them.
    if (m_opening || !m_services.actions || !m_services.openTerminal || m_pod.isEmpty())
        return;
    const QStringList command = execCommandArguments(m_command->text());
    open({m_clusterId, m_namespace.isEmpty() ? u"default"_s : m_namespace, m_pod, m_containers->currentText(),
          command});
}

// Takes the request by value, as the coroutine needs it after connectExec() has returned. Ends by
// emitting openFinished() with the outcome, unless the panel was destroyed during the wait.
QCoro::Task<> KubernetesExecPanel::open(K8sExecRequest request)
{
    QPointer<KubernetesExecPanel> self = this;
    // A local guarded copy, which the program's callbacks can carry beyond the panel's lifetime.
    const QPointer<KubernetesActionService> actions = m_services.actions;
    setOpening(true);
    setStatus(request.command.isEmpty() ? u"Looking for a shell in %1…"_s.arg(request.pod)
                                        : u"Opening a shell in %1…"_s.arg(request.pod),
              quiet);
    QCoro::Task<K8sExecResult> opening = actions->openExec(request);
    const K8sExecResult launch = co_await opening;
    // Everything below touches the panel's members, so this check directly follows the wait.
    if (!self)
        co_return;
    // Released for success and failure alike, so the user can try again or open another shell.
    setOpening(false);
    if (!launch) {
        setStatus(launch.error().description(), failedRed);
        emit openFinished(false);
        co_return;
    }
    TerminalProgram program;
    program.command = terminalProgramCommand(launch->program, launch->arguments);
    // Reports the end of the session with the original request and the launch it led to. The tab
    // may outlive the service, hence the check.
    program.onExit = [actions, request, started = *launch](std::optional<int> exitCode) {
        if (actions)
            actions->execEnded(request, started, exitCode);
    };
    K8sExecRequest again = request;
    again.command = launch->command; // the shell chosen, not a new choice
    // Arguments are copied into admitAgain()'s coroutine frame, so a pending check doesn't depend
    // on this lambda staying alive.
    program.admitRerun = [actions, again] { return admitAgain(actions, again); };
    m_services.openTerminal(u"exec: "_s + launch->title, std::move(program));
    // Passing both values to one arg() call fills them in a single pass, so a "%2" inside the
    // title would stay literal.
    setStatus(u"Shell opened in a terminal tab: %1 (%2)"_s.arg(launch->title, launch->command.join(u' ')),
              connectGreen);
    emit openFinished(true);
}

void KubernetesExecPanel::setStatus(const QString &text, const QColor &colour)
{
    m_status->setText(text);
    m_status->setStyleSheet(u"color: %1; font-size: 10px; background: transparent;"_s.arg(colour.name()));
}

// The one place that sets m_opening and the button's look. The button is enabled only with both
// services, a pod and no opening under way; while opening it is grey and reads "Opening…".
void KubernetesExecPanel::setOpening(bool opening)
{
    m_opening = opening;
    const bool usable = m_services.actions && m_services.openTerminal && !m_pod.isEmpty();
    m_connect->setEnabled(usable && !opening);
    m_connect->setText(opening ? u"Opening…"_s : u"Connect"_s);
    m_connect->setStyleSheet(u"QToolButton { color: %1; font-size: 9px; font-weight: 600; border: none; }"_s.arg(
        (usable && !opening ? connectGreen : quiet).name()));
}

} // namespace obre
