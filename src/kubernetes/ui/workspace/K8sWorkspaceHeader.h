#pragma once

#include "kubernetes/models/K8sResource.h"
#include "platform/ui/ElidedLabel.h"

#include <QPixmap>
#include <QUuid>
#include <QWidget>

class QLabel;
class QToolButton;
class QPushButton;
class QSpacerItem;
class QVariantAnimation;

namespace obre {

class InspDot;
class K8sClusterMark;
class K8sWorkspaceState;

// The bar over the workspace: "Kubernetes", the environment badge, the status dot and the
// context, the page on screen; the palette button; the namespace button, the server version
// and refresh.
class K8sWorkspaceHeader : public QWidget {
    Q_OBJECT
public:
    K8sWorkspaceHeader(K8sWorkspaceState &state, QWidget *parent = nullptr);

    QLabel *contextLabel() const { return m_context; }
    QLabel *badge() const { return m_badge; }
    // The connection status: a plain 5-point dot in the status colour.
    QWidget *statusDot() const;
    QPushButton *namespaceButton() const { return m_namespace; }
    // The server version, after a 5-point dot in the status colour.
    QLabel *versionChip() const { return m_version; }
    QWidget *versionDot() const;
    // The shortcut at the palette button's trailing edge.
    QLabel *paletteHint() const { return m_paletteHint; }
    QToolButton *refreshButton() const { return m_refresh; }
    // The thin upright rule between the version chip and the refresh button.
    QWidget *controlsRule() const { return m_rule; }
    // How far the refresh arrow is turned, in degrees: it turns once a second while the
    // cluster loads and goes back to rest when it is done.
    qreal refreshTurn() const { return m_refreshTurn; }
    QPushButton *paletteButton() const { return m_palette; }
    K8sClusterMark *providerMark() const { return m_providerMark; }

    void update();
    // While the namespace picker is open the namespace button wears a blue border.
    void setNamespacePickerShown(bool shown);

signals:
    void paletteRequested();
    void namespacePickerRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The palette button's label for its width: the whole label, a shorter one, or the
    // magnifying glass alone, so that a narrow workspace never lays the header's controls over
    // each other.
    void fitPaletteLabel();
    // Too narrow for the whole row (a workspace beside the inspector), the "Kubernetes" word
    // and then the version chip give way, so that the badge and the namespace button are
    // never cut.
    void fitToWidth();
    // The palette button's text stands clear of the glass and, when shown, of the hint.
    void setPaletteInsets(bool withHint);
    void setLoading(bool loading);
    void drawRefreshIcon();
    // The chip and the gap before it come and go together.
    void showVersionChip(bool shown);

    K8sWorkspaceState &m_state;
    QWidget *m_clusterPart;
    QLabel *m_badge;
    InspDot *m_dot;
    ElidedLabel *m_context;
    QLabel *m_kindIcon;
    QLabel *m_kind;
    QPushButton *m_palette;
    QPushButton *m_namespace;
    QLabel *m_version;
    QSpacerItem *m_versionGap = nullptr;
    InspDot *m_versionDot;
    QLabel *m_paletteHint;
    QLabel *m_paletteGlass = nullptr;
    QLabel *m_namespaceCube = nullptr;
    QLabel *m_namespaceChevron = nullptr;
    QToolButton *m_refresh;
    QWidget *m_rule = nullptr;
    K8sClusterMark *m_providerMark;
    QLabel *m_markText;
    bool m_hasVersion = false;
    bool m_loading = false;
    qreal m_refreshTurn = 0;
    // The arrow drawn once per colour and size; each frame of the turn only rotates it.
    QPixmap m_refreshGlyph;
    QString m_refreshGlyphKey;
    QString m_refreshDrawnKey; // the glyph and angle the button's icon shows
    QVariantAnimation *m_spin;   // one turn a second, for ever, while loading
    QVariantAnimation *m_settle; // back to rest once loaded
    QString m_shown; // what `update` last showed, as one key
};

} // namespace obre
