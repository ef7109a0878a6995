/*
 * Runs the plug-in for the tests as an LV2 host would. A shared world loads the bundle and owns
 * the lilv nodes and the URID table; an instance reads the port descriptions from it, allocates a
 * buffer for each port and connects them once. After that, control values and events reach the
 * plug-in through those fixed buffers, one block per run. Both get and set are built on run, which
 * forges the input sequence, calls the plug-in and turns its output sequence into reports.
 */
#include "Lv2Host.h"

#include <gtest/gtest.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/resize-port/resize-port.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lv2_host
{
UridMap::UridMap()
{
    // The C callbacks receive just this handle, so the table must stay at one address while a
    // plug-in holds the feature.
    mapData.handle = this;
    mapData.map = [](LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridMap*>(handle)->map(uri); };
    unmapData.handle = this;
    unmapData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid)
    { return static_cast<UridMap*>(handle)->unmap(urid); };
}

LV2_URID UridMap::map(const char* uri)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // A URI already in the table gets its old number back. Numbers start at 1 because 0 is no
    // valid URID: the first URI mapped is 1, the second 2.
    for (size_t i = 0; i < uris.size(); ++i)
        if (*uris[i] == uri)
            return (LV2_URID)(i + 1);

    // Each string has its own allocation, so pointers handed out by unmap stay valid when the
    // vector grows and moves its elements.
    uris.push_back(std::make_unique<std::string>(uri));
    return (LV2_URID)uris.size();
}

const char* UridMap::unmap(LV2_URID urid)
{
    const std::lock_guard<std::mutex> lock(mutex);
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

World& World::get()
{
    static World instance;
    return instance;
}

World::World() : world(lilv_world_new())
{
    // The built bundle only: nothing installed on the machine is looked at.
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, CINDERPEAK_LV2_BUNDLE);
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);

    lilvPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri(pluginUri));
    if (lilvPlugin == nullptr)
        throw std::runtime_error("the bundle " CINDERPEAK_LV2_BUNDLE " has no plug-in <" + pluginUri + ">");

    // Reading the plug-in's name loads its description (dsp.ttl) into the world.
    LilvNode* name = lilv_plugin_get_name(lilvPlugin);
    lilv_node_free(name);
}

World::~World()
{
    // The nodes belong to the world's lilv data, so they are freed before the world itself.
    for (auto* nodes : foundNodes)
        lilv_nodes_free(nodes);
    for (auto& entry : uriNodes)
        lilv_node_free(entry.second);
    lilv_world_free(world);
}

const LilvNode* World::uri(const std::string& text)
{
    // The lookup inserts a null entry for a new text, which is then filled; later calls with the
    // same text return the same node, and callers must not free it.
    auto& node = uriNodes[text];
    if (node == nullptr)
        node = lilv_new_uri(world, text.c_str());
    return node;
}

std::vector<const LilvNode*> World::values(const LilvNode* subject, const std::string& predicate)
{
    LilvNodes* nodes = lilv_world_find_nodes(world, subject, uri(predicate), nullptr);
    std::vector<const LilvNode*> result;
    if (nodes == nullptr)
        return result;

    // The result points into this collection, so it is kept until the world ends instead of being
    // freed here.
    foundNodes.push_back(nodes);
    LILV_FOREACH(nodes, i, nodes)
    result.push_back(lilv_nodes_get(nodes, i));
    return result;
}

Instance::Instance(World& worldIn) : world(worldIn)
{
    auto& urids = world.urids();
    atomFloat = urids.map(LV2_ATOM__Float);
    atomInt = urids.map(LV2_ATOM__Int);
    atomChunk = urids.map(LV2_ATOM__Chunk);
    atomUrid = urids.map(LV2_ATOM__URID);
    patchGet = urids.map(LV2_PATCH__Get);
    patchSet = urids.map(LV2_PATCH__Set);
    patchProperty = urids.map(LV2_PATCH__property);
    patchValue = urids.map(LV2_PATCH__value);

    // The options hold pointers to this object's members, not their values, and the zeroed entry
    // ends the list. The members must therefore outlive the plug-in instance.
    options = {
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt,
         &maxBlockLength},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt,
         &minBlockLength},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    mapFeature = {LV2_URID__map, urids.mapFeatureData()};
    unmapFeature = {LV2_URID__unmap, urids.unmapFeatureData()};
    optionsFeature = {LV2_OPTIONS__options, options.data()};
    boundedBlockLengthFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    featureList = {&mapFeature, &unmapFeature, &optionsFeature, &boundedBlockLengthFeature, nullptr};

    const LilvPlugin* plugin = world.plugin();
    instance = lilv_plugin_instantiate(plugin, sampleRate, featureList.data());
    // A failed instantiation leaves isValid() false with no ports connected; run() must not be
    // called then.
    if (instance == nullptr)
        return;

    // Every port is connected, each by what it is.
    const auto* audioPort = world.uri(LV2_CORE__AudioPort);
    const auto* atomPort = world.uri(LV2_ATOM__AtomPort);
    const auto* controlPort = world.uri(LV2_CORE__ControlPort);
    const auto* inputPort = world.uri(LV2_CORE__InputPort);
    const auto* minimumSize = world.uri(LV2_RESIZE_PORT__minimumSize);

    const uint32_t numPorts = lilv_plugin_get_num_ports(plugin);
    size_t numAudioInputs = 0, numAudioOutputs = 0;
    atomCapacity = 32768;
    // The first pass only counts and measures. Buffers get their final size before the second pass
    // hands out their addresses, since a later resize would leave the plug-in with dangling
    // pointers.
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        if (lilv_port_is_a(plugin, port, audioPort))
            ++(lilv_port_is_a(plugin, port, inputPort) ? numAudioInputs : numAudioOutputs);
        if (LilvNodes* sizes = lilv_port_get_value(plugin, port, minimumSize))
        {
            // Both atom buffers take the largest minimum size that a port asks for, and never less
            // than 32768 bytes, which is 4096 words of 64 bits.
            atomCapacity = std::max(atomCapacity, (size_t)lilv_node_as_int(lilv_nodes_get_first(sizes)));
            lilv_nodes_free(sizes);
        }
    }
    inputAudio.assign(numAudioInputs, std::vector<float>(blockSize, 0.0f));
    outputAudio.assign(numAudioOutputs, std::vector<float>(blockSize, 0.0f));
    atomInput.assign(atomCapacity / sizeof(uint64_t), 0);
    atomOutput.assign(atomCapacity / sizeof(uint64_t), 0);

    size_t nextAudioInput = 0, nextAudioOutput = 0;
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool isInput = lilv_port_is_a(plugin, port, inputPort);
        void* data = nullptr;
        if (lilv_port_is_a(plugin, port, audioPort))
            data = isInput ? inputAudio[nextAudioInput++].data() : outputAudio[nextAudioOutput++].data();
        else if (lilv_port_is_a(plugin, port, atomPort))
            data = isInput ? atomInput.data() : atomOutput.data();
        else if (lilv_port_is_a(plugin, port, controlPort))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range(plugin, port, &defaultValue, nullptr, nullptr);
            // A std::map keeps its elements in place as others are added, so the address given to
            // the plug-in stays good while further ports are inserted. Output control ports, such
            // as the latency, land in this map too.
            auto& value = controls[lilv_node_as_string(lilv_port_get_symbol(plugin, port))];
            value = defaultValue != nullptr ? lilv_node_as_float(defaultValue) : 0.0f;
            lilv_node_free(defaultValue);
            data = &value;
        }
        if (data == nullptr)
            ADD_FAILURE() << "port " << i << " is of no kind this host knows";
        lilv_instance_connect_port(instance, i, data);
    }

    // The forge needs the same URID table as the plug-in, or the types it writes would carry
    // numbers the plug-in reads differently. Activation comes last, after the ports are connected.
    lv2_atom_forge_init(&forge, world.urids().mapFeatureData());
    lilv_instance_activate(instance);
}

Instance::~Instance()
{
    if (instance == nullptr)
        return;
    // The plug-in is stopped and freed here, while the buffers it is connected to still exist;
    // members are destroyed after this body.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

const float* Instance::controlInput(const std::string& symbol) const
{
    const auto it = controls.find(symbol);
    return it != controls.end() ? &it->second : nullptr;
}

void Instance::setControl(const std::string& symbol, float value)
{
    const auto it = controls.find(symbol);
    // On an unknown symbol the assertion records a failure and returns, so nothing is written and
    // no new entry appears in the map.
    ASSERT_NE(it, controls.end()) << "no control port " << symbol;
    // This is the very float the port is connected to, so no further call is needed for the
    // plug-in to see it.
    it->second = value;
}

std::vector<Report> Instance::run(const std::function<void(LV2_Atom_Forge&)>& writeEvents)
{
    // Setting the buffer again rewinds the forge, so events of the previous block are not sent
    // twice.
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(atomInput.data()), atomCapacity);
    LV2_Atom_Forge_Frame sequenceFrame;
    lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
    if (writeEvents)
        writeEvents(forge);
    // Closing the frame must follow the last event: the forge adds to the sequence's size while
    // the frame is open.
    lv2_atom_forge_pop(&forge, &sequenceFrame);

    // The host offers the whole buffer to the plug-in's output sequence.
    auto* output = reinterpret_cast<LV2_Atom_Sequence*>(atomOutput.data());
    // The plug-in reads its room from this header and then overwrites it with its own sequence, so
    // it is set again before each block. With 32768 bytes the size is 32760, as the 8-byte atom
    // header is not counted.
    output->atom.type = atomChunk;
    output->atom.size = (uint32_t)(atomCapacity - sizeof(LV2_Atom));

    {
        // The guard's scope holds nothing but the plug-in's run; the forging above and the vectors
        // and checks below would otherwise be counted as well.
        RealtimeGuard guard;
        lilv_instance_run(instance, blockSize);
        runCalls = guard.counts();
    }

    std::vector<Report> reports;
    EXPECT_EQ(output->atom.type, world.urids().map(LV2_ATOM__Sequence));
    LV2_ATOM_SEQUENCE_FOREACH(output, event)
    {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        // The event's type is tested first, because otype may be read only once the body is known
        // to be an object.
        if (event->body.type != world.urids().map(LV2_ATOM__Object) || object->body.otype != patchSet)
        {
            ADD_FAILURE() << "the plug-in sent an event of type " << world.urids().unmap(event->body.type)
                          << " that is not a patch:Set";
            continue;
        }

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // A key missing from the object leaves its pointer untouched, which is why both start as
        // null. The final 0 ends the list of keys.
        lv2_atom_object_get(object, patchProperty, &property, patchValue, &value, 0);
        if (property == nullptr || property->type != atomUrid || value == nullptr || value->type != atomFloat)
        {
            ADD_FAILURE() << "a patch:Set without a URID property and a float value";
            continue;
        }
        reports.push_back({world.urids().unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body),
                           reinterpret_cast<const LV2_Atom_Float*>(value)->body});
    }
    return reports;
}

std::vector<Report> Instance::get(const std::optional<std::string>& propertyUri)
{
    return run(
        [&](LV2_Atom_Forge& f)
        {
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_frame_time(&f, 0);
            // Without the property key below, the object is a bare patch:Get, which asks for all
            // parameters.
            lv2_atom_forge_object(&f, &frame, 0, patchGet);
            if (propertyUri)
            {
                lv2_atom_forge_key(&f, patchProperty);
                lv2_atom_forge_urid(&f, world.urids().map(propertyUri->c_str()));
            }
            lv2_atom_forge_pop(&f, &frame);
        });
}

std::vector<Report> Instance::set(const std::vector<std::pair<std::string, float>>& values)
{
    return run(
        [&](LV2_Atom_Forge& f)
        {
            // All the values travel in one block, each as its own patch:Set at frame 0, in the
            // order given. An empty list still runs a block.
            for (const auto& [uri, value] : values)
            {
                LV2_Atom_Forge_Frame frame;
                lv2_atom_forge_frame_time(&f, 0);
                lv2_atom_forge_object(&f, &frame, 0, patchSet);
                lv2_atom_forge_key(&f, patchProperty);
                lv2_atom_forge_urid(&f, world.urids().map(uri.c_str()));
                lv2_atom_forge_key(&f, patchValue);
                lv2_atom_forge_float(&f, value);
                lv2_atom_forge_pop(&f, &frame);
            }
        });
}
} // namespace lv2_host
