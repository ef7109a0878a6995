#pragma once

#include "tests/support/RealtimeGuard.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A small LV2 host on lilv, independent of JUCE: it loads the built bundle, instantiates the plug-in
// with the features a DAW gives it, connects every port and exchanges patch messages with it.
namespace lv2_host
{
inline const std::string pluginUri = "urn:ravelstone:cinderpeak";

inline std::string parameterUri(const std::string& id)
{
    return pluginUri + ":" + id;
}

// urid:map and urid:unmap over one table.
class UridMap
{
public:
    UridMap();
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);

    LV2_URID_Map* mapFeatureData() { return &mapData; }
    LV2_URID_Unmap* unmapFeatureData() { return &unmapData; }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<std::string>> uris; // URID n is uris[n - 1]
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

// The lilv world with the built bundle loaded, and the plug-in in it. One per test program.
class World
{
public:
    static World& get();

    LilvWorld* lilv() const { return world; }
    const LilvPlugin* plugin() const { return lilvPlugin; }
    UridMap& urids() { return uridMap; }

    // A URI node, owned by the world.
    const LilvNode* uri(const std::string& text);

    // The literal or URI values of subject's predicate in the loaded descriptions.
    std::vector<const LilvNode*> values(const LilvNode* subject, const std::string& predicate);

private:
    World();
    ~World();

    LilvWorld* world = nullptr;
    const LilvPlugin* lilvPlugin = nullptr;
    UridMap uridMap;
    std::map<std::string, LilvNode*> uriNodes;
    std::vector<LilvNodes*> foundNodes;
};

// What the plug-in said in one patch:Set on its output port.
struct Report
{
    std::string propertyUri;
    float value;
};

// One instance of the plug-in, as a host runs it: stereo audio, the atom control ports, the latency,
// free-wheeling and enabled ports.
class Instance
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t blockSize = 512;

    explicit Instance(World& world);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool isValid() const { return instance != nullptr; }
    LilvInstance* lilv() const { return instance; }
    const LV2_Feature* const* features() const { return featureList.data(); }

    // Runs one block, with the events that writeEvents forges into the input sequence, and returns
    // the patch:Set messages of the output sequence. Fails the test on any other message.
    std::vector<Report> run(const std::function<void(LV2_Atom_Forge&)>& writeEvents = {});

    // patch:Get for every parameter, or for the one property given.
    std::vector<Report> get(const std::optional<std::string>& propertyUri = std::nullopt);
    std::vector<Report> set(const std::vector<std::pair<std::string, float>>& values);

    // Value of an input control port, for the state snapshot.
    const float* controlInput(const std::string& symbol) const;
    // Sets an input control port, as a host's control or automation does; the next run() carries it.
    void setControl(const std::string& symbol, float value);

    // What the plug-in's run of the last block did on this thread, the host's own work left out.
    RealtimeGuard::Counts lastRunCalls() const { return runCalls; }

private:
    World& world;
    LV2_URID atomFloat, atomInt, atomChunk, atomUrid, patchGet, patchSet, patchProperty, patchValue;
    int32_t maxBlockLength = (int32_t)blockSize;
    int32_t minBlockLength = 1;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedBlockLengthFeature;
    std::vector<const LV2_Feature*> featureList;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> inputAudio, outputAudio;
    std::map<std::string, float> controls; // every control port, by symbol
    size_t atomCapacity = 0;
    std::vector<uint64_t> atomInput, atomOutput; // 64-bit words keep the sequences aligned
    LV2_Atom_Forge forge;
    RealtimeGuard::Counts runCalls;
};
} // namespace lv2_host
