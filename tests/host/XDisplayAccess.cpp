/*
 * Reads the pixels and sizes of X windows over a display connection that each call opens and
 * closes for itself. prepareXlib comes before any other Xlib use: it makes Xlib usable from
 * several threads and installs an error handler that lets the program go on. A failed request then
 * shows up as a zero or null result, which the readers turn into a message. The error count and
 * the set of printed errors are shared by the whole process.
 */
#include "XDisplayAccess.h"

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// After every JUCE header: Xlib's macros must not reach JUCE's declarations.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host_checks::x11
{
namespace
{
// Includes the repeats that are not printed; atomic because the handler runs on whichever thread
// meets the error.
std::atomic<int> numErrorsSeen{0};

// JUCE reads a window's WM_STATE over and over, an atom that a server with no window manager does not
// have: each kind of error is printed once, or the log would be nothing else.
std::mutex printedLock;
std::set<std::pair<int, int>> printedErrors; // error code, request code

// Replaces Xlib's default handler, which ends the process. It must send no requests to the
// display, and it only looks up texts.
int printError(Display* display, XErrorEvent* event)
{
    ++numErrorsSeen;

    {
        const std::lock_guard<std::mutex> lock(printedLock);
        // emplace reports false for a pair already in the set: after (8, 73), another (8, 73) is
        // silent but (8, 42) is printed.
        if (!printedErrors.emplace((int)event->error_code, (int)event->request_code).second)
            return 0;
    }

    char text[128] = {};
    XGetErrorText(display, event->error_code, text, (int)sizeof(text));

    char request[128] = {};
    // The database is keyed by the request's number as text. The number is also the fallback, so
    // an unknown request 73 prints as "73".
    const auto requestCode = std::to_string((int)event->request_code);
    XGetErrorDatabaseText(display, "XRequest", requestCode.c_str(), requestCode.c_str(), request,
                          (int)sizeof(request));

    std::cerr << "X error, ignored (printed once, counted always): " << text << " in request " << request
              << ", resource 0x" << std::hex << event->resourceid << std::dec << std::endl;
    return 0;
}

// Owns the connection, so every early return below closes it; a copy would close it twice.
struct DisplayConnection
{
    DisplayConnection() : display(XOpenDisplay(nullptr)) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    Display* const display;
};

juce::String noDisplayMessage()
{
    // Given null, XDisplayName returns the name that XOpenDisplay(nullptr) tries.
    return "cannot open the X display \"" + juce::String(XDisplayName(nullptr)) + "\"";
}

// XDestroyImage frees the pixel data along with the structure.
struct ImageDeleter
{
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The first child of `window` (the lowest in stacking order), or 0 when it has none.
Window firstChildOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned numChildren = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &numChildren) == 0)
        return 0;

    // Copied out before the list is freed; Xlib lists children from the bottom of the stack to the
    // top.
    const Window first = numChildren > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree(children);
    return first;
}
} // namespace

void prepareXlib()
{
    // Has to be the first Xlib call in the process, so this runs before JUCE opens its display.
    XInitThreads();
    // The handler is process-wide, so it also receives errors from JUCE's connection.
    XSetErrorHandler(printError);
}

int getNumErrorsSeen()
{
    return numErrorsSeen.load();
}

bool displayIsAvailable(juce::String& error)
{
    const DisplayConnection connection;
    if (connection.display == nullptr)
        error = noDisplayMessage();

    return connection.display != nullptr;
}

bool readWindowArea(void* window, int x, int y, int width, int height, ScreenPixels& result,
                    juce::String& error)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
    {
        error = noDisplayMessage();
        return false;
    }

    // The pointer's value is the window's id itself, not an address to read from.
    const auto windowId = (Window)(juce::pointer_sized_uint)window;

    // Reading a window that is not mapped is a BadMatch error; asking first keeps the log quiet while
    // the window is on its way to the screen.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection.display, windowId, &attributes) == 0)
    {
        error = "the X server knows no window " + juce::String::toHexString((juce::int64)windowId);
        return false;
    }
    if (attributes.map_state != IsViewable)
    {
        error = "the window is not viewable yet";
        return false;
    }
    // XGetImage fails for an area that leaves the window: x 10 with width 100 needs a window at
    // least 110 wide.
    if (x < 0 || y < 0 || x + width > attributes.width || y + height > attributes.height)
    {
        error = "the window is " + juce::String(attributes.width) + " x " + juce::String(attributes.height);
        return false;
    }

    const std::unique_ptr<XImage, ImageDeleter> image(
        XGetImage(connection.display, windowId, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap));
    if (image == nullptr)
    {
        error = "XGetImage gave nothing";
        return false;
    }
    // The loop below takes each pixel as 0xRRGGBB, which holds only for these masks.
    if (image->red_mask != 0xff0000 || image->green_mask != 0xff00 || image->blue_mask != 0xff)
    {
        error = "the window's pixels are not 8-bit RGB (depth " + juce::String(image->depth) + ")";
        return false;
    }

    // The result is first touched here, after the checks, so a failed read leaves it unchanged.
    result.width = width;
    result.height = height;
    result.argb.resize((size_t)width * (size_t)height);
    // Rows are stored one after another: at width 100, row 2 and column 5 land at index 205. The
    // alpha is set to opaque, so 0x123456 becomes 0xff123456.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            result.argb[(size_t)(row * width + column)] =
                0xff000000u | (juce::uint32)(XGetPixel(image.get(), column, row) & 0xffffff);

    return true;
}

bool getInnermostWindowSize(void* window, int& width, int& height, juce::String& error)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
    {
        error = noDisplayMessage();
        return false;
    }

    // Follows the first child at each level until a window has none; a window without children is
    // its own answer.
    auto innermost = (Window)(juce::pointer_sized_uint)window;
    for (auto child = firstChildOf(connection.display, innermost); child != 0;
         child = firstChildOf(connection.display, child))
        innermost = child;

    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection.display, innermost, &attributes) == 0)
    {
        error = "the X server knows no window " + juce::String::toHexString((juce::int64)innermost);
        return false;
    }

    width = attributes.width;
    height = attributes.height;
    return true;
}
} // namespace host_checks::x11
