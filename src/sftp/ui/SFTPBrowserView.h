#pragma once

#include "files/transfer/SFTPTransferCoordinator.h"
#include "files/ui/FileBrowserParts.h"
#include "platform/CoalescedCall.h"
#include "security/EnvironmentSafeguards.h"
#include "sftp/SFTPBrowser.h"
#include "sftp/SFTPDisplayOrder.h"
#include "sftp/ui/SudoPasswordSheet.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QScrollArea;
class QTableView;
class QToolButton;

class QInputDialog;

namespace obre {

class FittedLabel;
class RemoteFileEditorView;
class SFTPDragStaging;
class SFTPFindKey;
class SFTPTableModel;

// The remote file browser of one SSH session: toolbar (filter, deep search, upload, download,
// new file and folder), the path's crumbs, the error banner, the listing, a busy card with the
// transfers' progress and a cancel button, and the remote editor over the listing while a
// file is open. Drags out offer local copies, drops of local files upload; every transfer
// passes the transfer confirmation.
class SFTPBrowserView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<FilesystemTransport> transport;
        QString initialPath = QStringLiteral("/");
        SFTPBrowser::Environment environment;
        SFTPTransferCoordinator *coordinator = nullptr; // its own when null
    };
    enum class NameDialog { rename, newFile, newFolder };

    SFTPBrowserView(Session session, Options options, QWidget *parent = nullptr);

    // The dialog askName shows by default: its message (the item's whole name for a rename)
    // and its question stand in its body, where nothing cuts them, not in the window title.
    static std::unique_ptr<QInputDialog> makeNameDialog(QWidget *owner, NameDialog dialog, const QString &current);
    ~SFTPBrowserView() override;

    // Told the folder shown, once it is listed and after every change.
    std::function<void(const QString &path)> onPathChange;

    // Seams over modal questions; dialogs by default. A remote delete always asks the
    // safeguards' own dialog.
    std::function<void(const SafeguardConfirmation &confirmation, std::function<void()> onConfirm)> confirm;
    std::function<std::optional<QString>(QWidget *parent, NameDialog dialog, const QString &current)> askName;
    std::function<QStringList(QWidget *parent)> chooseUploadFiles;
    std::function<QString(QWidget *parent, const QString &name)> chooseDownloadTarget;

    // The session as saved now (moved to another environment, renamed): the browser's
    // confirmations and texts follow it.
    void followSession(const Session &session);

    SFTPBrowser &browser() { return *m_browser; }
    const Session &session() const { return m_session; }
    SFTPTableModel &table() { return *m_model; }
    QTableView *tableView() const { return m_table; }
    QWidget *dropHighlight() const { return m_dropHighlight; }
    RemoteFileEditorView *editor() const { return m_editor; }
    SFTPTransferCoordinator &coordinator() const { return *m_coordinator; }
    QString filterText() const;
    void setFilterText(const QString &text);
    SFTPSortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SFTPSortOrder order);
    QSet<QString> selection() const { return m_selection; }
    void select(const QSet<QString> &paths);

    void open(const SFTPItem &item);
    void navigate(const QString &path);
    void refresh();
    void goUp();
    void runDeepSearch(const QString &text);
    void uploadFromPanel();
    // One of the selected paths (whichever the set yields first), when the listing still holds it.
    void downloadSelection();
    // `refusal`, when given, is shown again once the files have started: starting them clears
    // the banner, and what was refused must stay in sight.
    void uploadFiles(const QStringList &files, TransferOrigin origin, const QString &refusal = {});
    void download(const SFTPItem &item);
    // Sudo mode: the password sheet for reading the file into the editor, or (after a save
    // location was chosen) into a local file.
    void openAsSudo(const SFTPItem &item);
    void downloadAsSudo(const SFTPItem &item);
    SudoPasswordSheet *sudoSheet() const { return m_sudoSheet; }
    void copyPath(const SFTPItem &item);
    void promptRename(const SFTPItem &item);
    void confirmDelete(const SFTPItem &item);
    void promptNewFile();
    void promptNewFolder();
    void cancelTransfers();
    // The row menu: for an item its actions; for none "New File…" and "New Folder…".
    QMenu *rowMenu(const std::optional<SFTPItem> &item, QWidget *parent);

    // A drag of these items: the remote items and, on demand, local copies.
    QMimeData *dragData(const QList<SFTPItem> &items);
    // A drop on the listing: remote items of other browsers, else local files. False when
    // the data holds neither.
    bool drop(const QMimeData *data);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeToolbar();
    QWidget *makeBreadcrumbs();
    QWidget *makeBanner();
    QWidget *makeCompletionBanner();
    QWidget *makeListing();
    void applyToolbarLayout();
    void rebuildCrumbs();
    void refreshRows();
    void refreshBusy();
    void fitNameColumn();
    void refreshEditor();
    void refreshBanner();
    void refreshCompletion();
    void showRowMenu(const QPoint &at, bool fromKeyboard);
    // Through the transfer confirmation; `refused` runs when it is cancelled or replaced.
    void requestTransfer(const SFTPTransferRequest &request, TransferOrigin origin, std::function<void()> run,
                         std::function<void()> refused = {});
    void stageDrag(const QList<SFTPItem> &items, std::function<void(SFTPDragStaging *)> done);
    // Shows the sheet for the item; `destination` set: a download there, else an open.
    void presentSudoSheet(const SFTPItem &item, const std::optional<QString> &destination);
    QCoro::Task<> authenticateSudo(SFTPItem item, std::optional<QString> destination, QString password);

    Session m_session;
    SFTPBrowser *m_browser = nullptr;
    SFTPTransferCoordinator *m_coordinator = nullptr;
    SFTPTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    SFTPSortOrder m_sortOrder;
    QSet<QString> m_selection;
    bool m_applyingSelection = false;

    QWidget *m_toolbar = nullptr;
    QLabel *m_badgeTitle = nullptr;
    QWidget *m_filterBox = nullptr;
    FileBrowserField m_filterField;
    QLineEdit *m_filter = nullptr;
    SFTPFindKey *m_findKey = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QList<QToolButton *> m_actionButtons;
    QToolButton *m_downloadButton = nullptr;
    QWidget *m_divider = nullptr;
    QToolButton *m_moreButton = nullptr;
    CrumbBar m_crumbs;
    QWidget *m_banner = nullptr;
    FittedLabel *m_bannerText = nullptr;
    QWidget *m_completion = nullptr;
    QLabel *m_completionText = nullptr;
    QWidget *m_sudoButtons = nullptr;
    QPointer<SudoPasswordSheet> m_sudoSheet;
    // One sudo attempt per view: a sheet cancelled during its attempt leaves it running, and a
    // sheet opened meanwhile waits for it.
    bool m_sudoAuthenticating = false;
    QWidget *m_area = nullptr;
    QWidget *m_busy = nullptr;
    QLabel *m_busyCaption = nullptr;
    QProgressBar *m_progress = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QWidget *m_dropHighlight = nullptr;
    QLabel *m_dropTitle = nullptr;
    QLabel *m_dropPath = nullptr;
    RemoteFileEditorView *m_editor = nullptr;
    QList<QPointer<SFTPDragStaging>> m_stagings;
    bool m_shown = false;
    bool m_rowsStale = false; // the rows changed while the view was hidden
    CoalescedCall m_busyRefresh{nullptr, [this] { refreshBusy(); }};
    CoalescedCall m_nameFit{nullptr, [this] { fitNameColumn(); }};
};

} // namespace obre
