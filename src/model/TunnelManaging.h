#pragma once

#include "model/TunnelLifecycleState.h"
#include "model/UnifiedTunnel.h"

#include <QHash>
#include <QObject>
#include <QUuid>

#include <concepts>
#include <type_traits>

namespace obre {

// What every forward engine offers, so a view can watch any of them: an object that announces
// its changes, the engine it is and the published state of each of its forwards. Callers hold
// the concrete engine and call its own operations; the contract only keeps the engines alike.
template <typename Engine>
concept TunnelManaging =
    std::derived_from<Engine, QObject>
    && requires(Engine &engine, const Engine &view, const QUuid &id) {
           { view.source() } -> std::same_as<TunnelSource>;
           // The map of states, a published field or a reader of it.
           requires requires { { view.lifecycleStates } -> std::convertible_to<QHash<QUuid, TunnelLifecycleState>>; }
                        || requires { { view.lifecycleStates() } -> std::convertible_to<QHash<QUuid, TunnelLifecycleState>>; };
           { view.state(id) } -> std::same_as<TunnelLifecycleState>;
           { view.isRunning(id) } -> std::same_as<bool>;
           engine.stopAll();
           engine.forget(id);
       };

// The published states of any engine.
template <TunnelManaging Engine>
const QHash<QUuid, TunnelLifecycleState> &lifecycleStatesOf(const Engine &engine)
{
    if constexpr (requires { engine.lifecycleStates(); })
        return engine.lifecycleStates();
    else
        return engine.lifecycleStates;
}

} // namespace obre
