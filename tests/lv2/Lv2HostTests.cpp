// The built LV2 bundle in a host of our own on lilv: what its descriptions say of the nineteen
// parameters, and what an instance answers on its atom ports.

#include "ExpectedLv2Parameters.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace lv2_host
{
namespace
{
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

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

class ParameterDescription : public ::testing::TestWithParam<ExpectedParameter>
{
};

TEST_P(ParameterDescription, RangeDefaultAndScalePointsArePlainValues)
{
    auto& world = World::get();
    const auto& expected = GetParam();
    const auto* property = world.uri(parameterUri(expected.id));

    EXPECT_EQ(text(single(world, property, rdfsLabel)), expected.name);
    EXPECT_EQ(text(single(world, property, rdfsRange)), LV2_ATOM__Float);
    EXPECT_FLOAT_EQ(number(single(world, property, LV2_CORE__minimum)), expected.minimum);
    EXPECT_FLOAT_EQ(number(single(world, property, LV2_CORE__maximum)), expected.maximum);
    const float defaultValue = number(single(world, property, LV2_CORE__default));
    EXPECT_FLOAT_EQ(defaultValue, expected.defaultValue);

    std::vector<std::pair<float, std::string>> points;
    for (const auto* point : world.values(property, LV2_CORE__scalePoint))
        points.emplace_back(number(single(world, point, rdfValue)), text(single(world, point, rdfsLabel)));
    std::sort(points.begin(), points.end());

    // A switch or a choice: value i is the i-th text, and the default is one of the values.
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

TEST(PluginDescription, HostsCanReadAndWriteExactlyTheNineteenParameters)
{
    auto& world = World::get();
    std::set<std::string> expected;
    for (const auto& parameter : expectedParameters)
        expected.insert(parameterUri(parameter.id));

    for (const char* predicate : {LV2_PATCH__writable, LV2_PATCH__readable})
    {
        std::set<std::string> listed;
        for (const auto* node : world.values(world.uri(pluginUri), predicate))
            listed.insert(text(node));
        EXPECT_EQ(listed, expected) << predicate;
    }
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

// The host knows the descriptions' defaults only: it hears the values the plug-in plays at once.
TEST_F(PluginInstance, ReportsEveryParameterOnceOnItsFirstRun)
{
    expectEveryParameter(instance.run(), defaults());
    EXPECT_TRUE(instance.run().empty()) << "reports again with nothing changed or asked";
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
    expectEveryParameter(fresh.run(), defaults());
    lilv_state_restore(restored, fresh.lilv(), nullptr, nullptr, 0, fresh.features());
    lilv_state_free(restored);

    // Reported again without a Get, each equal to the saved instance's value.
    expectEveryParameter(fresh.run(), defaultsWithChanges());
    expectEveryParameter(fresh.get(), saved);
}

TEST(PluginState, LoadingItsPresetReportsEveryParameter)
{
    auto& world = World::get();
    Instance instance(world);
    ASSERT_TRUE(instance.isValid());
    instance.run();

    LilvNodes* presets = lilv_plugin_get_related(world.plugin(), world.uri(LV2_PRESETS__Preset));
    ASSERT_EQ(lilv_nodes_size(presets), 1u);
    const LilvNode* preset = lilv_nodes_get_first(presets);
    EXPECT_EQ(text(single(world, preset, rdfsLabel)), "Default");

    LilvState* state = lilv_state_new_from_world(world.lilv(), world.urids().mapFeatureData(), preset);
    lilv_nodes_free(presets);
    ASSERT_NE(state, nullptr);
    lilv_state_restore(state, instance.lilv(), nullptr, nullptr, 0, instance.features());
    lilv_state_free(state);

    expectEveryParameter(instance.run(), defaults());
}
} // namespace
} // namespace lv2_host
