#pragma once

#include "terminal/RemotePathSuggestion.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace obre {

// The editing state of the toolbar's address bar: the path field, its directory completion
// (one lookup at a time, typing debounced, each directory listed once per edit), keyboard
// selection in the dropdown, validation, commit and cancel. The view draws it and forwards
// keys; every effect leaves through the completer and onNavigate. UI thread only.
class AddressBarModel : public QObject {
    Q_OBJECT
public:
    // Lists the entries of one directory (the argument ends in "/"); cancelling the future
    // tells the source the answer is no longer wanted.
    using Completer = std::function<QFuture<QList<RemotePathSuggestion>>(const QString &directory)>;

    static constexpr int typingDelayMs = 80;

    explicit AddressBarModel(QObject *parent = nullptr);
    ~AddressBarModel() override;

    // What the selected tab gives: whether its path can be edited (an SSH session outside a
    // web tab) and the directory it shows.
    void setTarget(bool canEditPath, const std::optional<QString> &currentPath);
    void setCompleter(Completer completer) { m_completer = std::move(completer); }
    std::function<void(const QString &path)> onNavigate;

    bool canEditPath() const { return m_canEditPath; }
    bool isEditing() const { return m_isEditing; }
    const QString &editText() const { return m_editText; }
    const QList<RemotePathSuggestion> &suggestions() const { return m_suggestions; }
    std::optional<qsizetype> selectedIndex() const { return m_selected; }
    bool isFetching() const { return m_isFetching; }
    const std::optional<QString> &invalidPathFeedback() const { return m_invalidFeedback; }
    // The dropdown shows only while editing.
    bool showsDropdown() const { return m_isEditing && m_showDropdown; }

    // Operations, as the view's events call them.
    void beginEditing();
    void setEditText(const QString &text); // typed by the user
    void requestCompletions(const QString &text);
    void acceptSelectedSuggestion();
    void selectSuggestion(const QString &path);
    void commitEditing();
    void cancelEditing();
    // Tab: complete to the selection when there are rows, else list the field's directory.
    void tab();
    // Arrow keys; false when the key is not used (passed on).
    bool moveDown();
    bool moveUp();

    // "Invalid path" for a text that does not start with "/", "~" or ".", holds a shell
    // metacharacter, a command substitution or any control character; nothing otherwise.
    static std::optional<QString> pathValidationError(const QString &text);
    // The directory the dropdown names for the field's text: "/usr/lo" gives "/usr/".
    static QString dropdownDirectory(const QString &text);

signals:
    void changed();

private:
    void fetchCompletions(const QString &query, int delayMs);
    void startLookup(const QString &directoryKey, const QString &prefix);
    void cancelLookup();
    void setSuggestions(QList<RemotePathSuggestion> list);
    static QList<RemotePathSuggestion> filtered(const QList<RemotePathSuggestion> &list, const QString &prefix);

    bool m_canEditPath = false;
    std::optional<QString> m_currentPath;
    Completer m_completer;

    bool m_isEditing = false;
    QString m_editText;
    QList<RemotePathSuggestion> m_suggestions;
    std::optional<qsizetype> m_selected;
    bool m_isFetching = false;
    std::optional<QString> m_invalidFeedback;
    bool m_showDropdown = false;
    QHash<QString, QList<RemotePathSuggestion>> m_dirCache;

    QTimer m_delay;
    QString m_pendingKey;
    QString m_pendingPrefix;
    QFuture<QList<RemotePathSuggestion>> m_lookup;
    quint64 m_generation = 0;
};

} // namespace obre
