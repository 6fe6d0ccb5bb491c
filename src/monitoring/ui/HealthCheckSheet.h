#pragma once

#include "monitoring/AppIssue.h"

#include <QDialog>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace obre {

// "Health Check": a spinner with "Checking…" while a check runs, "No report available."
// without a report, else the report's overall status, summary and each check. Its close
// button calls the dismiss action; the owner keeps the state and hands it in.
class HealthCheckSheet : public QDialog {
    Q_OBJECT
public:
    HealthCheckSheet(std::function<void()> onDismiss, QWidget *parent = nullptr);

    void present(const std::optional<HealthCheckReport> &report, bool isRunning);
    // What the body says in words, line by line (tests).
    QStringList bodyLines() const;

protected:
    void reject() override;

private:
    std::function<void()> m_onDismiss;
    QVBoxLayout *m_column;
    QWidget *m_bodyHost = nullptr;
};

} // namespace obre
