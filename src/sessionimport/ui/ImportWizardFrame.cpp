#include "sessionimport/ui/ImportWizardFrame.h"

#include "platform/ui/Motion.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

ImportWizardFrame::ImportWizardFrame(const ImportWizardLook &look, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_dismiss(std::move(dismiss))
    , m_largest(look.largest)
{
    setObjectName(look.objectName);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(look.objectName, hex(background)));
    // A smaller window gets a smaller sheet whose steps scroll, never one cut off at the
    // window's edges.
    setMinimumSize(560, 420);
    setMaximumSize(look.largest);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const WizardHeader head = wizardHeader(look.symbolName, [this] { m_dismiss(); });
    m_header = head.layout;
    m_title = head.title;
    m_subtitle = head.subtitle;
    column->addLayout(m_header);
    column->addWidget(separator(0.25));

    m_stepHolder = new QVBoxLayout;
    m_stepHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_stepHolder, 1);

    m_footerRule = separator(0.25);
    column->addWidget(m_footerRule);
    m_footer = new QWidget;
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(20, 14, 20, 14);
    if (look.footerSpacing >= 0)
        footer->setSpacing(look.footerSpacing);
    m_back = plainButton(look.backTitle, 13, secondaryText);
    connect(m_back, &QPushButton::clicked, this, [this] { goBack(); });
    footer->addWidget(m_back);
    footer->addStretch();
    if (look.cancelButton) {
        QPushButton *cancel = plainButton(QStringLiteral("Cancel"), 13, mutedText);
        connect(cancel, &QPushButton::clicked, this, [this] { m_dismiss(); });
        footer->addWidget(cancel);
    }
    m_forward = new QPushButton;
    m_forward->setDefault(true);
    connect(m_forward, &QPushButton::clicked, this, [this] { goForward(); });
    footer->addWidget(m_forward);
    column->addWidget(m_footer);
}

void ImportWizardFrame::replaceStep(QWidget *step, bool result, std::optional<Motion> motion)
{
    const bool moved = m_stepView != nullptr;
    if (m_stepView) {
        // Later: the old step may be the sender of the change that brought us here.
        m_stepHolder->removeWidget(m_stepView);
        m_stepView->hide();
        m_stepView->deleteLater();
    }
    m_stepView = step;
    m_stepHolder->addWidget(m_stepView);
    m_stepView->show();
    if (moved && motion)
        fadeIn(m_stepView, *motion);
    m_footer->setVisible(!result);
    m_footerRule->setVisible(!result);
    // The old step took the focus with it: the keys stay with the sheet.
    if (result)
        m_stepView->setFocus();
    else if (!isAncestorOf(QApplication::focusWidget()))
        setFocus();
}

} // namespace obre

#include "moc_ImportWizardFrame.cpp"
