#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace obre {

class K8sLogStreamer;

namespace kube {
struct Pod;
}

// The containers a pod's log can be read from: the named container statuses, else the
// pod's declared containers (never the init containers).
QStringList logContainerNames(const kube::Pod &pod);
// Whether a log line is shown under a search: case ignored as the user's language reads it,
// the search text as typed (neither trimmed nor a pattern).
bool logLineMatches(const QString &line, const QString &search);

// Follows one pod's log over the drawer's streamer: start, stop, container choice and a
// search over the collected lines. Starting belongs to the host (`onStart`), which reads
// `selectedContainer()`.
class KubernetesLogsPanel : public QWidget {
    Q_OBJECT
public:
    enum class Pane { error, loading, empty, list };

    KubernetesLogsPanel(K8sLogStreamer &streamer, std::function<void()> onStart, QWidget *parent = nullptr);

    // The picker shows only for two or more names; the selection is kept without a restart.
    void setContainers(const QStringList &names, const QString &selected);
    QString selectedContainer() const { return m_selected; }
    QString search() const { return m_search; }
    void setSearch(const QString &text);

    Pane pane() const;
    QTextEdit *logList() const { return m_list; }
    QComboBox *containerPicker() const { return m_picker; }
    QLineEdit *searchField() const { return m_searchField; }
    QWidget *searchBar() const { return m_searchBar; }
    QToolButton *clearSearchButton() const { return m_clear; }
    QToolButton *streamButton() const { return m_stream; }
    // "Connecting…", "Live" or empty.
    QString statusText() const;
    QString emptyText() const;
    QString errorText() const;
    QToolButton *reconnectButton() const { return m_reconnect; }

private:
    void refresh();
    void rebuildList();
    void appendLines(qsizetype from);
    void appendPending(bool rebuilt);
    void dropLines(qsizetype count);
    void chooseContainer(int index);

    K8sLogStreamer &m_streamer;
    std::function<void()> m_onStart;
    QString m_selected;
    QString m_search;
    QComboBox *m_picker;
    QWidget *m_connecting;
    QWidget *m_live;
    QToolButton *m_stream;
    QWidget *m_searchBar;
    QLineEdit *m_searchField;
    QToolButton *m_clear;
    QStackedWidget *m_panes;
    QLabel *m_error;
    QToolButton *m_reconnect;
    QLabel *m_empty;
    QTextEdit *m_list;
    QTimer *m_frame; // the next frame's share of the waiting lines
    qsizetype m_shown = 0; // lines in the list
    qsizetype m_rendered = 0; // the streamer's lines already through the list (shown or filtered)
    QColor m_tint;
};

} // namespace obre
