#pragma once

#include "automation/OperationRecords.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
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
// Headers and rows are made only once they scroll into view; until then each holds its place
// at the height the ones already made have.
class AutomationOperationCatalogView : public QWidget {
    Q_OBJECT
public:
    explicit AutomationOperationCatalogView(AutomationOperationStore &store, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    // The rows made so far, in list order, as buttons carrying the operation id in "operationId".
    QList<QWidget *> rows() const;
    // Headers and rows the list holds a place for, made or not.
    int placeCount() const { return int(m_places.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Place {
        QWidget *holder = nullptr;
        QWidget *made = nullptr;
        bool isRow = false;
        std::function<QWidget *()> make;
    };

    void rebuild();
    void makeVisiblePlaces();
    QWidget *header(const OperationCatalogSection &section);
    QWidget *row(const Operation &operation, int position);

    AutomationOperationStore &m_store;
    QVBoxLayout *m_chips = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QWidget *m_strip = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<Place> m_places;
    int m_rowHeight = 0;
    int m_headerHeight = 0;
};

} // namespace obre
