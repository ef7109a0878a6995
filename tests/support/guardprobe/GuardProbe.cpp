/*
 * Returns the table of forwarders compiled into this module.
 */
#include "GuardProbe.h"

HookedCalls guardProbeCalls()
{
    return hookedCallsOfThisModule();
}
