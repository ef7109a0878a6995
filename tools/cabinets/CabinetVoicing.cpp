#include "CabinetVoicing.h"

namespace cabinets
{
namespace
{
using Shape = Biquad::Shape;

FilterSection lowPass(double frequency, double q)
{
    return {Shape::lowPass, frequency, q, 0.0};
}
FilterSection highPass(double frequency, double q)
{
    return {Shape::highPass, frequency, q, 0.0};
}
FilterSection peak(double frequency, double q, double gainDb)
{
    return {Shape::peak, frequency, q, gainDb};
}

// Open-back 1x12 with a ceramic magnet: a lean low end (the open back cancels below 100 Hz), a
// slightly hollow low-mid, strong upper-mid presence and the most top end of the three.
CabinetVoicing openCeramic()
{
    CabinetVoicing v;
    v.name = "1x12 Open Ceramic";
    v.symbol = "openCeramic1x12";
    v.fileStem = "1x12-open-ceramic";
    v.body = {highPass(90.0, 0.8),    highPass(70.0, 0.6),    peak(240.0, 1.2, -2.0),
              peak(2500.0, 1.6, 5.0), peak(3900.0, 2.2, 4.5), lowPass(6300.0, 1.0),
              lowPass(6800.0, 0.7),   lowPass(7500.0, 0.6),   peak(9000.0, 2.0, -6.0)};
    v.breakup = {highPass(2000.0, 0.7), lowPass(8000.0, 0.7)};
    v.tailSeconds = 0.006;
    v.peakIndex = 8;
    v.peakHeight = 0.32;
    v.energySamples = 154;
    return v;
}

// Open-back 1x12 with an alnico magnet: rounder mids, a gentler presence and an earlier, softer
// top-end roll-off.
CabinetVoicing openAlnico()
{
    CabinetVoicing v;
    v.name = "1x12 Open Alnico";
    v.symbol = "openAlnico1x12";
    v.fileStem = "1x12-open-alnico";
    v.body = {highPass(84.0, 0.7),    highPass(65.0, 0.6),  peak(250.0, 1.0, -1.0), peak(600.0, 0.9, 2.5),
              peak(2500.0, 1.0, 4.5), lowPass(4800.0, 0.8), lowPass(5300.0, 0.7),   lowPass(6000.0, 0.6)};
    v.breakup = {highPass(1200.0, 0.7), lowPass(6000.0, 0.7)};
    v.tailSeconds = 0.006;
    v.peakIndex = 8;
    v.peakHeight = 0.30;
    v.energySamples = 137;
    return v;
}

// Closed-back 4x12: the sealed box's resonance near 100 Hz with a steep cut below it, a scooped
// lower midrange, a broad presence region and the longest tail.
CabinetVoicing closedHeavy()
{
    CabinetVoicing v;
    v.name = "4x12 Closed Heavy";
    v.symbol = "closedHeavy4x12";
    v.fileStem = "4x12-closed-heavy";
    v.body = {highPass(95.0, 1.6),    highPass(60.0, 0.7),    peak(105.0, 2.5, 3.0),
              peak(380.0, 0.9, -4.5), peak(2800.0, 1.5, 5.0), peak(4000.0, 2.5, 3.0),
              lowPass(5200.0, 0.9),   lowPass(5600.0, 0.7),   lowPass(6500.0, 0.6)};
    v.breakup = {highPass(1500.0, 0.7), lowPass(8500.0, 0.6)};
    v.tailSeconds = 0.009;
    v.peakIndex = 10;
    v.peakHeight = 0.29;
    v.energySamples = 303;
    return v;
}
} // namespace

std::array<CabinetVoicing, 3> makeCabinetVoicings()
{
    return {openCeramic(), openAlnico(), closedHeavy()};
}
} // namespace cabinets
