#pragma once

#include "app/WorkspaceBreadcrumbs.h"

#include <QPointer>
#include <QScrollArea>

class QHBoxLayout;

namespace obre {

class AppState;

// The thin bar under the toolbar naming where the selected tab sits. Rebuilt only when its
// crumbs change.
class BreadcrumbBar : public QScrollArea {
    Q_OBJECT
public:
    explicit BreadcrumbBar(AppState &state, QWidget *parent = nullptr);
    void refresh();
    const QList<WorkspaceBreadcrumbItem> &items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<AppState> m_state;
    QList<WorkspaceBreadcrumbItem> m_items;
    QWidget *m_row;
    QHBoxLayout *m_layout;
};

} // namespace obre
