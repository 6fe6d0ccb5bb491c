#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/workspace/KubernetesActionService.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

namespace obre {

class EditorHostView;
class ElidedLabel;
class MonacoHostStore;
class MotionValue;
class YAMLDocumentCache;

// An object's YAML as the server has it, editable; "Apply" replaces the object with the
// edited text through the action service (confirmed and gated on PROD, audited); without
// one, through the client's write after a typed confirmation on PROD. Ctrl+R loads the text
// again; a reload that fails keeps the text on screen and says so.
//
// Toolbar: reload (amber and turning while loading), Edit/Cancel (the text is read-only
// until Edit; Cancel puts the loaded text back), Apply while editing, the title, Copy, the
// line count and, where the host offers it, "Open in workspace tab". While nothing is shown
// yet a cover says "Loading YAML…", or shows the error with "Retry"; with no object at all, a
// hint says how to pick one.
//
// The text shows in the code editor (YAML, editable only while editing). Apply and "Open in
// workspace tab" take the editor's live text; when the editor has none to give (its page not
// loaded, no answer), the last text it reported.
class K8sYamlPanel : public QWidget {
    Q_OBJECT
public:
    // Asks the typed confirmation: title, message, the text to type, then runs the action.
    using TypedConfirmation = std::function<void(const QString &title, const QString &message, const QString &expected,
                                                 std::function<void()> onConfirm)>;

    // The editor keeps the text under `documentId` (see documentId()); with `editorHosts`, its
    // page is the store's under that name (kept until the store releases it, taken from the
    // store's spare page when it keeps one), else a page of the panel's own.
    K8sYamlPanel(TypedConfirmation confirm, QWidget *parent = nullptr, MonacoHostStore *editorHosts = nullptr,
                 const QString &documentId = QStringLiteral("drawer-yaml"));

    // Applies go through `actions` for the cluster from now on.
    void setActions(KubernetesActionService *actions, const QUuid &clusterId);
    // Shows an object (path as the API names it); loads its YAML.
    void show(KubernetesAPIClient *client, const K8sWrite &object, bool isProduction);
    // Shows a text without loading: a new object's template (`create`: applied with kubectl
    // through the action service) or a text handed over from elsewhere. Ctrl+R loads the
    // object's own text when it has a path.
    void showText(KubernetesAPIClient *client, const K8sWrite &object, const QString &text, bool create,
                  bool isProduction);
    // The toolbar's object title (a tab names the object in its chip instead).
    void setTitleVisible(bool visible);
    // "Kind · name", or "Create Resource · Kind" for a new object.
    static QString panelTitle(const QString &kind, const QString &name, bool create);
    ElidedLabel *title() const { return m_title; }
    QString documentId() const { return m_documentId; }
    // A YAML tab's text is kept as "yaml-res-<CLUSTER UUID><path>", a new object's tab as
    // "yaml-create-<TAB UUID>"; anything else (the drawer) as "drawer-yaml".
    static QString documentId(bool tab, const QUuid &clusterId, const QString &path, const QUuid &tabId);
    // Offers the Close button ("Cancel" for a new object): `close` ends the host's YAML session.
    void setClose(std::function<void()> close);
    // Forgets the object and its text, and stops any load: nothing is shown.
    void clear();
    // Texts fetched are kept here and shown again without a request; reload drops the entry.
    void setDocumentCache(YAMLDocumentCache *cache);
    // Where Retry and reload find the cluster's client, so that they reach a cluster that
    // connected after the object was shown.
    void setClientSource(std::function<KubernetesAPIClient *()> source);
    // Offers "Open in workspace tab": hands the editor's live text (else the working copy while
    // editing, else the loaded text).
    void setOpenInTab(std::function<void(const K8sWrite &object, const QString &text)> open);
    // Edit on: the text accepts input and Apply shows. Off (Cancel): the loaded text returns.
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    // Puts the shown text on the clipboard (the working copy while editing).
    void copyYAML();
    // "N lines" of the loaded text; empty when there is none.
    static QString lineCountText(const QString &text);
    void apply();
    // Loads the shown object's text again, keeping the current one until the new one arrives.
    void reload();

    EditorHostView *editor() const { return m_editor; }
    // The loaded text and the working copy the editor last reported.
    const QString &yaml() const { return m_loadedText; }
    const QString &editedYAML() const { return m_editedText; }
    QLabel *status() const { return m_status; }
    // The last apply's result, shown over the editor's top-leading corner for a few seconds.
    QLabel *toast() const { return m_toast; }
    QPushButton *applyButton() const { return m_apply; }
    QToolButton *reloadButton() const { return m_reload; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *openInTabButton() const { return m_openInTab; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *lineCount() const { return m_lines; }
    // The editor, the loading cover or the error cover.
    QStackedWidget *content() const { return m_content; }
    QLabel *coverError() const { return m_coverError; }
    QPushButton *retryButton() const { return m_retry; }
    bool isBusy() const { return m_busy; }

signals:
    void loaded();
    void applied(bool ok);

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> write(QByteArray body, quint64 generation);
    QCoro::Task<> applyThroughActions(QString text, quint64 generation);
    void finishApply(const std::expected<QString, QString> &outcome);
    void setStatus(const QString &text, bool isError);
    void hideToast();
    void setLoading(bool loading);
    void startAnotherObject();
    // The reload arrow turned by `angle` degrees, in `colour`.
    void showReloadIcon(double angle, const QColor &colour);
    void showLoaded(const QString &text);
    void updateCover();
    void updateApplyEnabled();
    void updateApplyLabel();
    // The text the editor shows: the working copy while editing, else the loaded text.
    void showInEditor();
    // The editor's live text, or `fallback` when it has none, handed to `then` unless the panel
    // moved on to another object meanwhile.
    void withLiveText(std::function<QString()> fallback, std::function<void(const QString &)> then);
    void applyText(const QString &text);

    enum class Cover { none, loading, error };
    Cover m_cover = Cover::none;
    QString m_error;
    bool m_editing = false;
    YAMLDocumentCache *m_cache = nullptr;
    std::function<void(const K8sWrite &, const QString &)> m_openInTabHandler;
    std::function<void()> m_closeHandler;
    QString m_documentId;
    QString m_editedText;
    // The load generation an Apply waits for the editor's text in; a later load frees Apply.
    std::optional<quint64> m_applyAskedAt;
    QWidget *m_toolbar = nullptr;
    QToolButton *m_reload;
    QVariantAnimation *m_turn;
    MotionValue *m_settle;
    QToolButton *m_edit;
    QToolButton *m_copy;
    QLabel *m_lines;
    QWidget *m_tabDivider;
    QToolButton *m_openInTab;
    QToolButton *m_close;
    QStackedWidget *m_content;
    QLabel *m_coverError;
    QPushButton *m_retry;

    TypedConfirmation m_confirm;
    QPointer<KubernetesActionService> m_actions;
    QUuid m_clusterId;
    QString m_loadedText;
    QPointer<KubernetesAPIClient> m_client;
    std::function<KubernetesAPIClient *()> m_clientSource;
    K8sWrite m_object;
    bool m_production = false;
    bool m_create = false;
    bool m_busy = false;
    // From an apply's start until its toast has had its time: the Apply button stays off.
    bool m_applying = false;
    quint64 m_generation = 0;
    // Counts the objects shown: an apply's toast timer belongs to the object it applied.
    quint64 m_objectSerial = 0;
    ElidedLabel *m_title;
    EditorHostView *m_editor;
    QLabel *m_status;
    QLabel *m_toast;
    QPushButton *m_apply;
};

} // namespace obre
