#include "EditorScreen.h"

// After every JUCE header: <windows.h> defines names (min, max, Rectangle...) that clash with JUCE's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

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

// Under Wine, the pixels can also come from the X server's copy of the window, through a Linux program
// (cinderpeak_x11_grab) that this variable names; unset, they come from the window's device context.
constexpr const char* x11GrabberVariable = "CINDERPEAK_X11_GRABBER";
// How long the grabber may take to write its file.
constexpr int grabTimeoutMs = 3000;

juce::String getX11Grabber()
{
    return juce::SystemStats::getEnvironmentVariable(x11GrabberVariable, {});
}

// Wine's Unix path for a Windows one (kernel32's wine_get_unix_file_name), or empty when not under Wine.
juce::String toUnixPath(const juce::File& file)
{
    using Convert = char*(CDECL*)(LPCWSTR);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr)
        return {};

    char* unixPath = convert(file.getFullPathName().toWideCharPointer());
    if (unixPath == nullptr)
        return {};
    const auto result = juce::String::fromUTF8(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Wine's X11 driver keeps the X window of each top-level window in this property.
juce::uint64 getXWindow(HWND topLevel)
{
    return (juce::uint64) reinterpret_cast<juce::pointer_sized_uint>(
        GetPropA(topLevel, "__wine_x11_whole_window"));
}

// Where the client area of `window` starts in the X window of `topLevel`, which spans the whole window.
POINT getOriginInXWindow(HWND topLevel, HWND window)
{
    RECT whole{};
    GetWindowRect(topLevel, &whole);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return {origin.x - whole.left, origin.y - whole.top};
}

// Starts the Linux program; Wine gives no handle to wait for it by, so its output file is the answer.
bool startGrabber(const juce::String& commandLine, juce::String& error)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    juce::HeapBlock<wchar_t> command(commandLine.length() + 1, true);
    commandLine.copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(command.get()),
                            (size_t)(commandLine.length() + 1) * sizeof(wchar_t));
    if (CreateProcessW(nullptr, command.get(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process) == 0)
    {
        error = "cannot start " + commandLine + " (" + juce::String((int)GetLastError()) + ")";
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool waitForFile(const juce::File& file)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (!file.existsAsFile())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32)grabTimeoutMs)
            return false;
        juce::Thread::sleep(10);
    }
    return true;
}

// The grabber's answer: a binary PPM of exactly width x height, or "ERROR <reason>".
bool parseGrab(const juce::MemoryBlock& data, int width, int height, ScreenPixels& pixels,
               juce::String& error)
{
    const auto header = "P6\n" + juce::String(width) + " " + juce::String(height) + "\n255\n";
    const auto headerSize = (size_t)header.getNumBytesAsUTF8();
    const auto size = headerSize + (size_t)width * (size_t)height * 3;
    if (data.getSize() != size || std::memcmp(data.getData(), header.toRawUTF8(), headerSize) != 0)
    {
        error = "the X grabber said: " + data.toString().substring(0, 200);
        return false;
    }

    const auto* rgb = static_cast<const juce::uint8*>(data.getData()) + headerSize;
    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize((size_t)width * (size_t)height);
    for (auto& pixel : pixels.argb)
    {
        pixel = 0xff000000u | ((juce::uint32)rgb[0] << 16) | ((juce::uint32)rgb[1] << 8) | rgb[2];
        rgb += 3;
    }
    return true;
}

bool readFromXServer(HWND topLevel, HWND window, int width, int height, ScreenPixels& pixels,
                     juce::String& error)
{
    const auto xWindow = getXWindow(topLevel);
    if (xWindow == 0)
    {
        error = "the window has no X window (not Wine's X11 driver?)";
        return false;
    }

    const auto output = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("cinderpeak-x11-grab", ".ppm", false);
    const auto unixOutput = toUnixPath(output);
    if (unixOutput.isEmpty())
    {
        error = "not under Wine: no Unix path for " + output.getFullPathName();
        return false;
    }

    const auto origin = getOriginInXWindow(topLevel, window);
    const auto commandLine = getX11Grabber().quoted() + " " +
                             juce::String::toHexString((juce::int64)xWindow) + " " +
                             juce::String((int)origin.x) + " " + juce::String((int)origin.y) + " " +
                             juce::String(width) + " " + juce::String(height) + " " + unixOutput.quoted();
    if (!startGrabber(commandLine, error))
        return false;
    if (!waitForFile(output))
    {
        error = "the X grabber wrote nothing within " + juce::String(grabTimeoutMs) + " ms";
        return false;
    }

    juce::MemoryBlock data;
    output.loadFileAsData(data);
    output.deleteFile();
    return parseGrab(data, width, height, pixels, error);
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

    if (getX11Grabber().isNotEmpty())
        return readFromXServer(getTopLevelWindow(editor), window, width, height, pixels, error);
    return copyWindowArea(window, width, height, pixels, error);
}

juce::String describeAfterChecks()
{
    return getX11Grabber().isNotEmpty() ? "pixels read from the X server, through " + getX11Grabber()
                                        : "pixels read from the window's device context";
}
} // namespace host_checks::screen
