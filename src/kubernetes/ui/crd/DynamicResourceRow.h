#pragma once

#include "kubernetes/ui/workspace/K8sCellPainter.h"
#include "kubernetes/workspace/CustomResourceValues.h"

#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

namespace obre {

class ElidedLabel;

// One instance of a custom resource in the browser's list: its name, its namespace when the
// definition is namespaced, and its age; lit under the pointer, with "Copy Name" on a right click.
class DynamicResourceRow : public QWidget {
    Q_OBJECT
public:
    // The metrics of the resource tables' rows.
    static constexpr int rowHeight = K8sRowStyle::rowHeight;
    static constexpr int sidePadding = K8sRowStyle::cellHorizontalPadding;
    static constexpr int namespaceWidth = 120;
    static constexpr int ageWidth = 60;

    // `copy` replaces the clipboard with one plain text.
    DynamicResourceRow(const DynamicResource &resource, const kube::CustomResourceDefinition &crd,
                       std::function<void(const QString &)> copy, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QString nameText() const;
    QString namespaceText() const; // empty when the definition is cluster-wide
    QString ageText() const;
    // The moment the age counts from (`K8sRow::noAge` without a readable creation time), and
    // the age shown again as it reads at `now`.
    qint64 ageSinceMs() const { return m_ageSinceMs; }
    void refreshAge(const QDateTime &now);
    // The right-click menu's one entry, "Copy Name".
    void fillMenu(QMenu &menu);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicResource m_resource;
    std::function<void(const QString &)> m_copy;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_namespace = nullptr;
    QLabel *m_age = nullptr;
    bool m_hovered = false;
    qint64 m_ageSinceMs;
};

} // namespace obre
