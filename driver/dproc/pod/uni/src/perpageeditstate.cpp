#include "perpageeditstate.h"

namespace {
PerPageEditState g_state = {};
}  // namespace

PerPageEditState& GetPerPageEditState() { return g_state; }

PerPageEntry* GetPerPageEditBuffer() { return g_state.open ? &g_state.editBuffer : nullptr; }
