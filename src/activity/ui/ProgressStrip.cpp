#include "activity/ui/ProgressStrip.h"

#include "activity/ui/ActivityStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace obre {

using namespace ActivityStyle;

ProgressStrip::ProgressStrip(const QString &objectName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                      .arg(objectName, QLatin1StringView(background), QLatin1StringView(border)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("progressText"));
    m_text->setFont(textFont(12, QFont::Medium));
    m_text->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                              .arg(QLatin1StringView(primary)));
    row->addWidget(m_text);
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("progressPercent"));
    m_percent->setFont(textFont(12, QFont::Medium));
    m_percent->setStyleSheet(m_text->styleSheet());
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percent->setFixedWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100\u00A0%")) + 4);
    row->addWidget(m_percent);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setMinimumWidth(120);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(QLatin1StringView(border), QLatin1StringView(accent)));
    row->addWidget(m_bar, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("progressCancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                           "border-radius: 6px; padding: 3px 10px; font-size: 12px; }")
                                .arg(QLatin1StringView(primary), QLatin1StringView(border)));
    row->addWidget(m_cancel);
    // Queued, so the click has returned before the work is told to stop.
    connect(m_cancel, &QPushButton::clicked, this, &ProgressStrip::cancelRequested, Qt::QueuedConnection);
    hide();
}

void ProgressStrip::start(const QString &text)
{
    m_text->setText(text);
    m_percent->setText(QStringLiteral("0\u00A0%"));
    m_bar->setValue(0);
    show();
}

void ProgressStrip::setPercent(int percent)
{
    m_bar->setValue(percent);
    m_percent->setText(QStringLiteral("%1\u00A0%").arg(percent));
}

void ProgressStrip::finish()
{
    hide();
}

QString ProgressStrip::text() const
{
    return m_text->text() + QLatin1Char(' ') + m_percent->text();
}

int ProgressStrip::percent() const
{
    return m_bar->value();
}

} // namespace obre

#include "moc_ProgressStrip.cpp"
