#pragma once

#include <QFrame>

namespace obre {

struct KubernetesIssueRef;

// The card of one detected issue: the severity's symbol, the title and up to two lines of the
// message, on a rounded card edged in the severity's colour.
class K8sIssueRow : public QFrame {
    Q_OBJECT
public:
    explicit K8sIssueRow(const KubernetesIssueRef &issue, QWidget *parent = nullptr);

    // The symbol and colour of a severity ("critical", "warning", anything else: info).
    static QString symbolOf(const QString &severity);
    static QColor colorOf(const QString &severity);
};

} // namespace obre
