/*
 * Collects the settings of a port forward in a dialog and lists a cluster's saved forwards with
 * their current state. The dialog reads its fields through form(), hands them to the manager and
 * closes only when the manager takes them. The list keeps no forwards of its own: reload() drops
 * its rows and builds new ones from the manager whenever that signals a change, and the row
 * buttons call back by id. Both widgets hold the workspace state and the manager by reference, so
 * these must outlive them, and both ask for the cluster's record at each use because it may be
 * gone.
 */
#include "kubernetes/ui/sheets/K8sPortForwardsSection.h"

#include "kubernetes/ui/sidebar/KubernetesPortForwardRow.h"

#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

// Namespace and kind start with usable values, which leaves the name and the two ports for the
// user to fill in.
K8sAddPortForwardSheet::K8sAddPortForwardSheet(K8sWorkspaceState &state, KubernetesPortForwardManager &forwards, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_forwards(forwards)
    , m_label(new QLineEdit(this))
    , m_namespace(new QLineEdit(QStringLiteral("default"), this))
    , m_kind(new QLineEdit(QStringLiteral("service"), this))
    , m_name(new QLineEdit(this))
    , m_local(new QLineEdit(this))
    , m_remote(new QLineEdit(this))
    , m_error(new QLabel(this))
    , m_add(new QPushButton(QStringLiteral("Add"), this))
{
    setWindowTitle(QStringLiteral("Add Port Forward"));
    // Blocks the window the sheet belongs to and leaves the application's other windows usable.
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("K8sAddPortForwardSheet"));
    setFixedWidth(400);
    setStyleSheet(QStringLiteral("#K8sAddPortForwardSheet { background: #191A1B; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *title = new QLabel(QStringLiteral("Add Port Forward"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 14px; font-weight: 600;"));
    column->addWidget(title);
    // A caption over its field; the caption is also the field's placeholder.
    const auto labeledField = [this](const QString &caption, QLineEdit *field) {
        // The layout has no parent yet; the addLayout() call that receives it takes ownership.
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        auto *label = new QLabel(caption, this);
        label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 10px;"));
        box->addWidget(label);
        field->setPlaceholderText(caption);
        field->setStyleSheet(QStringLiteral("QLineEdit { color: #E8E8E8; font-size: 12px; padding: 7px 10px;"
                                            " background: #191A1B; border: 1px solid #34373F; border-radius: 6px; }"));
        box->addWidget(field);
        return box;
    };
    column->addLayout(labeledField(QStringLiteral("Label"), m_label));
    column->addLayout(labeledField(QStringLiteral("Namespace"), m_namespace));
    const auto pair = [&](const QString &first, QLineEdit *firstField, const QString &second, QLineEdit *secondField) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addLayout(labeledField(first, firstField));
        row->addLayout(labeledField(second, secondField));
        return row;
    };
    column->addLayout(pair(QStringLiteral("Kind (svc/pod/deploy)"), m_kind, QStringLiteral("Name"), m_name));
    column->addLayout(pair(QStringLiteral("Local Port"), m_local, QStringLiteral("Remote Port"), m_remote));
    m_error->setObjectName(QStringLiteral("K8sPortForwardError"));
    m_error->setStyleSheet(QStringLiteral("color: #F87171;"));
    m_error->setWordWrap(true);
    // While hidden the label takes no room in the column; add() shows it when the manager gives a
    // reason for refusing.
    m_error->hide();
    column->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #A0A0A0; border: none; }"));
    m_add->setStyleSheet(QStringLiteral("QPushButton { color: black; font-size: 12px; font-weight: 600; padding: 7px 14px;"
                                        " background: #3B82F6; border: none; border-radius: 7px; }"
                                        " QPushButton:disabled { background: rgba(59, 130, 246, 0.4); }"));
    // Return only ends the edit: the forward is made by a click on "Add".
    cancel->setAutoDefault(false);
    m_add->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // add() itself never closes the dialog, so code that calls it directly has to close the sheet
    // on its own.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (add())
            accept();
    });
    // The label, namespace and kind are not watched, since they have no part in whether "Add" is
    // enabled.
    for (QLineEdit *required : {m_name, m_local, m_remote})
        connect(required, &QLineEdit::textChanged, this, &K8sAddPortForwardSheet::updateAddEnabled);
    updateAddEnabled();
}

void K8sAddPortForwardSheet::updateAddEnabled()
{
    // Only emptiness counts here: "abc" as a port enables the button, and add() then turns it
    // away.
    m_add->setEnabled(!m_name->text().isEmpty() && !m_local->text().isEmpty() && !m_remote->text().isEmpty());
}

// Text that differs emits textChanged, so the button follows the new entries without a further
// call. The form's labelAsTyped is not kept: form() sets it to true whatever came in.
void K8sAddPortForwardSheet::setForm(const PortForwardForm &form)
{
    m_label->setText(form.label);
    m_namespace->setText(form.namespaceName);
    m_kind->setText(form.targetKind);
    m_name->setText(form.targetName);
    m_local->setText(form.localPort);
    m_remote->setText(form.remotePort);
}

PortForwardForm K8sAddPortForwardSheet::form() const
{
    // Filled by position: label, local port, remote port, namespace, kind, name, which is not the
    // order on screen. All six are strings, so swapping two would still compile.
    PortForwardForm form{m_label->text(), m_local->text(), m_remote->text(), m_namespace->text(), m_kind->text(),
                         m_name->text()};
    // The label never reaches kubectl: it is kept exactly as typed.
    form.labelAsTyped = true;
    return form;
}

namespace {

// A decimal integer as typed: the whole text, one optional sign, digits, within 64 bits.
bool isDecimalInteger(const QString &text)
{
    // With a sign the digits start at 1, so "+" or "-" alone has as many characters as digitsFrom
    // and is refused below, as is an empty text with 0.
    const qsizetype digitsFrom = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return false;
    // Checked character by character because toLongLong() ignores spaces around a number; " 8080"
    // fails here at its first character.
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    // Digits alone may still be too many: 9223372036854775808 is one above the largest 64-bit
    // value and leaves this false. The port range is not tested here, so "70000" and "-1" both
    // pass.
    bool fits = false;
    (void)text.toLongLong(&fits, 10);
    return fits;
}

} // namespace

bool K8sAddPortForwardSheet::add()
{
    // Ports that are not numbers, or a cluster no longer saved, leave the sheet open with its
    // entries and nothing said. What the form refuses beyond that (a port outside 1…65535, a
    // name that would reach kubectl as an option) says why.
    m_error->hide();
    // One reading of the fields serves both the checks and the save, so what was checked is what
    // is added.
    const PortForwardForm entries = form();
    if (!isDecimalInteger(entries.localPort) || !isDecimalInteger(entries.remotePort))
        return false;
    const auto record = m_state.record();
    if (!record)
        return false;
    const auto added = m_forwards.add(*record, entries);
    if (!added) {
        m_error->setText(added.error().description());
        m_error->show();
        return false;
    }
    return true;
}

K8sPortForwardsSection::K8sPortForwardsSection(K8sWorkspaceState &state, KubernetesPortForwardManager &forwards,
                                               QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_forwards(forwards)
    , m_rows(new QVBoxLayout)
    , m_message(new QLabel(this))
    , m_scroll(new QScrollArea(this))
    , m_empty(new QWidget(this))
{
    setObjectName(QStringLiteral("K8sPortForwardsSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_message->setObjectName(QStringLiteral("K8sPortForwardMessage"));
    m_message->setStyleSheet(QStringLiteral("color: #F59E0B; font-size: 11px; padding: 8px 14px 0 14px;"));
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);

    // reload() reaches this widget again through m_scroll->widget() and makes it the parent of the
    // rows.
    auto *list = new QWidget(m_scroll);
    list->setObjectName(QStringLiteral("K8sPortForwardList"));
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(14, 10, 14, 10);
    listColumn->setSpacing(0);
    m_rows->setSpacing(6);
    listColumn->addLayout(m_rows);
    // The stretch keeps a short list at the top. It lies outside m_rows, so reload() can empty
    // that layout without taking the stretch along.
    listColumn->addStretch(1);
    m_scroll->setWidget(list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, #K8sPortForwardList { background: transparent; }"));
    column->addWidget(m_scroll, 1);

    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(8);
    auto *symbol = new QLabel(m_empty);
    // Drawn at the screen's pixel ratio: at 2.0 the 24 by 24 point symbol has 48 by 48 pixels and
    // stays sharp.
    symbol->setPixmap(Symbols::icon(QStringLiteral("arrow.left.arrow.right"), k8sstyle::tertiary)
                          .pixmap(QSize(24, 24), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("No port forwards configured"), m_empty);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 13px; font-weight: 500;"));
    auto *hint = new QLabel(QStringLiteral("Add one to tunnel cluster services to localhost."), m_empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 11px;"));
    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus"), k8sstyle::accent),
                                QStringLiteral("Add Port Forward"), m_empty);
    add->setFlat(true);
    add->setStyleSheet(QStringLiteral("color: #3B82F6; font-size: 11px; font-weight: 500; border: none;"));
    // The section only signals the wish to add; opening a sheet is left to the receiver.
    connect(add, &QPushButton::clicked, this, &K8sPortForwardsSection::addRequested);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(symbol);
    emptyColumn->addWidget(text);
    emptyColumn->addWidget(hint);
    emptyColumn->addSpacing(4);
    emptyColumn->addWidget(add, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // The empty state and the scroll area have the same stretch, but reload() shows just one of
    // them, which then takes the whole height below the message.
    column->addWidget(m_empty, 1);
    // Later changes arrive by signal; the direct call below fills the list for the first time.
    connect(&forwards, &KubernetesPortForwardManager::changed, this, &K8sPortForwardsSection::reload);
    reload();
}

bool K8sPortForwardsSection::listsAsRunning(const TunnelLifecycleState &state)
{
    using Case = TunnelLifecycleState::Case;
    return state.state == Case::active || state.state == Case::reconnecting;
}

void K8sPortForwardsSection::reload()
{
    // takeAt() gives up the layout item but not its widget, so both need deleting. The widget goes
    // later, because a reload may be set off from a row's own button, and deleting the row at once
    // would destroy an object whose code is still running. A null item ends the loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const auto forwards = m_forwards.forwards(m_state.clusterId());
    m_empty->setVisible(forwards.isEmpty());
    m_scroll->setVisible(!forwards.isEmpty());
    for (const kube::KubernetesPortForward &forward : forwards) {
        const QUuid id = forward.id;
        // Read once, so that the state given to the row and its running flag cannot disagree.
        const TunnelLifecycleState state = m_forwards.state(id);
        auto *row = new KubernetesPortForwardRow(forward, state, m_forwards.listeningPort(id), listsAsRunning(state),
                                                 m_scroll->widget());
        // The callbacks capture the id by value: `forward` refers into a list that ends with this
        // method, while the row lives on.
        row->onStart = [this, id] { startForward(id); };
        row->onStop = [this, id] { m_forwards.stop(id); };
        row->onDelete = [this, id] { deleteForward(id); };
        m_rows->addWidget(row);
    }
}

void K8sPortForwardsSection::startForward(const QUuid &id)
{
    // A cluster no longer saved has no context to name, and one without a kubeconfig file
    // nothing to run with: nothing starts and nothing is said.
    const auto record = m_state.record();
    if (!record || !m_forwards.hasKubeconfig(record->id))
        return;
    const auto started = m_forwards.start(id, record->contextName);
    // A successful start also clears away the message of an earlier failure.
    m_message->setVisible(!started);
    if (!started)
        m_message->setText(started.error().description());
}

// The row is not removed here; it leaves the list at the next reload().
void K8sPortForwardsSection::deleteForward(const QUuid &id)
{
    // At once, running or not: stop, forget its state, drop and save the record.
    m_forwards.remove(id);
}

} // namespace obre

#include "moc_K8sPortForwardsSection.cpp"
