#pragma once

#include "files/LocalTextFile.h"
#include "files/editor/EditorLanguage.h"
#include "model/WorkspaceTab.h"
#include "platform/ui/Motion.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace obre {

class MonacoHostStore;
class PersistentMonacoView;

// A tab editing one local text file in the code editor: read off the UI thread, edits marked,
// saved atomically keeping the file's mode, owner and links, reloads guarded against the loss
// of unsaved edits.
class LocalTextFileTabView : public QWidget {
    Q_OBJECT
public:
    LocalTextFileTabView(const WorkspaceTab &tab, MonacoHostStore &editors, QWidget *parent = nullptr);

    // Asked before a reload drops unsaved edits; true discards them. A message box by default.
    std::function<bool(QWidget *parent)> confirmDiscard;
    // Shows the file selected in the desktop's file manager.
    std::function<void(const QString &path)> reveal;

    void load();
    void save();
    void reload();

    bool isDirty() const { return m_editedText != m_diskText; }
    bool isLoading() const { return m_loading; }
    bool isWritable() const { return m_writable; }
    std::optional<QString> loadError() const { return m_loadError; }
    std::optional<QString> saveStatus() const { return m_saveStatus; }
    // The save status fades in and, once its time is up, out.
    const MotionValue &saveStatusShown() const { return m_statusShown; }
    QString editedText() const { return m_editedText; }
    EditorLanguage language() const { return m_language; }
    PersistentMonacoView *editor() const { return m_editor; }

signals:
    void loaded();
    void saveFinished(bool saved);

private:
    QWidget *makeToolbar();
    QWidget *makeLoading();
    QWidget *makeError();
    void applyLoad(const std::expected<LocalTextFile::Content, QString> &result);
    void finishSave(const QString &text, const std::expected<void, QString> &result);
    void showStatus(const QString &message);
    void refresh();
    void sendDocument();

    std::optional<QString> m_path;
    EditorLanguage m_language = EditorLanguage::plainText;
    QString m_diskText;
    QString m_editedText;
    std::optional<QString> m_loadError;
    std::optional<QString> m_readOnlyReason;
    std::optional<QString> m_saveStatus;
    bool m_loading = true;
    bool m_writable = true;
    bool m_saving = false;
    quint64 m_loadGeneration = 0;

    PersistentMonacoView *m_editor = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_dirtyDot = nullptr;
    QLabel *m_readOnlyBadge = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_errorText = nullptr;
    QToolButton *m_saveButton = nullptr;
    QTimer *m_statusTimer = nullptr;
    MotionValue m_statusShown{Motion::easeInOut(0.15)};
};

} // namespace obre
