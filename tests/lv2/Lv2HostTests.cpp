// The built LV2 bundle in a host of our own on lilv: what its descriptions say of the nineteen
// parameters, and what an instance does with its control ports and answers on its atom ports.

#include "ExpectedLv2Parameters.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace lv2_host
{
namespace
{
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

using Values = std::map<std::string, float>; // by parameter ID

// A value read back through the plug-in's normalised storage: the tolerance is far below any step of
// any parameter and far above float rounding.
void expectValue(float actual, float expected, const std::string& what)
{
    EXPECT_NEAR(actual, expected, 1.0e-4f * (1.0f + std::abs(expected))) << what;
}

Values defaults()
{
    Values values;
    for (const auto& parameter : expectedParameters)
        values[parameter.id] = parameter.defaultValue;
    return values;
}

// Non-default values of every kind: a choice at its last value and one at its first, a switch, a
// knob, a skewed frequency and a negative level.
const Values changes{{"os_factor", 2.0f}, {"ir_a_stock", 0.0f},  {"cab_bypass", 1.0f},
                     {"mn_gain", 7.25f},  {"post_lpf", 9000.0f}, {"input_gain", -6.5f}};

Values defaultsWithChanges()
{
    auto values = defaults();
    for (const auto& [id, value] : changes)
        values[id] = value;
    return values;
}

std::vector<std::pair<std::string, float>> changesByUri()
{
    std::vector<std::pair<std::string, float>> result;
    for (const auto& [id, value] : changes)
        result.emplace_back(parameterUri(id), value);
    return result;
}

// The reports by parameter ID; a report of anything else, or of one parameter twice, fails the test.
Values byId(const std::vector<Report>& reports)
{
    const auto prefix = pluginUri + ":";
    Values values;
    for (const auto& report : reports)
    {
        if (report.propertyUri.rfind(prefix, 0) != 0)
        {
            ADD_FAILURE() << "a report of <" << report.propertyUri << ">";
            continue;
        }
        const auto id = report.propertyUri.substr(prefix.size());
        EXPECT_TRUE(values.emplace(id, report.value).second) << id << " reported twice";
    }
    return values;
}

// Every parameter reported once, with the expected values.
void expectEveryParameter(const std::vector<Report>& reports, const Values& expected)
{
    const auto values = byId(reports);
    EXPECT_EQ(values.size(), expectedParameters.size());
    for (const auto& parameter : expectedParameters)
    {
        const auto it = values.find(parameter.id);
        if (it == values.end())
            ADD_FAILURE() << parameter.id << " not reported";
        else
            expectValue(it->second, expected.at(parameter.id), parameter.id);
    }
}

const LilvNode* single(World& world, const LilvNode* subject, const char* predicate)
{
    const auto nodes = world.values(subject, predicate);
    EXPECT_EQ(nodes.size(), 1u) << lilv_node_as_string(subject) << " " << predicate;
    return nodes.empty() ? nullptr : nodes.front();
}

float number(const LilvNode* node)
{
    EXPECT_TRUE(node != nullptr && (lilv_node_is_float(node) || lilv_node_is_int(node)));
    return node != nullptr ? lilv_node_as_float(node) : NAN;
}

std::string text(const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string(node) : "";
}

// The parameter's input control port, or nullptr.
const LilvPort* parameterPort(World& world, const std::string& id)
{
    LilvNode* symbol = lilv_new_string(world.lilv(), id.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(world.plugin(), symbol);
    lilv_node_free(symbol);
    return port;
}

bool hasProperty(World& world, const LilvPort* port, const char* property)
{
    return lilv_port_has_property(world.plugin(), port, world.uri(property));
}

class ParameterDescription : public ::testing::TestWithParam<ExpectedParameter>
{
};

TEST_P(ParameterDescription, IsAControlPortInPlainValues)
{
    auto& world = World::get();
    const auto* plugin = world.plugin();
    const auto& expected = GetParam();
    const auto* port = parameterPort(world, expected.id);
    ASSERT_NE(port, nullptr) << "no port with the symbol " << expected.id;

    EXPECT_TRUE(lilv_port_is_a(plugin, port, world.uri(LV2_CORE__InputPort)));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, world.uri(LV2_CORE__ControlPort)));
    LilvNode* name = lilv_port_get_name(plugin, port);
    EXPECT_EQ(text(name), expected.name);
    lilv_node_free(name);

    LilvNode *defaultNode = nullptr, *minimumNode = nullptr, *maximumNode = nullptr;
    lilv_port_get_range(plugin, port, &defaultNode, &minimumNode, &maximumNode);
    EXPECT_FLOAT_EQ(number(minimumNode), expected.minimum);
    EXPECT_FLOAT_EQ(number(maximumNode), expected.maximum);
    const float defaultValue = number(defaultNode);
    EXPECT_FLOAT_EQ(defaultValue, expected.defaultValue);
    for (auto* node : {defaultNode, minimumNode, maximumNode})
        lilv_node_free(node);

    const auto unitValues = world.values(lilv_port_get_node(plugin, port), LV2_UNITS__unit);
    EXPECT_EQ(unitValues.empty() ? std::string() : text(unitValues.front()), expected.unit);

    std::vector<std::pair<float, std::string>> points;
    LilvScalePoints* scalePoints = lilv_port_get_scale_points(plugin, port);
    LILV_FOREACH(scale_points, it, scalePoints)
    {
        const auto* point = lilv_scale_points_get(scalePoints, it);
        points.emplace_back(number(lilv_scale_point_get_value(point)),
                            text(lilv_scale_point_get_label(point)));
    }
    lilv_scale_points_free(scalePoints);
    std::sort(points.begin(), points.end());

    // A switch is a toggle, a choice a list of whole numbers; value i is the i-th text, and the default
    // is one of the values.
    const bool isSwitch = expected.choices == switchTexts;
    const bool isChoice = !expected.choices.empty() && !isSwitch;
    EXPECT_EQ(hasProperty(world, port, LV2_CORE__toggled), isSwitch);
    EXPECT_EQ(hasProperty(world, port, LV2_CORE__enumeration), isChoice);
    EXPECT_EQ(hasProperty(world, port, LV2_CORE__integer), isChoice);
    if (isSwitch)
        return;
    ASSERT_EQ(points.size(), expected.choices.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_EQ(points[i].first, (float)i) << expected.id << " point " << i;
        EXPECT_EQ(points[i].second, expected.choices[i]) << expected.id << " point " << i;
    }
    if (!points.empty())
    {
        EXPECT_TRUE(
            std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.first == defaultValue; }))
            << expected.id << "'s default " << defaultValue << " is none of its scale points";
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, ParameterDescription, ::testing::ValuesIn(expectedParameters),
                         [](const auto& info) { return info.param.id; });

// The ports sessions already know keep their indices and symbols; the parameters' ports follow them, in
// the hosts' parameter order. No parameter is also a writable property, which hosts would show as a
// second control of the same parameter.
TEST(PluginDescription, ParametersArePortsAfterTheFixedOnes)
{
    auto& world = World::get();
    const auto* plugin = world.plugin();
    const std::vector<std::string> fixedPorts{"audio_in_1", "audio_in_2", "audio_out_1",  "audio_out_2", "in",
                                              "out",        "latency",    "freeWheeling", "enabled"};
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), fixedPorts.size() + expectedParameters.size());
    for (uint32_t index = 0; index < lilv_plugin_get_num_ports(plugin); ++index)
    {
        const auto& symbol =
            index < fixedPorts.size() ? fixedPorts[index] : expectedParameters[index - fixedPorts.size()].id;
        EXPECT_EQ(text(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, index))), symbol)
            << "port " << index;
    }

    for (const char* predicate : {LV2_PATCH__writable, LV2_PATCH__readable})
        EXPECT_TRUE(world.values(world.uri(pluginUri), predicate).empty()) << predicate;
}

// With no website or e-mail address of its maker, the description names none, rather than one that
// resolves to the description's own file.
TEST(PluginDescription, NamesItsMakerWithoutAHomepageOrEmail)
{
    const auto* plugin = World::get().plugin();
    LilvNode* name = lilv_plugin_get_author_name(plugin);
    LilvNode* homepage = lilv_plugin_get_author_homepage(plugin);
    LilvNode* email = lilv_plugin_get_author_email(plugin);

    EXPECT_EQ(text(name), "Ravelstone");
    EXPECT_EQ(homepage, nullptr) << text(homepage);
    EXPECT_EQ(email, nullptr) << text(email);

    lilv_node_free(name);
    lilv_node_free(homepage);
    lilv_node_free(email);
}

// Hosts file a plug-in under the class lilv reports (Ardour's selector, lv2info): a distortion
// effect, and neither the plain lv2:Plugin nor the doap:Project the description also types it as. The
// classes are lv2core's, so this world loads what a host loads: the system's LV2 folder (where Debian
// keeps lv2core) besides the built bundle's.
TEST(PluginDescription, IsFiledAsADistortionEffect)
{
    LilvWorld* world = lilv_world_new();
    // The bundle's path ends in a slash: its parent's parent is the folder holding it.
    const auto bundleFolder = std::filesystem::path(CINDERPEAK_LV2_BUNDLE).parent_path().parent_path();
    LilvNode* path = lilv_new_string(world, (bundleFolder.string() + ":/usr/lib/lv2").c_str());
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world);

    LilvNode* uri = lilv_new_uri(world, pluginUri.c_str());
    const auto* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    const auto* pluginClass = lilv_plugin_get_class(plugin);
    ASSERT_NE(pluginClass, nullptr);
    EXPECT_EQ(text(lilv_plugin_class_get_uri(pluginClass)), LV2_CORE__DistortionPlugin);
    EXPECT_EQ(text(lilv_plugin_class_get_label(pluginClass)), "Distortion Plugin");

    lilv_node_free(uri);
    lilv_world_free(world);
}

class PluginInstance : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(instance.isValid()) << "lilv could not instantiate the plug-in"; }

    Instance instance{World::get()};
};

// The parameters are the host's ports, not properties: the plug-in sends no patch:Set unasked (a host
// warns of each, for a property the plug-in does not declare), not on its first run, not for a change
// on a port or through a patch:Set, not after a restore (PluginState below).
TEST_F(PluginInstance, SendsNoParameterUnasked)
{
    EXPECT_TRUE(instance.run().empty());
    instance.setControl("mn_gain", 2.0f);
    EXPECT_TRUE(instance.run().empty());
    EXPECT_TRUE(instance.set({{parameterUri("mn_bass"), 2.0f}}).empty());
}

TEST_F(PluginInstance, AnswersAGetWithEveryParameter)
{
    instance.run();
    expectEveryParameter(instance.get(), defaults());
}

TEST_F(PluginInstance, AnswersAGetForOneParameterWithThatParameterOnly)
{
    instance.run();
    const auto reports = instance.get(parameterUri("ir_b_stock"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].propertyUri, parameterUri("ir_b_stock"));
    EXPECT_EQ(reports[0].value, 1.0f);

    EXPECT_TRUE(instance.get(pluginUri + ":no_such_parameter").empty());
}

// Values set in plain units (what a host's menu sends from the scale points) read back unchanged.
TEST_F(PluginInstance, ReadsBackSetValuesInPlainUnits)
{
    instance.run();
    instance.set({{parameterUri("os_factor"), 2.0f}});
    const auto reports = instance.get(parameterUri("os_factor"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].value, 2.0f);

    instance.set(changesByUri());
    expectEveryParameter(instance.get(), defaultsWithChanges());
}

// Values a host puts on the parameters' ports reach the plug-in, also those set before the first run.
TEST_F(PluginInstance, PlaysTheValuesOnItsPorts)
{
    for (const auto& [id, value] : changes)
        instance.setControl(id, value);
    instance.run();
    expectEveryParameter(instance.get(), defaultsWithChanges());

    instance.setControl("post_lpf", 4000.0f);
    instance.run();
    const auto reports = instance.get(parameterUri("post_lpf"));
    ASSERT_EQ(reports.size(), 1u);
    expectValue(reports[0].value, 4000.0f, "post_lpf");
}

// The ports belong to the host, which keeps writing its last values: a change made another way (here a
// patch:Set; a restored state below) stays until the host changes the port. A value that is no number
// is no change.
TEST_F(PluginInstance, APortTheHostLeavesAloneKeepsAChangeMadeOtherwise)
{
    const auto gainOf = [&]
    {
        const auto reports = instance.get(parameterUri("mn_gain"));
        return reports.size() == 1 ? reports[0].value : NAN;
    };
    instance.run();
    instance.set({{parameterUri("mn_gain"), 3.0f}});
    instance.run();
    expectValue(gainOf(), 3.0f, "after blocks with the port unchanged");

    instance.setControl("mn_gain", NAN);
    expectValue(gainOf(), 3.0f, "with no number on the port");
    instance.setControl("mn_gain", 8.0f);
    expectValue(gainOf(), 8.0f, "with the port changed");
    instance.set({{parameterUri("mn_gain"), 3.0f}});
    instance.setControl("mn_gain", 6.5f); // the default again, but a change from the port's last value
    expectValue(gainOf(), 6.5f, "with the port changed back");
}

// A host moving the parameters' ports in every block, on a thread that is not JUCE's message thread:
// the plug-in's run allocates, frees and waits for nothing, and moving the parameters the plug-in acts
// on (oversampling, stock cabinets) costs it no lock more than moving as many plain knobs, whose locks
// are JUCE's own around each parameter's listeners.
TEST_F(PluginInstance, MovingPortsCostsTheAudioThreadNothingButJucesListenerLocks)
{
    const auto busiestBlock = [&](const std::vector<std::string>& symbols)
    {
        RealtimeGuard::Counts busiest;
        for (int block = 0; block < 8; ++block)
        {
            for (const auto& symbol : symbols)
                instance.setControl(symbol, block % 2 == 0 ? 1.0f : 0.0f);
            instance.run();
            const auto calls = instance.lastRunCalls();
            busiest.allocations = std::max(busiest.allocations, calls.allocations);
            busiest.frees = std::max(busiest.frees, calls.frees);
            busiest.waits = std::max(busiest.waits, calls.waits);
            busiest.locks = std::max(busiest.locks, calls.locks);
        }
        return busiest;
    };
    instance.run(); // a thread's first block is apart: glibc sets up its own first
    const auto knobs = busiestBlock({"mn_gain", "mn_bass", "mn_middle", "mn_treble"});
    const auto acted = busiestBlock({"os_factor", "os_mode", "ir_a_stock", "ir_b_stock"});
    for (const auto& [what, calls] : {std::pair{"knobs", knobs}, std::pair{"acted on", acted}})
    {
        EXPECT_EQ(calls.allocations, 0) << what;
        EXPECT_EQ(calls.frees, 0) << what;
        EXPECT_EQ(calls.waits, 0) << what;
    }
    EXPECT_EQ(acted.locks, knobs.locks);
}

const void* portValue(const char* symbol, void* userData, uint32_t* size, uint32_t* type)
{
    auto* instance = static_cast<Instance*>(userData);
    *size = sizeof(float);
    *type = World::get().urids().map(LV2_ATOM__Float);
    return instance->controlInput(symbol);
}

TEST(PluginState, RestoresEveryParameterIntoAFreshInstance)
{
    auto& world = World::get();
    auto& urids = world.urids();
    Instance original(world);
    ASSERT_TRUE(original.isValid());
    original.run();
    original.set(changesByUri());
    const auto saved = byId(original.get());

    LilvState* state = lilv_state_new_from_instance(
        world.plugin(), original.lilv(), urids.mapFeatureData(), nullptr, nullptr, nullptr, nullptr,
        portValue, &original, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, original.features());
    ASSERT_NE(state, nullptr);

    // Through the text a host keeps in its session.
    char* session = lilv_state_to_string(world.lilv(), urids.mapFeatureData(), urids.unmapFeatureData(),
                                         state, "urn:cinderpeak-tests:session-state", nullptr);
    lilv_state_free(state);
    ASSERT_NE(session, nullptr);
    LilvState* restored = lilv_state_new_from_string(world.lilv(), urids.mapFeatureData(), session);
    lilv_free(session);
    ASSERT_NE(restored, nullptr);

    Instance fresh(world);
    ASSERT_TRUE(fresh.isValid());
    EXPECT_TRUE(fresh.run().empty());
    expectEveryParameter(fresh.get(), defaults());
    lilv_state_restore(restored, fresh.lilv(), nullptr, nullptr, 0, fresh.features());
    lilv_state_free(restored);

    // Each equal to the saved instance's value: the fresh instance's ports still hold the defaults,
    // which the host did not change.
    EXPECT_TRUE(fresh.run().empty());
    expectEveryParameter(fresh.get(), defaultsWithChanges());
    expectEveryParameter(fresh.get(), saved);
}

// Sets a port from a preset, as a host does when it loads one.
void setPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
    auto* instance = static_cast<Instance*>(userData);
    auto& urids = World::get().urids();
    if (size == sizeof(float) && type == urids.map(LV2_ATOM__Float))
        instance->setControl(symbol, *static_cast<const float*>(value));
    else if (size == sizeof(double) && type == urids.map(LV2_ATOM__Double))
        instance->setControl(symbol, (float)*static_cast<const double*>(value));
    else if (size == sizeof(int32_t) && type == urids.map(LV2_ATOM__Int))
        instance->setControl(symbol, (float)*static_cast<const int32_t*>(value));
    else
        ADD_FAILURE() << symbol << ": a port value of type " << urids.unmap(type);
}

// The bundle's presets: the program preset "Default" and the factory presets. Each loads through lilv
// as a host loads it (its state, and its port values on the ports), and the plug-in then plays exactly
// the values the preset puts on the ports: every parameter of it, reported again.
TEST(PluginState, LoadingAPresetPlaysItsPortValues)
{
    auto& world = World::get();
    LilvNodes* presets = lilv_plugin_get_related(world.plugin(), world.uri(LV2_PRESETS__Preset));
    EXPECT_GT(lilv_nodes_size(presets), 1u) << "no factory presets";
    std::set<std::string> labels;
    LILV_FOREACH(nodes, it, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        lilv_world_load_resource(world.lilv(), preset);
        const auto label = text(single(world, preset, rdfsLabel));
        SCOPED_TRACE(label);
        EXPECT_TRUE(labels.insert(label).second) << "two presets are called " << label;

        LilvState* state = lilv_state_new_from_world(world.lilv(), world.urids().mapFeatureData(), preset);
        ASSERT_NE(state, nullptr);
        Instance instance(world);
        ASSERT_TRUE(instance.isValid());
        instance.run();
        lilv_state_restore(state, instance.lilv(), setPortValue, &instance, 0, instance.features());
        const auto numPortValues = lilv_state_get_num_properties(state);
        lilv_state_free(state);

        auto expected = defaults();
        for (const auto& parameter : expectedParameters)
            expected[parameter.id] = *instance.controlInput(parameter.id);
        instance.run();
        expectEveryParameter(instance.get(), expected);
        if (label != "Default")
        {
            EXPECT_GT(numPortValues, 0u) << "a factory preset without its state";
        }
    }
    EXPECT_TRUE(labels.count("Default") == 1);
    lilv_nodes_free(presets);
}
} // namespace
} // namespace lv2_host
