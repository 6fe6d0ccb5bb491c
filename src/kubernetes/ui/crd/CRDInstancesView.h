#pragma once

#include "kubernetes/workspace/CustomResourceValues.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace obre {

class K8sAgeTicker;

class DynamicResourceRow;
class KubernetesCRDEngine;

// The browser's right pane for a chosen definition: its kind and group, a search box and a
// refresh button over a table of its instances (name, namespace when namespaced, age). The
// instances are the engine's cached list, fetched when the pane is shown, when another
// definition is chosen and on refresh.
class CRDInstancesView : public QWidget {
    Q_OBJECT
public:
    CRDInstancesView(QUuid clusterId, KubernetesCRDEngine &engine, std::function<void(const QString &)> copy,
                     QWidget *parent = nullptr);

    void setDefinition(const kube::CustomResourceDefinition &crd);
    const std::optional<kube::CustomResourceDefinition> &definition() const { return m_crd; }
    // "all" for every namespace.
    void setNamespace(const QString &namespaceName) { m_namespace = namespaceName; }
    void refresh();

    QLineEdit *searchField() const { return m_search; }
    QToolButton *refreshButton() const { return m_refresh; }
    QList<DynamicResourceRow *> rows() const;
    // The empty state's text while it shows; empty otherwise.
    QString emptyText() const;
    // The symbol of the title bar's group icon.
    const QString &iconSymbol() const { return m_iconSymbol; }
    QStringList columnTitles() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QUuid m_clusterId;
    KubernetesCRDEngine &m_engine;
    std::function<void(const QString &)> m_copy;
    std::optional<kube::CustomResourceDefinition> m_crd;
    QString m_namespace = QStringLiteral("all");
    QString m_iconSymbol;
    QLabel *m_icon = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_group = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_columns = nullptr;
    QLabel *m_namespaceColumn = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    K8sAgeTicker *m_ages = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace obre
