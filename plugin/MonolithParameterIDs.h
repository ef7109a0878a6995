#pragma once

// Identifiers of the Monolith model's own parameters. The processor, the editor's attachments and the
// saved state all refer to the parameters by these strings, so they never change; their order is
// monolithParameters' (plugin/MonolithParameter.h).
namespace MonolithParameterIDs
{
inline constexpr const char* gain = "mn_gain";
inline constexpr const char* bass = "mn_bass";
inline constexpr const char* middle = "mn_middle";
inline constexpr const char* treble = "mn_treble";
inline constexpr const char* hfDrive = "mn_hf_drive";
inline constexpr const char* master = "mn_master";
inline constexpr const char* masterBypass = "mn_master_bypass";
} // namespace MonolithParameterIDs
