#pragma once

#include "kubernetes/workspace/CustomResourceValues.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace obre {

class CRDErrorText;
class CRDGroupSection;
class CRDInstancesView;
class KubernetesCRDEngine;

// A cluster's custom resources: on the left its definitions by API group under a filter, with
// their count; on the right the instances of the chosen definition. Refreshes the engine for its
// cluster each time it comes on screen.
class KubernetesCRDView : public QWidget {
    Q_OBJECT
public:
    // `copy` replaces the clipboard with one plain text.
    KubernetesCRDView(QUuid clusterId, KubernetesCRDEngine &engine, std::function<void(const QString &)> copy,
                      QWidget *parent = nullptr);

    QLineEdit *filterField() const { return m_filter; }
    QList<CRDGroupSection *> sections() const;
    const std::optional<kube::CustomResourceDefinition> &selectedCRD() const { return m_selected; }
    void select(const kube::CustomResourceDefinition &crd);
    CRDInstancesView *instancesView() const { return m_instances; }
    // What the left column shows: "list", "error" or "progress".
    QString columnState() const;
    QString errorText() const;
    QString footerText() const;
    QString placeholderCountText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QUuid m_clusterId;
    KubernetesCRDEngine &m_engine;
    std::optional<kube::CustomResourceDefinition> m_selected;
    QLineEdit *m_filter = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    CRDErrorText *m_error = nullptr;
    QLabel *m_footer = nullptr;
    QStackedWidget *m_right = nullptr;
    QLabel *m_placeholderCount = nullptr;
    CRDInstancesView *m_instances = nullptr;
};

} // namespace obre
