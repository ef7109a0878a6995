#pragma once

#include "plugin/MonolithAmpProcessor.h"

#include <gtest/gtest.h>

// Sets a parameter the way a host's automation does, in the parameter's own units.
inline void setParameter(MonolithAmpProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}
