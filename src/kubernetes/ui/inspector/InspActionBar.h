#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;

namespace obre {

// The bar under a panel's header: tile buttons on the left, the "…" menu on the right.
class InspActionBar : public QWidget {
    Q_OBJECT
public:
    // `run` is called with a clicked tile or menu entry.
    InspActionBar(const QList<InspectorAction> &tiles, const QList<std::optional<InspectorAction>> &menu,
                  std::function<void(const InspectorAction &)> run, QWidget *parent = nullptr);

    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace obre
