#include "sessionimport/ui/ImportRowEditor.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;


ImportRowEditor::ImportRowEditor(SSHImportState &state, QUuid rowId, std::function<QList<Session>()> sessions,
                                 QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_rowId(rowId)
    , m_sessions(std::move(sessions))
{
    ImportPreviewRow row;
    for (const ImportPreviewRow &r : state.previewRows())
        if (r.id == rowId)
            row = r;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(sheetParts::text(QStringLiteral("Edit Row"), 10, hex(secondaryText), QFont::DemiBold));

    m_name = editorField(QStringLiteral("Display Name"), row.displayName);
    m_host = editorField(QStringLiteral("Host"), row.host);
    m_port = editorField(QStringLiteral("Port"), row.portStr);
    m_port->setFixedWidth(70);
    m_user = editorField(QStringLiteral("Username"), row.username);
    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    first->addLayout(labelled(QStringLiteral("Display Name"), m_name), 1);
    first->addLayout(labelled(QStringLiteral("Host"), m_host), 1);
    first->addLayout(labelled(QStringLiteral("Port"), m_port));
    first->addLayout(labelled(QStringLiteral("Username"), m_user), 1);
    column->addLayout(first);

    m_environment = new QComboBox;
    m_environment->setFixedWidth(120);
    m_environment->setAccessibleName(QStringLiteral("Environment"));
    for (EnvironmentID environment : allEnvironments)
        m_environment->addItem(displayName(environment), toRaw(environment));
    m_environment->setCurrentIndex(m_environment->findData(row.rawEnvironment));
    m_subgroup = editorField(QStringLiteral("Subgroup"), row.subgroup);
    auto *second = new QHBoxLayout;
    second->setSpacing(12);
    second->addLayout(labelled(QStringLiteral("Environment"), m_environment));
    second->addLayout(labelled(QStringLiteral("Subgroup"), m_subgroup), 1);
    column->addLayout(second);

    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](ImportPreviewRow &r) { r.displayName = text; }, false); });
    connect(m_host, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](ImportPreviewRow &r) { r.host = text; }, true); });
    connect(m_port, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](ImportPreviewRow &r) { r.portStr = text; }, true); });
    connect(m_user, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](ImportPreviewRow &r) { r.username = text; }, true); });
    connect(m_subgroup, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](ImportPreviewRow &r) { r.subgroup = text; }, false); });
    connect(m_environment, &QComboBox::activated, this, [this](int index) {
        const QString value = m_environment->itemData(index).toString();
        edit([&](ImportPreviewRow &r) { r.rawEnvironment = value; }, true);
    });
}

void ImportRowEditor::edit(const std::function<void(ImportPreviewRow &)> &change, bool recheck)
{
    for (const ImportPreviewRow &current : m_state.previewRows())
        if (current.id == m_rowId) {
            ImportPreviewRow row = current;
            change(row);
            if (row.displayName == current.displayName && row.host == current.host && row.portStr == current.portStr
                && row.username == current.username && row.rawEnvironment == current.rawEnvironment
                && row.subgroup == current.subgroup)
                return;
            if (recheck)
                m_state.editRow(row, m_sessions());
            else
                m_state.setRow(row);
            return;
        }
}

void ImportRowEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill(hex(background));
    fill.setAlphaF(0.7);
    painter.fillRect(rect(), fill);
    QColor edge(hex(line));
    edge.setAlphaF(0.3);
    painter.fillRect(QRect(0, 0, width(), 1), edge);
    painter.fillRect(QRect(0, height() - 1, width(), 1), edge);
}

} // namespace obre

#include "moc_ImportRowEditor.cpp"
