/*
 * Lets the user add, start, stop and delete the port forwards of one cluster. The sheet gathers
 * the typed fields into a form and hands it, with the cluster's current record, to the port
 * forward manager. The section keeps no list of its own: it reads the forwards for its cluster id
 * from the manager and rebuilds its rows whenever the manager emits changed. Callbacks on the rows
 * go back to the manager by the forward's id. Failed adds show in the sheet, failed starts in a
 * label above the rows.
 */
#include "kubernetes/ui/K8sPortForwardsSection.h"

#include "kubernetes/ui/KubernetesPortForwardRow.h"

#include "kubernetes/ui/K8sWorkspaceState.h"
#include "kubernetes/ui/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "platform/ui/Symbols.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

// The namespace and kind start with usable text, while label, name and both ports start empty;
// setForm can replace all six afterwards.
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
{
    setWindowTitle(QStringLiteral("Add Port Forward"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Add Port Forward"), this);
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    column->addWidget(title);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Label"), m_label);
    form->addRow(QStringLiteral("Namespace"), m_namespace);
    form->addRow(QStringLiteral("Kind"), m_kind);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Local Port"), m_local);
    form->addRow(QStringLiteral("Remote Port"), m_remote);
    column->addLayout(form);
    m_error->setObjectName(QStringLiteral("K8sPortForwardError"));
    m_error->setStyleSheet(QStringLiteral("color: #F87171;"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *addButton = new QPushButton(QStringLiteral("Add"), this);
    addButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(addButton);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The sheet closes only when add succeeds. After a failure it stays open with the typed text
    // intact and the reason shown, so the user can correct a field and press Add again.
    connect(addButton, &QPushButton::clicked, this, [this] {
        if (add())
            accept();
    });
}

// Overwrites every field, including the defaults from the constructor: an empty namespaceName
// leaves the namespace box empty rather than at "default".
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
    // The values are matched by position, and the order differs from that on screen: both ports
    // come before namespace, kind and name. All six are strings, so swapping two would still
    // compile and put text in the wrong field.
    return {m_label->text(), m_local->text(), m_remote->text(), m_namespace->text(), m_kind->text(), m_name->text()};
}

bool K8sAddPortForwardSheet::add()
{
    // The record is looked up at the moment of adding, not when the sheet opens, because the
    // cluster can be removed while the sheet is up.
    const auto record = m_state.record();
    if (!record) {
        m_error->setText(QStringLiteral("The cluster is no longer saved."));
        m_error->show();
        return false;
    }
    // The ports are passed on as typed text; nothing is checked here, and a refusal arrives as the
    // error whose description is shown below.
    const auto added = m_forwards.add(*record, form());
    if (!added) {
        m_error->setText(added.error().description());
        m_error->show();
        return false;
    }
    m_error->hide();
    return true;
}

K8sPortForwardsSection::K8sPortForwardsSection(K8sWorkspaceState &state, KubernetesPortForwardManager &forwards, Confirm confirm,
                                               QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_forwards(forwards)
    , m_confirm(std::move(confirm))
    , m_rows(new QVBoxLayout)
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("K8sPortForwardsSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    m_message->setObjectName(QStringLiteral("K8sPortForwardMessage"));
    m_message->setStyleSheet(QStringLiteral("color: #F59E0B; font-size: 11px;"));
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
    m_rows->setSpacing(4);
    column->addLayout(m_rows);
    column->addStretch(1);
    // Adding, stopping and deleting do not refresh the rows themselves; this connection does it.
    // It has to stay ahead of nothing but the layouts above, which reload fills for the first time
    // just below.
    connect(&forwards, &KubernetesPortForwardManager::changed, this, &K8sPortForwardsSection::reload);
    reload();
}

// Empties the row layout completely, then fills it with either the placeholder or one row per
// forward. No row is updated in place, so state and listening port are as fresh as the last
// reload.
void K8sPortForwardsSection::reload()
{
    // Taking index 0 repeatedly works because the remaining items move up, until takeAt returns
    // null. deleteLater keeps a row alive until control is back in the event loop, which matters
    // when the row's own button set off this reload.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt hands over ownership of the layout item, and deleting the item does not delete
        // its widget, so both need their own release.
        delete item;
    }
    const auto forwards = m_forwards.forwards(m_state.clusterId());
    if (forwards.isEmpty()) {
        auto *empty = new QWidget(this);
        auto *column = new QVBoxLayout(empty);
        column->setSpacing(4);
        auto *symbol = new QLabel(empty);
        // The pixmap is requested at the widget's pixel ratio so that it stays sharp: 24 by 24
        // logical pixels become 48 by 48 at a ratio of 2.
        symbol->setPixmap(Symbols::icon(QStringLiteral("arrow.left.arrow.right"), k8sstyle::tertiary)
                              .pixmap(QSize(24, 24), devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        auto *text = new QLabel(QStringLiteral("No port forwards configured"), empty);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 13px; font-weight: 500;"));
        auto *hint = new QLabel(QStringLiteral("Add one to tunnel cluster services to localhost."), empty);
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(QStringLiteral("color: #6E6E6E; font-size: 11px;"));
        column->addSpacing(80);
        column->addWidget(symbol);
        column->addWidget(text);
        column->addWidget(hint);
        auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus"), k8sstyle::accent),
                                    QStringLiteral("Add Port Forward"), empty);
        add->setFlat(true);
        add->setStyleSheet(QStringLiteral("color: #3B82F6; font-size: 11px; font-weight: 500; border: none;"));
        connect(add, &QPushButton::clicked, this, &K8sPortForwardsSection::addRequested);
        column->addWidget(add, 0, Qt::AlignHCenter);
        // The placeholder sits in the same layout as the rows, so the next reload clears it in the
        // same way.
        m_rows->addWidget(empty);
        return;
    }
    for (const kube::KubernetesPortForward &forward : forwards) {
        // The callbacks outlive this loop and the local list, so they capture a copy of the id
        // rather than a reference to the forward.
        const QUuid id = forward.id;
        auto *row = new KubernetesPortForwardRow(forward, m_forwards.state(id), m_forwards.listeningPort(id), this);
        row->onStart = [this, id] { startForward(id); };
        row->onStop = [this, id] { m_forwards.stop(id); };
        row->onDelete = [this, id] { deleteForward(id); };
        m_rows->addWidget(row);
    }
}

void K8sPortForwardsSection::startForward(const QUuid &id)
{
    // A cluster without a record does not block the start; the manager then gets a null context
    // name. The message label lies outside the row layout, so an error survives a reload until a
    // later start succeeds.
    const auto record = m_state.record();
    const auto started = m_forwards.start(id, record ? record->contextName : QString());
    m_message->setVisible(!started);
    if (!started)
        m_message->setText(started.error().description());
}

// A forward that is not running is removed at once; a running one only after the user confirms.
void K8sPortForwardsSection::deleteForward(const QUuid &id)
{
    if (!m_forwards.isRunning(id)) {
        m_forwards.remove(id);
        return;
    }
    // The callback captures the manager's address instead of this, so it depends on the manager
    // being alive when the user answers, but not on this section.
    m_confirm(QStringLiteral("Delete Running Port Forward?"),
              QStringLiteral("This port forward is running. Deleting it stops the forward."),
              QStringLiteral("Stop and Delete"), [forwards = &m_forwards, id] { forwards->remove(id); });
}

} // namespace obre

#include "moc_K8sPortForwardsSection.cpp"
