/*
 * Runs a line-oriented shell in a pod's container and shows its output, with one button that both
 * connects and kills. A connect passes the action service's admission in a coroutine, then hands a
 * command to the exec view model, whose signals drive everything drawn here. The view model owns
 * the full output text; the panel keeps just the part not yet drawn and flags about messages of
 * its own. New output is collected and drawn on a timer, while a reset redraws at once. With an
 * empty command field, the end of one shell may start the next candidate, so the fallback state
 * must be cleared before a deliberate stop.
 */
#include "kubernetes/ui/drawer/KubernetesExecPanel.h"
#include "platform/ui/DesignFont.h"

#include "kubernetes/workspace/PodExecViewModel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Green marks shell output and Connect, red marks this panel's errors and Kill, and grey marks the
// placeholder texts and the trash icon.
const QColor connectGreen(0x34, 0xC7, 0x59);
const QColor killRed(0xF8, 0x71, 0x71);
const QColor quiet(0xA0, 0xA0, 0xA0);
constexpr int drawIntervalMs = 16; // output is drawn at most once a frame

} // namespace

// The view model is held by reference, so it must outlive the panel. Its session can already be
// running or have output when the panel is built; the last call of the constructor draws that
// state.
KubernetesExecPanel::KubernetesExecPanel(const QUuid &clusterId, PodExecViewModel &execVM, Services services,
                                         QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_vm(execVM)
    , m_services(std::move(services))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(u"execToolbar"_s);
    toolbar->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the background on the bar itself; a bare declaration
    // would cascade to the picker and buttons inside it.
    toolbar->setStyleSheet(u"#execToolbar { background: #191A1B; border: none; }"_s);
    HairlineOutline::apply(toolbar, QColor(0x34, 0x37, 0x3F), 0, HairlineOutline::Edges::bottom);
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
    commandBox->setStyleSheet(u"#execCommandBox { background: #191A1B; border-radius: 4px; }"_s);
    commandBox->setMaximumWidth(120);
    auto *commandRow = new QHBoxLayout(commandBox);
    commandRow->setContentsMargins(5, 1, 5, 1);
    commandRow->setSpacing(4);
    auto *terminalSymbol = new QLabel(commandBox);
    terminalSymbol->setPixmap(Symbols::icon(u"terminal"_s, QColor(0x6E, 0x6E, 0x6E)).pixmap(9, 9));
    commandRow->addWidget(terminalSymbol);
    // The field starts filled, so the search through fallback shells begins only after the user
    // has emptied it.
    m_command = new QLineEdit(u"/bin/sh"_s, commandBox);
    m_command->setPlaceholderText(u"auto"_s);
    m_command->setFrame(false);
    m_command->setToolTip(u"Command to run; empty: the first shell the container has"_s);
    m_command->setStyleSheet(u"QLineEdit { background: transparent; color: #E8E8E8; font-size: %1; }"_s.arg(designFontSizeValue(10.5)));
    commandRow->addWidget(m_command, 1);
    row->addWidget(commandBox, 1);
    row->addStretch(1);

    m_connect = new QToolButton(toolbar);
    m_connect->setAutoRaise(true);
    m_connect->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_connect);
    m_trash = new QToolButton(toolbar);
    m_trash->setAutoRaise(true);
    m_trash->setCursor(Qt::PointingHandCursor);
    m_trash->setIcon(Symbols::icon(u"trash"_s, quiet));
    m_trash->setIconSize({11, 11});
    m_trash->setToolTip(u"Clear output"_s);
    m_trash->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    row->addWidget(m_trash);
    column->addWidget(toolbar);

    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(u"execOut"_s);
    m_output->setReadOnly(true);
    // Nothing in the drawer is selectable text.
    m_output->setTextInteractionFlags(Qt::NoTextInteraction);
    m_output->setFrameShape(QFrame::NoFrame);
    m_output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // An undo history would hold on to the inserted output, which nobody can undo in a read-only
    // view.
    m_output->setUndoRedoEnabled(false);
    column->addWidget(m_output, 1);

    auto *inputRow = new QWidget(this);
    inputRow->setObjectName(u"execInputRow"_s);
    inputRow->setAttribute(Qt::WA_StyledBackground);
    inputRow->setStyleSheet(
        u"#execInputRow { background: rgba(0,0,0,0.85); border: none; }"_s);
    HairlineOutline::apply(inputRow, QColor(52, 199, 89, 51), 0, HairlineOutline::Edges::top);
    auto *inputLine = new QHBoxLayout(inputRow);
    inputLine->setContentsMargins(8, 4, 8, 4);
    inputLine->setSpacing(6);
    m_prompt = new QLabel(u"$"_s, inputRow);
    m_prompt->setStyleSheet(u"color: #34C759; font-size: %1; background: transparent;"_s.arg(designFontSizeValue(10.5)));
    inputLine->addWidget(m_prompt);
    m_input = new QLineEdit(inputRow);
    m_input->setFrame(false);
    m_input->setStyleSheet(u"QLineEdit { background: transparent; color: #E8E8E8; font-size: %1; }"_s.arg(designFontSizeValue(10.5)));
    inputLine->addWidget(m_input, 1);
    column->addWidget(inputRow);
    setFocusProxy(m_input); // the tab shown: type into the shell

    // Single shot, and started only when idle: chunks that arrive within one interval are drawn
    // together, and a steady stream cannot keep pushing the drawing back.
    m_drawTimer.setSingleShot(true);
    m_drawTimer.setInterval(drawIntervalMs);
    connect(&m_drawTimer, &QTimer::timeout, this, &KubernetesExecPanel::flushAppended);
    connect(m_connect, &QToolButton::clicked, this, &KubernetesExecPanel::toggleConnection);
    connect(m_trash, &QToolButton::clicked, this, &KubernetesExecPanel::clearOutput);
    connect(m_input, &QLineEdit::returnPressed, this, &KubernetesExecPanel::sendInput);
    connect(&m_vm, &PodExecViewModel::outputReset, this, &KubernetesExecPanel::refreshOutput);
    connect(&m_vm, &PodExecViewModel::outputAppended, this, [this](const QString &text) {
        m_appended += text;
        if (!m_drawTimer.isActive())
            m_drawTimer.start();
    });
    // Text has gone from the front, so appending would leave stale lines on show. The pending part
    // is dropped because the full redraw reads it from the view model's output.
    connect(&m_vm, &PodExecViewModel::outputTrimmed, this, [this] {
        m_redrawAll = true;
        m_appended.clear();
        if (!m_drawTimer.isActive())
            m_drawTimer.start();
    });
    connect(&m_vm, &PodExecViewModel::runningChanged, this, &KubernetesExecPanel::handleRunningChange);
    refreshOutput();
}

void KubernetesExecPanel::setPod(const QString &namespaceName, const QString &pod, const QStringList &containers,
                                 const QString &chosen)
{
    // Compared before the members are overwritten. The picker's choice below must likewise be read
    // before clear() empties it.
    const bool samePod = pod == m_pod && namespaceName == m_namespace;
    m_namespace = namespaceName;
    m_pod = pod;
    // The same pod again (a refreshed object) keeps the user's choice.
    const QString keep = m_containers->currentText();
    m_containers->clear();
    m_containers->addItems(containers);
    const QString pick = samePod && containers.contains(keep) ? keep : chosen;
    // indexOf gives -1 for a name that is not in the list, which becomes 0, the first container.
    // With containers "app" and "proxy" and a pick of "proxy" the index is 1; with an unknown pick
    // it is 0.
    m_containers->setCurrentIndex(std::max<int>(0, int(containers.indexOf(pick))));
    m_containers->setVisible(!containers.isEmpty());
    // Only the panel's own message goes with the old pod. Output of a real shell stays, and a
    // running shell is not stopped by choosing another pod.
    if (!samePod && m_showsOwnMessage && !m_vm.running())
        clearOutput();
    refreshControls();
}

QString KubernetesExecPanel::namespaceName() const
{
    // An empty namespace counts as "default" wherever a pod is addressed, so that session target,
    // admission and audit entry agree.
    return m_namespace.isEmpty() ? u"default"_s : m_namespace;
}

QString KubernetesExecPanel::container() const
{
    return m_containers->currentText();
}

bool KubernetesExecPanel::sessionIsHere() const
{
    // The target has the form namespace/pod, for example "default/web-0". The container is not
    // part of it, so another container picked in the same pod still counts as here.
    return m_vm.target() == namespaceName() + u'/' + m_pod;
}

void KubernetesExecPanel::toggleConnection()
{
    if (m_vm.running()) {
        // Cleared first: the running change that follows must not start the next shell.
        m_pendingFallbackShells.clear();
        m_inAutoShellMode = false;
        m_vm.stop();
        return;
    }
    connectExec();
}

KubernetesAPIClient *KubernetesExecPanel::client() const
{
    return m_services.client ? m_services.client(m_clusterId) : nullptr;
}

void KubernetesExecPanel::connectExec()
{
    // A cluster without a live connection: Connect does nothing.
    if (m_admitting || !m_services.actions || m_pod.isEmpty() || !client())
        return;
    // The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its
    // handle. The outcome is reported by connectFinished.
    admitAndStart();
}

QCoro::Task<> KubernetesExecPanel::admitAndStart()
{
    // The panel can be destroyed while admission is awaited, so no member may be touched after the
    // co_await until this pointer has been checked.
    QPointer<KubernetesExecPanel> self = this;
    const QPointer<KubernetesActionService> actions = m_services.actions;
    // Copies of what is being admitted, since setPod may change the members during the wait.
    const QString pod = m_pod;
    const QString where = namespaceName();
    // Set before the wait: it disables Connect and makes connectExec return, so one admission runs
    // at a time.
    m_admitting = true;
    refreshControls();
    QCoro::Task<std::optional<K8sActionError>> admitting = actions->admitShell({m_clusterId, u"Pod"_s, where, pod});
    const std::optional<K8sActionError> refused = co_await admitting;
    if (!self)
        co_return;
    m_admitting = false;
    refreshControls();
    if (refused) {
        showError(refused->description());
        emit connectFinished(false);
        co_return;
    }
    // Approved for that pod only: another pod chosen meanwhile needs its own Connect.
    if (pod != m_pod || where != namespaceName()) {
        emit connectFinished(false);
        co_return;
    }
    // A shell still running (of this or another pod) ends first; its end starts nothing.
    m_inAutoShellMode = false;
    m_pendingFallbackShells.clear();
    m_vm.stop();
    if (m_command->text().isEmpty()) {
        m_inAutoShellMode = true;
        // takeFirst needs a non-empty list, so k8sFallbackShells() must name at least one shell.
        m_pendingFallbackShells = k8sFallbackShells();
        start(m_pendingFallbackShells.takeFirst());
    } else {
        m_inAutoShellMode = false;
        m_pendingFallbackShells.clear();
        start(execCommandArguments(m_command->text()));
    }
    // True means that the command was handed to the view model; whether the shell really opens
    // shows later through runningChanged.
    emit connectFinished(true);
}

void KubernetesExecPanel::start(const QStringList &command)
{
    m_vm.start(client(), m_pod, namespaceName(), container(), command);
    refreshControls();
}

void KubernetesExecPanel::handleRunningChange(bool running)
{
    refreshControls();
    // refreshControls has just set whether the input is enabled, so a shell of another pod, or a
    // hidden panel, does not take the keyboard focus.
    if (running && isVisible() && m_input->isEnabled())
        m_input->setFocus(Qt::OtherFocusReason);
    if (running || !m_inAutoShellMode)
        return;
    // Only a shell that could not start at all moves on to the next: one that ran and printed
    // something is the container's shell, whatever it printed.
    const std::optional<KubernetesError> &error = m_vm.endError();
    // With candidates A, B and C, A is started first and B and C wait. If A ends without output
    // and with a fitting error, B starts and C waits. If B prints and then exits, the search ends
    // and C is never tried.
    if (!m_vm.printedOutput() && error && execStartNeedsAnotherShell(error->description())) {
        tryNextFallbackShell();
        return;
    }
    m_inAutoShellMode = false;
    m_pendingFallbackShells.clear();
}

void KubernetesExecPanel::tryNextFallbackShell()
{
    if (!client())
        return;
    if (!m_pendingFallbackShells.isEmpty()) {
        start(m_pendingFallbackShells.takeFirst());
        return;
    }
    // All candidates have failed. The flags are set before setOutput so that a redraw during that
    // call sees them; with m_showsError off the notice is green, not red.
    m_inAutoShellMode = false;
    m_showsError = false;
    m_showsOwnMessage = true;
    m_vm.setOutput(u"[No interactive shell found in container]\n"_s);
    const QString where = namespaceName();
    // One failure entry covers the whole search, not one for each shell tried.
    if (m_services.actions)
        m_services.actions->auditExec(u"kubectl_exec_started"_s, {m_clusterId, u"Pod"_s, where, m_pod},
                                      AuditResult::failure,
                                      u"Exec failed — no interactive shell found in "_s + where + u'/' + m_pod,
                                      std::nullopt, {{u"container"_s, container()}});
}

void KubernetesExecPanel::sendInput()
{
    // Checked here as well as by disabling the field, because this method is public and can be
    // called without the field.
    if (!m_vm.running() || !sessionIsHere())
        return;
    // An empty line still sends a bare newline, as pressing Return in a shell does.
    if (KubernetesExecSession *session = m_vm.session())
        session->send((m_input->text() + u'\n').toUtf8());
    m_input->clear();
}

void KubernetesExecPanel::clearOutput()
{
    m_showsError = false;
    m_showsOwnMessage = false;
    m_vm.setOutput(QString());
}

void KubernetesExecPanel::showError(const QString &text)
{
    // A running session's output is never replaced by a message.
    if (!m_vm.running()) {
        m_showsError = true;
        m_showsOwnMessage = true;
        m_vm.setOutput(u"[error: "_s + text + u"]\n"_s);
    }
}

void KubernetesExecPanel::refreshOutput()
{
    // The view model's output already holds the pending text, so a draw still due would insert it
    // a second time.
    m_drawTimer.stop();
    m_appended.clear();
    m_redrawAll = false;
    const QString &output = m_vm.output();
    const bool empty = output.isEmpty();
    // With a session running or nothing to show, no message of the panel's own can be on show.
    if (m_vm.running() || empty) {
        m_showsError = false;
        m_showsOwnMessage = false;
    }
    m_output->setStyleSheet(
        u"QPlainTextEdit { background: rgba(0,0,0,0.92); color: %1; font-size: 10px; border: none; }"_s.arg(
            (empty ? quiet : m_showsError ? killRed : connectGreen).name()));
    // The placeholders exist only in the widget, never in the view model, so m_vm.output() is what
    // tells whether there is real output.
    m_output->setPlainText(empty ? (m_vm.running() ? u"Connected — type below\n"_s : u"Not connected"_s) : output);
    m_output->verticalScrollBar()->setValue(m_output->verticalScrollBar()->maximum());
    refreshControls();
}

void KubernetesExecPanel::flushAppended()
{
    if (m_appended.isEmpty() && !m_redrawAll)
        return;
    QElapsedTimer drawing;
    drawing.start();
    // The first output replaces the placeholder text, and the capped text replaces all.
    if (m_redrawAll || m_vm.output().size() == m_appended.size()) {
        refreshOutput();
    } else {
        QTextCursor end(m_output->document());
        end.movePosition(QTextCursor::End);
        end.insertText(std::exchange(m_appended, {}));
        m_output->verticalScrollBar()->setValue(m_output->verticalScrollBar()->maximum());
        refreshControls();
    }
    // Under a flood the text is drawn less often, so that drawing takes at most a quarter of
    // the time and the window stays responsive.
    m_drawTimer.setInterval(std::max<int>(drawIntervalMs, int(drawing.elapsed() * 3)));
}

void KubernetesExecPanel::refreshControls()
{
    const bool running = m_vm.running();
    m_connect->setText(running ? u"Kill"_s : u"Connect"_s);
    m_connect->setToolTip(running ? u"End the shell"_s : u"Open a shell in the container"_s);
    // Kill stays available whatever the services or the chosen pod; the other conditions apply
    // only to Connect.
    m_connect->setEnabled(running || (m_services.actions && !m_pod.isEmpty() && !m_admitting));
    m_connect->setStyleSheet(u"QToolButton { color: %1; font-size: 9px; font-weight: 600; border: none; }"_s.arg(
        (running ? killRed : connectGreen).name()));
    m_trash->setVisible(!m_vm.output().isEmpty());
    // Input goes only to the pod on show: a shell still running in another pod is its own.
    const bool here = sessionIsHere();
    m_input->setEnabled(running && here);
    m_input->setPlaceholderText(running && !here ? u"The shell runs in %1 — select that pod to type, or Kill it"_s.arg(
                                                       m_vm.target())
                                                 : QString());
    // A shell that ended without output leaves the connected placeholder behind. refreshOutput
    // calls back into this method, but by then the text reads "Not connected", so the recursion
    // stops there.
    if (!running && m_output->toPlainText() == u"Connected — type below\n"_s)
        refreshOutput();
}

} // namespace obre
