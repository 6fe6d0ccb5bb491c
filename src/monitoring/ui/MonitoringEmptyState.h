#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace obre {

// The centred placeholder of an empty monitoring list: icon, title, message and, when both
// a label and an action are given, one button.
class MonitoringEmptyState : public QWidget {
    Q_OBJECT
public:
    MonitoringEmptyState(const QString &icon, const QString &title, const QString &message,
                         std::optional<QString> actionLabel = std::nullopt, std::function<void()> action = {},
                         QWidget *parent = nullptr);

    QPushButton *actionButton() const { return m_button; }

private:
    QPushButton *m_button = nullptr;
};

} // namespace obre
