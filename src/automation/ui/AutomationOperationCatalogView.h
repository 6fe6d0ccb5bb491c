#pragma once

#include "automation/OperationRecords.h"

#include <QWidget>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace obre {

class AutomationOperationStore;

// One domain's operations as the catalog lists them.
struct OperationCatalogSection {
    OperationDomain domain = OperationDomain::infrastructure;
    QList<Operation> operations;
};

// The operations grouped by domain (infrastructure, Kubernetes, operations & incident,
// routine), kept when their title or target label holds the query (spaces and tabs around it
// ignored, any case); a domain with none left has no section.
QList<OperationCatalogSection> operationCatalogSections(const QList<Operation> &operations, const QString &query);
// "inspected 5m ago", or "no runs yet".
QString operationRunLine(const Operation &operation, const OperationSummary &summary, const QDateTime &now);
// The dot of a row: grey without runs, red with critical findings, amber with warnings, else green.
QColor operationStatusColour(const OperationSummary &summary);

// The sidebar's list of automation operations: the environment chips, a search field and one
// section per domain. A click on a row selects that operation in the store; nothing else.
class AutomationOperationCatalogView : public QWidget {
    Q_OBJECT
public:
    explicit AutomationOperationCatalogView(AutomationOperationStore &store, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    // The rows shown, as buttons carrying the operation id in "operationId".
    QList<QWidget *> rows() const { return m_rows; }

private:
    void rebuild();
    QWidget *row(const Operation &operation, int position);

    AutomationOperationStore &m_store;
    QVBoxLayout *m_chips = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QWidget *m_strip = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_rows;
};

} // namespace obre
