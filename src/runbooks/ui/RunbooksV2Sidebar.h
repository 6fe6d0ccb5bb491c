#pragma once

#include "runbooks/store/RunbookProjectStore.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class Navigation;
class RunbookExecutionRegistry;
class SidebarRowButton;

// The runbooks section's sidebar: finds a project by name or description, opens it (the
// workbench follows the selection), duplicates or deletes it after a confirmation, and lists
// the runs in flight with what each is doing.
class RunbooksV2Sidebar : public QWidget {
    Q_OBJECT
public:
    // Asks the user; runs the action only when confirmed.
    using Confirm = std::function<void(const QString &title, const QString &message, std::function<void()> onConfirm)>;

    RunbooksV2Sidebar(Navigation &navigation, RunbookProjectStore &store, RunbookExecutionRegistry &registry,
                      QWidget *parent = nullptr);

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    QLineEdit *searchField() const { return m_search; }
    SidebarRowButton *libraryRow() const { return m_library; }
    const QList<SidebarRowButton *> &projectRows() const { return m_projectRows; }
    const QList<SidebarRowButton *> &inFlightRows() const { return m_inFlightRows; }
    // The failure of the last duplicate or delete; empty when none is shown.
    QString errorText() const;

    // What the rows' menus do.
    void openProject(const RunbookProject &project);
    void duplicateProject(const RunbookProject &project);
    void requestDelete(const RunbookProject &project);

    // The projects the query finds, in the store's order.
    static QList<RunbookProject> filterProjects(const QList<RunbookProject> &projects, const QString &query);

private:
    void rebuildProjects();
    void rebuildInFlight();
    void refreshSelection();
    void showError(const QString &text);
    QWidget *sectionHeader(const QString &title, qint64 count, QLabel **countLabel);
    void showMenu(const RunbookProject &project, const QPoint &globalPos);

    Navigation &m_navigation;
    RunbookProjectStore &m_store;
    RunbookExecutionRegistry &m_registry;
    Confirm m_confirm;

    QLineEdit *m_search = nullptr;
    QLabel *m_error = nullptr;
    SidebarRowButton *m_library = nullptr;
    QWidget *m_inFlight = nullptr;
    QVBoxLayout *m_inFlightRowsLayout = nullptr;
    QLabel *m_inFlightCount = nullptr;
    QWidget *m_projects = nullptr;
    QLabel *m_projectsCount = nullptr;
    QScrollArea *m_projectScroll = nullptr;
    QWidget *m_empty = nullptr;
    QList<SidebarRowButton *> m_projectRows;
    QList<QUuid> m_projectRowIds;
    QList<SidebarRowButton *> m_inFlightRows;
};

} // namespace obre
