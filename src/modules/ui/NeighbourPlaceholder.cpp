#include "modules/ui/NeighbourPlaceholder.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

NeighbourPlaceholder::NeighbourPlaceholder(const QString &viewName, const QString &sentence, const QString &detail,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(viewName);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    // The detail goes on a line of its own, because `sentence()` reads back only the text before
    // the first line break. With a detail of "web-1" the label has two lines and `sentence()`
    // returns the first.
    m_label = new QLabel(detail.isEmpty() ? sentence : sentence + QStringLiteral("\n") + detail, this);
    m_label->setTextFormat(Qt::PlainText); // the detail may be a session name
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color: #8E8E8E; font-size: 12px;"));
    layout->addWidget(m_label);
}

QString NeighbourPlaceholder::sentence() const
{
    return m_label->text().section(QLatin1Char('\n'), 0, 0);
}

void NeighbourPlaceholder::setCloseAction(std::function<void()> close)
{
    // As a modal's card the whole placeholder is the card, its button inside it.
    setAttribute(Qt::WA_StyledBackground);
    auto *button = new QPushButton(QStringLiteral("Close"), this);
    button->setDefault(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #E5E5E5; border: 1px solid #4A4B50;"
                                         " border-radius: 6px; padding: 4px 16px; }"));
    connect(button, &QPushButton::clicked, this, [close = std::move(close)] { close(); });
    // The cast relies on the constructor having installed a QVBoxLayout. Each call appends another
    // button, so one call per placeholder is enough.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(button, 0, Qt::AlignHCenter);
}

} // namespace obre

#include "moc_NeighbourPlaceholder.cpp"
