/*
 * Builds the dialog that forwards a pod's port, and hands the finished form to the port-forward
 * manager. The constructor takes the port list and first field values from its own copy of the
 * pod, then lays out one of three port inputs: a fixed label, a list or a typed field. Edits flow
 * from the widgets into m_fields, and refresh derives the add button's state from there. The build
 * order matters: handlers use m_local, m_label and m_add, so no signal may reach them before those
 * exist. addForward reads m_fields, not the widgets.
 */
#include "kubernetes/ui/inspector/PodForwardSheet.h"

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = inspFont(9, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #6E6E6E;"));
    return label;
}

QLineEdit *field(const QString &placeholder, const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setFont(inspFont(12));
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: #E8E8E8; background: rgba(52, 55, 63, 0.22);"
                                       " border: none; border-radius: 5px; padding: 7px 10px; }"));
    return edit;
}

} // namespace

// The initialisers run in the order the members are declared. m_pod must come before m_choices and
// m_fields, which read it; the parameter `pod` has been moved from by then.
PodForwardSheet::PodForwardSheet(kube::Pod pod, QUuid clusterId, Services services, QWidget *parent)
    : QDialog(parent)
    , m_pod(std::move(pod))
    , m_clusterId(clusterId)
    , m_services(std::move(services))
    , m_choices(podfacts::portChoices(m_pod))
    , m_fields(podfacts::resetForwardSheet(m_pod))
{
    // The style sheet below selects by this name, which keeps the background on the dialog and off
    // its child widgets.
    setObjectName(QStringLiteral("PodForwardSheet"));
    setWindowTitle(QStringLiteral("Forward Pod Port"));
    setFixedWidth(380);
    setStyleSheet(QStringLiteral("#PodForwardSheet { background: #191A1B; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);

    auto *title = new QLabel(QStringLiteral("Forward Pod Port"), this);
    title->setFont(inspFont(14, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: #E8E8E8;"));
    column->addWidget(title);

    column->addWidget(caption(QStringLiteral("POD"), this));
    auto *podBlock = new QVBoxLayout;
    podBlock->setSpacing(2);
    auto *podLine = new QHBoxLayout;
    podLine->setSpacing(6);
    podLine->addWidget(new InspSymbol(QStringLiteral("shippingbox.fill"), InspStyle::tertiary, 10, this));
    auto *podName = new InspText(kube::nameOrEmpty(m_pod.metadata), inspFont(12, QFont::Medium), InspStyle::primary, this);
    // Ignored lets the layout shrink the name below its full width, so a long one can't push
    // against the fixed width of the sheet.
    podName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    podLine->addWidget(podName, 1);
    podBlock->addLayout(podLine);
    podBlock->addWidget(new InspText(QStringLiteral("namespace: ") + kube::namespaceOrDefault(m_pod.metadata),
                                     inspFont(10), InspStyle::secondary, this));
    column->addLayout(podBlock);

    column->addWidget(caption(QStringLiteral("CONTAINER PORT"), this));
    // With a single port there is nothing to choose: selectedPortIndex stays 0, and both m_ports
    // and m_remote stay null. Users of portList() and remotePortField() must expect that.
    if (m_choices.size() == 1) {
        auto *only = new QLabel(m_choices.first().label(), this);
        only->setObjectName(QStringLiteral("onlyPort"));
        only->setFont(inspFont(12));
        only->setStyleSheet(QStringLiteral("color: #E8E8E8; background: rgba(52, 55, 63, 0.18); border-radius: 5px;"
                                           " padding: 7px 10px;"));
        column->addWidget(only);
    } else if (m_choices.size() > 1) {
        m_ports = new QListWidget(this);
        m_ports->setObjectName(QStringLiteral("ports"));
        m_ports->setAccessibleName(QStringLiteral("Container port"));
        m_ports->setFont(inspFont(12));
        m_ports->setStyleSheet(QStringLiteral("QListWidget { color: #E8E8E8; background: rgba(52, 55, 63, 0.18);"
                                              " border: none; border-radius: 5px; }"
                                              "QListWidget::item { padding: 4px 6px; background: transparent; }"
                                              "QListWidget::item:selected { background: #3B82F6; color: black; }"));
        for (const podfacts::PortChoice &choice : m_choices)
            m_ports->addItem(choice.label());
        // Selected before the signal is connected. The handler writes to m_local and m_label,
        // which are still null at this point.
        m_ports->setCurrentRow(0);
        // Room for at most five rows; longer lists scroll. With 8 ports and a row hint of 20 the
        // height is 5 * (20 + 2) + 6 = 116. The rows must be in place before sizeHintForRow can
        // measure one.
        m_ports->setFixedHeight(int(std::min<qsizetype>(m_choices.size(), 5)) * (m_ports->sizeHintForRow(0) + 2) + 6);
        connect(m_ports, &QListWidget::currentRowChanged, this, [this](int row) {
            // m_fields changes first and the edits copy from it. Their textChanged handlers then
            // write the same text back, so widgets and fields stay equal.
            podfacts::selectPort(m_fields, m_pod, row);
            m_local->setText(m_fields.localPort);
            m_label->setText(m_fields.label);
            refresh();
        });
        column->addWidget(m_ports);
    } else {
        auto *message = new QLabel(
            QStringLiteral("This pod doesn't declare any container ports. Enter the remote port manually."), this);
        message->setWordWrap(true);
        message->setFont(inspFont(11));
        message->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
        column->addWidget(message);
        // Starts empty, so the add button stays disabled until a usable remote port is typed.
        m_remote = field(QStringLiteral("Remote port"), QStringLiteral("remotePort"), this);
        connect(m_remote, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_fields.manualRemotePort = text;
            refresh();
        });
        column->addWidget(m_remote);
    }

    column->addWidget(caption(QStringLiteral("LOCAL PORT"), this));
    m_local = field(QStringLiteral("Local port"), QStringLiteral("localPort"), this);
    // The text is set before connecting, as textChanged would call refresh while m_add is still
    // null.
    m_local->setText(m_fields.localPort);
    connect(m_local, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_fields.localPort = text;
        refresh();
    });
    column->addWidget(m_local);

    column->addWidget(caption(QStringLiteral("LABEL (optional)"), this));
    m_label = field(QStringLiteral("Label"), QStringLiteral("label"), this);
    m_label->setText(m_fields.label);
    // No refresh here: the label has no part in whether a forward can be added.
    connect(m_label, &QLineEdit::textChanged, this, [this](const QString &text) { m_fields.label = text; });
    column->addWidget(m_label);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #F87171;"));
    // Hidden until the manager refuses a forward. After that it stays visible until the sheet
    // closes, and a later refusal replaces its text.
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #A0A0A0; border: none; background: transparent; }"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_add = new QPushButton(QStringLiteral("Add Forward"), this);
    m_add->setObjectName(QStringLiteral("add"));
    // As the default button it is also pressed by Enter in one of the text fields.
    m_add->setDefault(true);
    m_add->setFont(inspFont(12, QFont::DemiBold));
    m_add->setStyleSheet(QStringLiteral("QPushButton { color: black; background: #3B82F6; border: none;"
                                        " border-radius: 7px; padding: 7px 14px; }"
                                        "QPushButton:disabled { color: rgba(0, 0, 0, 0.4);"
                                        " background: rgba(59, 130, 246, 0.4); }"));
    connect(m_add, &QPushButton::clicked, this, &PodForwardSheet::addForward);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    // Gives the button its first state, now that m_add exists and m_fields is filled.
    refresh();
}

PodForwardSheet *PodForwardSheet::present(const kube::Pod &pod, const QUuid &clusterId, Services services,
                                          QWidget *host)
{
    // Parented to the window rather than to `host`, so the modality covers the whole window. A
    // null `host` gives a sheet without parent.
    auto *sheet = new PodForwardSheet(pod, clusterId, std::move(services), host ? host->window() : nullptr);
    // The sheet deletes itself after closing, so a caller that keeps the returned pointer needs to
    // guard it, for example with a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the caller goes on while the sheet is still on screen.
    sheet->open();
    return sheet;
}

void PodForwardSheet::refresh()
{
    m_add->setEnabled(podfacts::canAddForward(m_fields, m_choices));
}

void PodForwardSheet::addForward()
{
    const auto remote = podfacts::remotePort(m_fields, m_choices);
    const auto local = podfacts::portNumber(m_fields.localPort);
    // Checked again because this method is public and can run without the button. `forwards` is a
    // QPointer and turns null when the manager is destroyed; the sheet then stays open unchanged.
    if (!remote || !local || !m_services.forwards)
        return;
    // Stands in when there is no store or it has no record with this id: the manager then gets a
    // record with nothing but the id set.
    KubernetesClusterRecord cluster;
    cluster.id = m_clusterId;
    if (m_services.store)
        for (const KubernetesClusterRecord &record : m_services.store->clusters())
            if (record.id == m_clusterId) {
                cluster = record;
                break;
            }
    PortForwardForm form;
    // An emptied label is filled in here, for example "web:9090" for pod "web" and remote port
    // 9090.
    form.label = podfacts::forwardLabel(m_fields, m_pod, *remote);
    form.labelAsTyped = true;
    form.localPort = local->text();
    form.remotePort = QString::number(*remote);
    form.namespaceName = kube::namespaceOrDefault(m_pod.metadata);
    form.targetKind = QStringLiteral("pod");
    form.targetName = kube::nameOrEmpty(m_pod.metadata);
    const auto added = m_services.forwards->add(cluster, form);
    // A refusal keeps the sheet open with all input, so the user can correct it and try again.
    if (!added) {
        m_error->setText(added.error().description());
        m_error->show();
        return;
    }
    if (m_services.openDrawer)
        m_services.openDrawer(K8sDrawerTab::portForwards);
    // Closing comes last, as it starts the deletion of a sheet made by present.
    accept();
}

} // namespace obre

#include "moc_PodForwardSheet.cpp"
