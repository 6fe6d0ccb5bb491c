/*
 * Decides how a clicked action runs: through the action service when it carries a change or is
 * destructive, otherwise through its own handler. The returned flag tells only that something was
 * started; the result of a change goes to the callback.
 */
#include "kubernetes/ui/inspector/InspectorAction.h"

#include "kubernetes/ui/inspector/InspStyle.h"

#include <QPointer>

namespace obre {

QColor roleColor(InspectorActionRole role)
{
    switch (role) {
    case InspectorActionRole::primary:
        return InspStyle::accent;
    case InspectorActionRole::secondary:
        return InspStyle::secondary;
    case InspectorActionRole::warning:
        return InspStyle::warning;
    case InspectorActionRole::destructive:
        return InspStyle::error;
    }
    return InspStyle::secondary;
}

namespace {

// Takes its parameters by value, so that the coroutine keeps the change and the callback alive
// after the caller has returned.
QCoro::Task<> runChange(std::function<QCoro::Task<K8sActionResult>(KubernetesActionService &)> change,
                        QPointer<KubernetesActionService> service, std::function<void(const K8sActionResult &)> done)
{
    const K8sActionResult result = co_await change(*service);
    if (done)
        done(result);
}

} // namespace

bool runInspectorAction(const InspectorAction &action, KubernetesActionService *service,
                        std::function<void(const K8sActionResult &)> done)
{
    if (!action.acceptsClicks())
        return false;
    // A destructive action without a change ends here with false; its handler is not run instead.
    if (action.change || action.role == InspectorActionRole::destructive) {
        if (!service || !action.change)
            return false;
        runChange(action.change, service, std::move(done));
        return true;
    }
    if (!action.handler)
        return false;
    action.handler();
    return true;
}

} // namespace obre
