#pragma once

namespace obre {

// Where the probing of one host stands.
enum class HostProbeState { idle, probing, available, failed, unavailable, blockedProdAuth };

} // namespace obre
