#pragma once

#include "files/local/LocalFileBrowser.h"
#include "files/ui/FileBrowserParts.h"
#include "platform/CoalescedCall.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTableView;
class QToolButton;

namespace obre {

class FittedLabel;
class LocalFileTableModel;

// The pane of a local-files tab: toolbar with the name filter and folder actions, the path
// bar, an error banner, and the listing with a loading overlay. Opening a folder goes into it,
// a text file goes to the editor tab (a large one after a question), anything else to the
// desktop's default application.
class LocalFileBrowserView : public QWidget {
    Q_OBJECT
public:
    enum class LargeFileAnswer { openInEditor, openExternally, cancel };

    LocalFileBrowserView(const QString &startPath, localfiles::LocalFileBrowser::Options options,
                         QWidget *parent = nullptr);

    // Told the folder shown when the pane first shows and after every change of folder.
    std::function<void(const QString &folder)> onPathChanged;
    // Opens a text file in the editor tab; without it every file opens externally.
    std::function<void(const QString &file)> onOpenTextFile;
    // Seams over the desktop; the real ones by default.
    std::function<void(const QString &file)> openExternally;
    std::function<void(const QString &path)> reveal;
    std::function<LargeFileAnswer(QWidget *parent, const QString &file)> askLargeFile;

    localfiles::LocalFileBrowser &browser() { return m_browser; }
    LocalFileTableModel &table() { return *m_model; }
    QTableView *tableView() const { return m_table; }
    QString filterText() const;
    void setFilterText(const QString &text);

    void open(const localfiles::LocalFileItem &item);
    void openSelected();
    void goUp();
    void refresh();
    void revealCurrentFolder();
    void calculateSize(const localfiles::LocalFileItem &item);
    // The row menu for an item: "Open Folder", "Calculate Folder Size", "Reveal in Files".
    QMenu *rowMenu(const localfiles::LocalFileItem &item, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeToolbar();
    QWidget *makeBreadcrumbs();
    QWidget *makeBanner();
    QWidget *makeListing();
    void applyToolbarLayout();
    void rebuildCrumbs();
    void applyFilter();
    // The loading overlay fades in and out.
    void showOverlay(bool shown);
    void showRowMenu(const QPoint &at, bool fromKeyboard);
    void scheduleNameFit();
    void fitNameColumn();

    localfiles::LocalFileBrowser m_browser;
    LocalFileTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QWidget *m_toolbar = nullptr;
    QLabel *m_badgeTitle = nullptr;
    QWidget *m_filterBox = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolButton *m_clearFilter = nullptr;
    QToolButton *m_upButton = nullptr;
    QToolButton *m_revealButton = nullptr;
    QWidget *m_divider = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_moreButton = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    CrumbBar m_crumbs;
    QWidget *m_banner = nullptr;
    FittedLabel *m_bannerText = nullptr;
    QWidget *m_overlay = nullptr;
    bool m_shown = false;
    CoalescedCall m_nameFit{nullptr, [this] { fitNameColumn(); }};
};

} // namespace obre
