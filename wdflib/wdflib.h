#pragma once

// Header-only wave digital filter library: one-ports, three-port adaptors, root elements and
// probes, all templated on the sample type.

#include "wdflib/BaseWDF.h"
#include "wdflib/Double2.h"
#include "wdflib/RootWDF.h"

#include "wdflib/CapacitorT.h"
#include "wdflib/ResistiveVoltageSourceT.h"
#include "wdflib/ResistorT.h"

#include "wdflib/WDFParallelT.h"
#include "wdflib/WDFSeriesT.h"

#include "wdflib/DiodeConstants.h"
#include "wdflib/DiodePairT.h"
#include "wdflib/DiodeT.h"
#include "wdflib/IdealVoltageSourceT.h"
#include "wdflib/RootRtypeAdaptor.h"

#include "wdflib/LaneTransfer.h"
#include "wdflib/Probes.h"
