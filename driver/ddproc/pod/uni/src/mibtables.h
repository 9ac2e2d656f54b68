// The constant tables that drive the MIB requests (their layouts are the table exports' and
// live with the device records).
#pragma once

#include "mibrequesttables.h"

const OptionProbeTable& OptionProbes();
const ModelCheckTable& ModelChecks();
const MarkerSupplyRequest& MarkerSupplies();
const OverlayRequestRecord& OverlayRequest();
const ProfileRequestRecord& ProfileRequest();
