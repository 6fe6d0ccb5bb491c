#include "sessionimport/ui/ImageResultStepView.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

ImageResultStepView::ImageResultStepView(SSHImageImportState &state, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = scrollingStack(this, 24, 24);
    column->addStretch();
    importOutcome(column, state.importSummary());
    column->addSpacing(8);
    m_close = new QPushButton(QStringLiteral("Close"));
    styleScreenshotPrimary(m_close);
    connect(m_close, &QPushButton::clicked, this, [onClose] { onClose(); });
    column->addWidget(m_close, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace obre

#include "moc_ImageResultStepView.cpp"
