#pragma once

// How long provisioning and the round wait, by default: between two probes of a beacon, for a beacon to
// answer once its network is up, and for a new beacon network to appear. The options change them and the
// client's help says them.

// A probe at most about once a second, and a beacon counts as gone when two probes in a row get no
// answer, so a single lost probe does not make it count again.
inline constexpr int DefaultProbeIntervalMs = 1000;
inline constexpr int MissedProbesForGone = 2;

inline constexpr int DefaultIdleSeconds = 60;
inline constexpr int DefaultAnswerTimeoutMs = 20000;
