#pragma once

#include "app/AddressBarModel.h"
#include "model/Session.h"
#include "platform/ui/Motion.h"
#include "web/WebSecurityState.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace obre {

class SecurityIndicator;
class SuggestionDropdown;
class ToolbarButton;
class ZoomControlView;

// What the toolbar hands the address bar for the selected tab.
struct AddressBarInputs {
    std::optional<Session> session;
    std::optional<QString> currentPath;
    // A program tab reaching a cluster: the cluster, then the tab's title, in place of the
    // placeholder session's "Local terminal on this device".
    std::optional<QString> cluster;
    bool isFavorite = false;
    bool isFilesContext = false;
    std::optional<QString> webDisplayURL;
    std::optional<QString> localFilePath;
    WebSecurityState webSecurityState;
    bool canOpenExternal = false;

    // Path edits are possible for an SSH session outside a web tab.
    bool canEditPath() const { return !webDisplayURL && session && session->type == SessionType::ssh; }
    // What the copy button copies; nothing when there is nothing to copy.
    std::optional<QString> copyText(bool isEditing, const QString &editText) const;
};

// The capsule in the middle of the toolbar: where the selected tab is, and for an SSH
// session an editable path with directory completion. Beside it the copy, zoom and
// favourite (or open-in-browser) buttons; a web tab's connection security on its left.
class SessionAddressBar : public QWidget {
    Q_OBJECT
public:
    explicit SessionAddressBar(QWidget *parent = nullptr);
    ~SessionAddressBar() override;

    void setInputs(const AddressBarInputs &inputs);
    const AddressBarInputs &inputs() const { return m_inputs; }
    AddressBarModel &model() { return m_model; }
    QLineEdit *field() const { return m_field; }
    // The capsule's fill as drawn now, and the one it moves to: lit while editing or hovered.
    QColor capsuleColor() const { return m_capsule.color(); }
    QColor capsuleTarget() const { return m_capsule.target().value<QColor>(); }
    // The border now: its colour and width move with the fill.
    QColor borderColor() const { return m_borderColor.color(); }
    double borderWidth() const { return m_borderWidth.number(); }
    bool isZoomPopupShown() const;

    std::function<void()> onOpenExternal;
    std::function<void()> onToggleFavorite;

    // The text a display-mode bar shows, for tests and tooltips.
    QString displayText() const;

    static constexpr int zoomPopupMs = 2000;
    static constexpr int copiedMarkMs = 1500;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncFromModel();
    void followCapsule();
    void copyCurrentValue();
    void toggleZoomPopup();
    void showZoomPopupBriefly();
    void placeZoomPopup();
    void refreshButtons();

    AddressBarInputs m_inputs;
    AddressBarModel m_model;
    bool m_hovered = false;
    MotionValue m_capsule{Motion::easeInOut(0.1)};
    MotionValue m_borderColor{Motion::easeInOut(0.1)};
    MotionValue m_borderWidth{Motion::easeInOut(0.1)};
    bool m_copied = false;
    QWidget *m_lock;
    SecurityIndicator *m_security;
    QWidget *m_display;
    QLineEdit *m_field;
    ToolbarButton *m_copy;
    ToolbarButton *m_zoom;
    ToolbarButton *m_star;
    ToolbarButton *m_open;
    QWidget *m_trailingGap;
    QWidget *m_gap;
    SuggestionDropdown *m_dropdown = nullptr;
    QWidget *m_zoomPopup = nullptr;
    ZoomControlView *m_zoomControl = nullptr;
    QTimer m_zoomDismiss;
};

} // namespace obre
