#include "EditorScreen.h"

// After every JUCE header: <windows.h> defines names (min, max, Rectangle...) that clash with JUCE's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>

namespace host_checks::screen
{
namespace
{
HWND getTopLevelWindow(juce::Component& editor)
{
    auto* peer = editor.getTopLevelComponent()->getPeer();
    return peer == nullptr ? nullptr : static_cast<HWND>(peer->getNativeHandle());
}

// The plug-in draws its editor into a child window of its own, which its own copy of JUCE registered
// for the plug-in's module: the first window under the host's top-level window not made by the host.
HWND findPluginWindow(HWND topLevel)
{
    struct Search
    {
        HINSTANCE hostModule;
        HWND found;
    } search{GetModuleHandleW(nullptr), nullptr};

    EnumChildWindows(
        topLevel,
        [](HWND window, LPARAM parameter) -> BOOL
        {
            auto& state = *reinterpret_cast<Search*>(parameter);
            if (reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) == state.hostModule)
                return TRUE;
            state.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));

    return search.found;
}

bool findPluginWindow(juce::Component& editor, HWND& window, juce::String& error)
{
    const auto topLevel = getTopLevelWindow(editor);
    window = topLevel == nullptr ? nullptr : findPluginWindow(topLevel);
    if (window == nullptr)
        error = topLevel == nullptr ? "the editor has no window" : "the plug-in made no window in the editor";
    return window != nullptr;
}

struct DeviceContexts
{
    explicit DeviceContexts(HWND windowToRead)
        : window(windowToRead), windowDc(GetDC(window)), memoryDc(CreateCompatibleDC(windowDc))
    {
    }
    ~DeviceContexts()
    {
        DeleteDC(memoryDc);
        ReleaseDC(window, windowDc);
    }
    DeviceContexts(const DeviceContexts&) = delete;
    DeviceContexts& operator=(const DeviceContexts&) = delete;

    const HWND window;
    const HDC windowDc;
    const HDC memoryDc;
};

// Copies the window's top-left area, as its device context holds it, into a 32-bit top-down DIB.
bool copyWindowArea(HWND window, int width, int height, ScreenPixels& pixels, juce::String& error)
{
    const DeviceContexts contexts(window);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    const auto bitmap = CreateDIBSection(contexts.memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr)
    {
        error = "CreateDIBSection failed";
        return false;
    }

    const auto previous = SelectObject(contexts.memoryDc, bitmap);
    const bool copied = BitBlt(contexts.memoryDc, 0, 0, width, height, contexts.windowDc, 0, 0, SRCCOPY) != 0;
    if (copied)
    {
        GdiFlush();
        const auto* source = static_cast<const juce::uint32*>(bits);
        pixels.width = width;
        pixels.height = height;
        pixels.argb.resize((size_t)width * (size_t)height);
        for (size_t i = 0; i < pixels.argb.size(); ++i)
            pixels.argb[i] = 0xff000000u | (source[i] & 0xffffffu); // a 32-bit DIB pixel is 0x00RRGGBB
    }
    else
    {
        error = "BitBlt from the window failed (" + juce::String((int)GetLastError()) + ")";
    }

    SelectObject(contexts.memoryDc, previous);
    DeleteObject(bitmap);
    return copied;
}
} // namespace

bool isAvailable(juce::String& error)
{
    if (GetSystemMetrics(SM_CXSCREEN) > 0)
        return true;

    error = "the system reports no screen";
    return false;
}

bool getPluginWindowSize(juce::Component& editor, juce::Rectangle<int>& size, juce::String& error)
{
    HWND window = nullptr;
    if (!findPluginWindow(editor, window, error))
        return false;

    RECT client{};
    GetClientRect(window, &client);
    size = {(int)(client.right - client.left), (int)(client.bottom - client.top)};
    return true;
}

bool readEditor(juce::Component& editor, int width, int height, ScreenPixels& pixels, juce::String& error)
{
    HWND window = nullptr;
    if (!findPluginWindow(editor, window, error))
        return false;

    // Logical and physical pixels differ on a scaled screen, which would move every point.
    if (const auto scale = editor.getTopLevelComponent()->getPeer()->getPlatformScaleFactor(); scale != 1.0)
    {
        error = "the window is scaled by " + juce::String(scale);
        return false;
    }
    if (!IsWindowVisible(window))
    {
        error = "the plug-in's window is not visible yet";
        return false;
    }

    RECT client{};
    GetClientRect(window, &client);
    if (client.right < width || client.bottom < height)
    {
        error = "the plug-in's window is " + juce::String((int)client.right) + " x " +
                juce::String((int)client.bottom);
        return false;
    }

    return copyWindowArea(window, width, height, pixels, error);
}

juce::String describeAfterChecks()
{
    return {};
}
} // namespace host_checks::screen
