#pragma once

#include "kubernetes/workspace/KubernetesActionService.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace obre {

enum class InspectorActionRole { primary, secondary, warning, destructive };

QColor roleColor(InspectorActionRole role);

// One button of an inspector's header. A destructive action names the change it asks of the
// action service (`change`), which confirms it, asks the PROD gate and audits it; the panel
// never runs a destructive change itself. Other roles run `handler`.
struct InspectorAction {
    QString id;
    QString title;
    std::optional<QString> icon;
    InspectorActionRole role = InspectorActionRole::primary;
    bool isEnabled = true;
    bool isLoading = false;
    std::optional<QString> tooltip;
    // A tile's own colour; the role's when none.
    std::optional<QColor> tint;
    std::function<void()> handler;
    std::function<QCoro::Task<K8sActionResult>(KubernetesActionService &)> change;

    QString helpText() const { return tooltip.value_or(title); }
    // Whether a click does anything.
    bool acceptsClicks() const { return isEnabled && !isLoading; }
};

// Runs a clicked action: one with a change, or a destructive one, only through `service`
// (nothing without one or without a change to ask of it), another through its handler. Returns whether anything ran.
bool runInspectorAction(const InspectorAction &action, KubernetesActionService *service,
                        std::function<void(const K8sActionResult &)> done = {});

} // namespace obre
