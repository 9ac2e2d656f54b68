/*
 * Keeps one zero-initialised edit state that all callers share by reference.
 */
#include "perpageeditstate.h"

namespace {
PerPageEditState g_state = {};
}  // namespace

PerPageEditState& GetPerPageEditState() { return g_state; }
