#pragma once

// Identifiers of the Monolith model's own parameters, in host order. The order matches the engine's
// parameter indices 0 to 6.
namespace MonolithParameterIDs
{
inline constexpr const char* gain = "mn_gain";
inline constexpr const char* bass = "mn_bass";
inline constexpr const char* middle = "mn_middle";
inline constexpr const char* treble = "mn_treble";
inline constexpr const char* hfDrive = "mn_hf_drive";
inline constexpr const char* master = "mn_master";
inline constexpr const char* masterBypass = "mn_master_bypass";

inline constexpr const char* all[] = {gain, bass, middle, treble, hfDrive, master, masterBypass};
} // namespace MonolithParameterIDs
