#pragma once

/** Header-only wave digital filter library: one-ports, three-port adaptors, root elements and
    probes, all templated on the sample type. */

#include "BaseWDF.h"
#include "Double2.h"
#include "RootWDF.h"

#include "CapacitorT.h"
#include "ResistiveVoltageSourceT.h"
#include "ResistorT.h"

#include "WDFParallelT.h"
#include "WDFSeriesT.h"

#include "DiodeConstants.h"
#include "DiodePairT.h"
#include "DiodeT.h"
#include "IdealVoltageSourceT.h"
#include "RootRtypeAdaptor.h"

#include "LaneTransfer.h"
#include "Probes.h"
