#include "kubernetes/ui/inspector/ConfigMapPreview.h"

#include "files/editor/ui/EditorHostView.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspShapes.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace obre {

ConfigMapPreview::ConfigMapPreview(MonacoHostStore *editors, QWidget *parent)
    : QWidget(parent)
    , m_empty(new QWidget(this))
{
    setObjectName(QStringLiteral("ConfigMapPreview"));
    setFixedHeight(previewHeight);
    auto *layers = new QStackedLayout(this);
    layers->setStackingMode(QStackedLayout::StackAll);
    m_empty->setObjectName(QStringLiteral("ConfigMapPreviewEmpty"));
    m_empty->setAttribute(Qt::WA_StyledBackground);
    m_empty->setStyleSheet(QStringLiteral("#ConfigMapPreviewEmpty { background: #0D1117; }"));
    auto *column = new QVBoxLayout(m_empty);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(new InspSymbol(QStringLiteral("doc.text"), withOpacity(InspStyle::tertiary, 0.6), 16, m_empty),
                      0, Qt::AlignHCenter);
    auto *text = new InspText(QStringLiteral("No data keys"), inspFont(11), InspStyle::secondary, m_empty);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch(1);
    layers->addWidget(m_empty);
    if (editors) {
        m_editor = new PersistentMonacoView(QStringLiteral("configmap-preview"), *editors, this);
        layers->addWidget(m_editor);
    }
    m_empty->raise();
}

void ConfigMapPreview::show(const ConfigMapPreviewText &preview)
{
    if (m_editor)
        m_editor->setDocument({preview.text, preview.language, false, QStringLiteral("obre-monaco://configmap-preview")});
    m_empty->setVisible(preview.showsEmptyLayer);
    m_empty->raise();
}

} // namespace obre

#include "moc_ConfigMapPreview.cpp"
