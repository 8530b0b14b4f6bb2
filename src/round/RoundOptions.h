#pragma once

// What a round of beacon networks is given: the networks' name pattern, how many to visit, what an earlier
// run already did, and its waits. Apart from the round itself, so that the window's options can hold it
// without the round's and the Wi-Fi's interfaces.

#include "round/DoneAccessPoints.h"
#include "round/RoundWaits.h"
#include "wifi/NetworkPattern.h"
#include "wifi/WifiWaits.h"

#include <QString>

struct TNetworkRoundOptions {
    QString Pattern = DefaultNetworkPattern;
    int Count = 0;                        // networks to visit before the round ends; 0: no limit
    int IdleSeconds = DefaultIdleSeconds; // end when no new beacon network has appeared for this long
    TDoneAccessPoints Done;               // access points an earlier run already configured (--resume)
    int JoinTimeoutMs = DefaultJoinTimeoutMs;
    int AnswerTimeoutMs = DefaultAnswerTimeoutMs; // how long the beacon has to answer once its network is up
    int ProbeIntervalMs = DefaultProbeIntervalMs;
    int ScanPauseMs = 2000; // between two scans that found nothing new
};
