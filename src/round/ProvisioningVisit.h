#pragma once

// A provisioned beacon as a visit in the history: what was read from it, the configuration it was last
// seen holding, and the outcome in a few words ("configured", "already-configured", "failed: ...").

#include "history/HistoryVisit.h"
#include "round/Provisioning.h"

THistoryVisit VisitOfProvisioning(const TBeaconRecord &record);
