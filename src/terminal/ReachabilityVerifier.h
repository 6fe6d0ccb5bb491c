#pragma once

#include "terminal/ReachabilityError.h"

#include <QUuid>

#include <functional>
#include <stop_token>

namespace obre {

// Checks whether one target can be reached right now.
class ReachabilityVerifier {
public:
    virtual ~ReachabilityVerifier() = default;

    virtual QUuid targetId() const = 0;

    // Starts one check. `done` runs exactly once, always from the event loop (never inside
    // this call), with the outcome. A stop request ends the check promptly with `cancelled`
    // unless an outcome came first. Each call is independent of the others.
    virtual void verify(std::stop_token stop, std::function<void(ProbeOutcome)> done) = 0;
};

} // namespace obre
