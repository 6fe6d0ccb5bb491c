#pragma once

#include "platform/ui/Motion.h"
#include "tunnels/TunnelWizardForm.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace obre {

class AppLogger;
class AuditLogStore;
class FormBadge;
class FormComboBox;
class FormDropdownField;
class FormTextField;
class HistoryStore;
class ServicePresetComboBox;
class TunnelDiagramView;
class TunnelPresetStore;
class TunnelsStore;

// What the wizard reads and changes besides its own form.
struct TunnelWizardContext {
    TunnelsStore &tunnels;
    TunnelPresetStore &presets;
    HistoryStore &recents;
    AuditLogStore &audit;
    AppLogger &log;
    std::function<QList<Session>()> sessions;
    std::function<void(const TunnelConfig &, const Session &)> start;
    // Whether the manager has the tunnel up (active or reconnecting).
    std::function<bool(const QUuid &)> isRunning;
    // Removes the tunnel, stops what still runs of it, and saves.
    std::function<void(const QUuid &)> deleteTunnel;
    std::function<void()> persist;
};

// Creates a new SSH port forward or edits a saved one: forwarding type, diagram, fields,
// presets. Saving validates; a refused form stays open as it was.
class TunnelWizardView : public QWidget {
    Q_OBJECT
public:
    TunnelWizardView(TunnelWizardContext context, std::optional<QUuid> editingId,
                     std::optional<TunnelPreset> pendingPreset, QWidget *parent = nullptr);

    const TunnelWizardForm &form() const { return m_form; }
    std::optional<QUuid> editingId() const { return m_editingId; }

    // The operations behind the buttons and menus.
    bool saveTunnel();
    void confirmDeleteTunnel();
    void loadPreset(const TunnelPreset &preset);
    void saveCurrentAsPreset();
    void deletePreset(const TunnelPreset &preset);
    void setType(TunnelForwardingType type);
    // The saved sessions changed: the session drop-downs offer them as they now stand.
    void refreshSessions();

    // Alerts are asked through this; tests answer them. Returns the button pressed (its text).
    std::function<QString(const QString &title, const QString &message, const QStringList &buttons)> ask;
    // The preset-name prompt; none when cancelled.
    std::function<std::optional<QString>(const QString &initial)> askPresetName;

signals:
    // The tunnel just saved (new or edited), before the wizard closes: the window shows it.
    void saved(const QUuid &tunnelId);
    void closed();

private:
    void buildHeader(QVBoxLayout *outer);
    void buildContent(QVBoxLayout *column);
    // The parts of the content, top to bottom.
    void addLabelAndPortRows(QVBoxLayout *rows, QWidget *fields);
    void addSourceRows(QVBoxLayout *rows, QWidget *fields);
    void addDestinationRows(QVBoxLayout *rows, QWidget *fields);
    void addWebBlock(QVBoxLayout *column, QWidget *host);
    void addSaveButtons(QVBoxLayout *column, QWidget *host);
    void refreshFromForm();
    void restyleSegments();
    void updateVisibility();
    void rebuildPresetsMenu();
    QString defaultAsk(const QString &title, const QString &message, const QStringList &buttons);
    void savePresets();

    TunnelWizardContext m_context;
    std::optional<QUuid> m_editingId;
    TunnelWizardForm m_form;
    bool m_refreshing = false;

    QLabel *m_title = nullptr;
    QPushButton *m_presetsButton = nullptr;
    QList<QPushButton *> m_typeButtons;
    TunnelDiagramView *m_diagram = nullptr;
    FormBadge *m_badge = nullptr;
    FormTextField *m_label = nullptr;
    ServicePresetComboBox *m_localPort = nullptr;
    QWidget *m_remoteRow = nullptr;
    FormDropdownField *m_remoteHost = nullptr;
    FormComboBox *m_remotePort = nullptr;
    FormTextField *m_bind = nullptr;
    QWidget *m_sourceBlock = nullptr;
    QList<QPushButton *> m_sourceButtons;
    MotionValue m_typeMotion{Motion::easeInOut(0.35)};   // the lit forwarding type, by index
    MotionValue m_sourceMotion{Motion::easeInOut(0.15)}; // 0 saved session … 1 direct target
    QWidget *m_directRows = nullptr;
    QLineEdit *m_directHost = nullptr;
    FormComboBox *m_directPort = nullptr;
    FormTextField *m_directUser = nullptr;
    FormDropdownField *m_session = nullptr;
    QWidget *m_destinationBlock = nullptr;
    QLineEdit *m_destination = nullptr;
    FormComboBox *m_destinationPort = nullptr;
    QLabel *m_route = nullptr;
    QWidget *m_webBlock = nullptr;
    QLabel *m_webAddress = nullptr;
    QCheckBox *m_autoStart = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace obre
