// The plug-in's window in an LV2 host of our own, on an X display: a parameter the window changes
// reaches the host through the UI's port write (the ports belong to the host, which would otherwise
// keep playing and saving the old value), and a change the host itself made on a port, applied on
// its audio thread, is not written back.

#include "ExpectedLv2Parameters.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <map>
#include <thread>

namespace lv2_host
{
namespace
{
// The plug-in's UI, instantiated as a host does from the bundle's library, in a window of ours.
class UiHost
{
public:
    explicit UiHost(Instance& plugin)
    {
        // JUCE uses Xlib from more than one thread; Xlib must know before any display is opened.
        XInitThreads();
        // As a toolkit's host does: an X error is reported, not the end of the process (Xlib's own
        // handler exits). With no window manager, JUCE asks for a window-manager atom that is not there.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1000, 600, 0, 0, 0);
        XMapWindow(display, parent);
        XFlush(display);

        library = dlopen(CINDERPEAK_LV2_BUNDLE "libCinderpeak.so", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto getDescriptor =
            reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2ui_descriptor"));
        descriptor = getDescriptor != nullptr ? getDescriptor(0) : nullptr;
        if (descriptor == nullptr)
            return;

        touch.handle = this;
        touch.touch = [](LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
        { static_cast<UiHost*>(handle)->touches.emplace_back(port, grabbed); };
        features = {{LV2_URID__map, World::get().urids().mapFeatureData()},
                    {LV2_UI__parent, reinterpret_cast<void*>(parent)},
                    {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(plugin.lilv())},
                    {LV2_UI__idleInterface, nullptr},
                    {LV2_UI__touch, &touch}};
        for (auto& feature : features)
            featureList.push_back(&feature);
        featureList.push_back(nullptr);

        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate(
            descriptor, pluginUri.c_str(), CINDERPEAK_LV2_BUNDLE,
            [](LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
               const void* buffer)
            {
                auto* host = static_cast<UiHost*>(controller);
                if (protocol == 0 && size == sizeof(float))
                    host->writes[port] = *static_cast<const float*>(buffer);
                else
                    ++host->otherWrites;
            },
            this, &widget, featureList.data());
        if (ui != nullptr && descriptor->extension_data != nullptr)
            idle =
                static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    }

    ~UiHost()
    {
        if (ui != nullptr)
            descriptor->cleanup(ui);
        if (library != nullptr)
            dlclose(library);
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isValid() const { return ui != nullptr && idle != nullptr; }

    // Lets the window's message loop run, as a host's UI idle does.
    void idleFor(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            idle->idle(ui);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::map<uint32_t, float> writes; // the last value written to each port
    int otherWrites = 0;              // writes of anything but a float to a port
    std::vector<std::pair<uint32_t, bool>> touches;

private:
    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Touch touch{};
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;
};

uint32_t portIndex(const std::string& symbol)
{
    auto& world = World::get();
    LilvNode* node = lilv_new_string(world.lilv(), symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(world.plugin(), node);
    lilv_node_free(node);
    return port != nullptr ? lilv_port_get_index(world.plugin(), port) : UINT32_MAX;
}

// A state of another instance with the values given, as a host keeps one.
LilvState* stateWith(const std::vector<std::pair<std::string, float>>& values)
{
    auto& world = World::get();
    Instance source(world);
    source.run();
    std::vector<std::pair<std::string, float>> byUri;
    for (const auto& [id, value] : values)
        byUri.emplace_back(parameterUri(id), value);
    source.set(byUri);
    return lilv_state_new_from_instance(world.plugin(), source.lilv(), world.urids().mapFeatureData(),
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, source.features());
}

TEST(PluginWindow, WritesTheChangesMadeOnItsThreadToTheHostsPorts)
{
    Instance plugin(World::get());
    ASSERT_TRUE(plugin.isValid());
    plugin.run();
    UiHost window(plugin);
    ASSERT_TRUE(window.isValid()) << "no X display, or the UI did not instantiate";
    window.idleFor(20);
    window.writes.clear();

    // A change on the UI's thread (here a state a host restores there, as it loads a preset from its
    // menu): each changed parameter is written to its port, as a plain value.
    const std::vector<std::pair<std::string, float>> changes{
        {"mn_gain", 7.25f}, {"os_factor", 2.0f}, {"cab_bypass", 1.0f}, {"post_lpf", 9000.0f}};
    LilvState* state = stateWith(changes);
    ASSERT_NE(state, nullptr);
    lilv_state_restore(state, plugin.lilv(), nullptr, nullptr, 0, plugin.features());
    lilv_state_free(state);
    window.idleFor(5);

    for (const auto& [id, value] : changes)
    {
        const auto it = window.writes.find(portIndex(id));
        ASSERT_NE(it, window.writes.end()) << id << " not written";
        EXPECT_NEAR(it->second, value, 1.0e-3f * (1.0f + std::abs(value))) << id;
    }
    EXPECT_EQ(window.writes.size(), changes.size()) << "unchanged parameters written";
    EXPECT_EQ(window.otherWrites, 0);

    // A change the host made on a port, applied on its audio thread: not written back.
    window.writes.clear();
    plugin.setControl("mn_bass", 2.0f);
    std::thread audio([&] { plugin.run(); });
    audio.join();
    window.idleFor(5);
    EXPECT_TRUE(window.writes.empty()) << window.writes.size() << " ports written";
}
} // namespace
} // namespace lv2_host
