#pragma once

#include "HookedCalls.h"

// The probe library's own forwarders to every hooked function: what the realtime guard's self-test
// calls to show that calls made inside another module are counted.
__attribute__((visibility("default"))) HookedCalls guardProbeCalls();
