/*
 * Shows display windows on an X server. Open connects, picks a 32-bit TrueColor visual so pixels
 * keep their alpha, and hands the connection's descriptor to the opening thread's message queue
 * together with Pump. Create, Place, Show, Present and the other calls act on the X window
 * recorded for each HWND in the connection's two maps. Pump turns X input for those windows into
 * routed window messages and repaints exposed areas from the pixels that were last presented.
 */
#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "DisplayWindows.h"
#include "MessageThreads.h"
#include "PixelAlpha.h"
#include "nimbo/Strings.h"

namespace nimbo::detail {

namespace {

// Closes the X connection however the opening ends.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// X state for one display window. pixels points either at the caller's surface or at faded, and
// width and height are the size of the last presented picture, which Put and the exposure clipping
// rely on.
struct NativeWindow {
    Window window = 0;
    GC gc = nullptr;
    XIC inputContext = nullptr;
    const uint32_t* pixels = nullptr;
    std::vector<uint32_t> faded;
    int width = 0;
    int height = 0;
};

// Maps a keysym to a virtual-key code, or 0 when the key has none. Latin-1 keysyms equal their
// character codes, so 'A'-'Z' and '0'-'9' pass through unchanged, and lower case is moved up: XK_q
// gives 'A' + 16 = 'Q'.
UINT VirtualKeyOf(KeySym sym) {
    switch (sym) {
        case XK_BackSpace:
            return VK_BACK;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return VK_TAB;
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_space:
            return VK_SPACE;
        case XK_Home:
            return VK_HOME;
        case XK_End:
            return VK_END;
        case XK_Left:
            return VK_LEFT;
        case XK_Up:
            return VK_UP;
        case XK_Right:
            return VK_RIGHT;
        case XK_Down:
            return VK_DOWN;
        case XK_Delete:
            return VK_DELETE;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        default:
            break;
    }
    if (sym >= XK_a && sym <= XK_z) {
        return static_cast<UINT>('A' + (sym - XK_a));
    }
    if ((sym >= XK_A && sym <= XK_Z) || (sym >= XK_0 && sym <= XK_9)) {
        return static_cast<UINT>(sym);
    }
    return 0;
}

// Picks the X cursor-font glyph for a cursor shape value; any shape not listed gets the plain
// arrow.
unsigned int CursorFontShape(uintptr_t shape) {
    switch (shape) {
        case IDC_HAND:
            return XC_hand2;
        case IDC_IBEAM:
            return XC_xterm;
        case IDC_WAIT:
            return XC_watch;
        case IDC_SIZEALL:
            return XC_fleur;
        default:
            return XC_left_ptr;
    }
}

}  // namespace

// State shared by every method of the back end. windows and handles are two views of the same set
// of windows: Create fills both and Destroy empties both. cursors caches one font cursor per
// glyph, and each is freed only when the back end is destroyed.
struct X11Display::Connection {
    std::unique_ptr<Display, DisplayCloser> display;
    XVisualInfo visual{};
    Colormap colormap = 0;
    Window root = 0;
    XIM inputMethod = nullptr;
    Atom deleteWindow = 0;
    RECT monitor{};
    RECT work{};
    DWORD threadId = 0;
    std::shared_ptr<MessageQueue> queue;
    std::unordered_map<HWND, NativeWindow> windows;
    std::unordered_map<Window, HWND> handles;
    std::unordered_map<unsigned int, Cursor> cursors;

    // Null for any window this back end did not create, such as one already destroyed; Pump drops
    // events for those.
    HWND HandleOf(Window window) const {
        const auto found = handles.find(window);
        return found != handles.end() ? found->second : nullptr;
    }

    // _NET_WORKAREA of the first desktop when a window manager publishes it.
    void ReadWorkArea() {
        // Starts from the whole monitor, so work still holds a value when the property is missing
        // or malformed.
        work = monitor;
        const Atom atom = XInternAtom(display.get(), "_NET_WORKAREA", True);
        if (atom == None) {
            return;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Asks for 4 items from offset 0, which are the first desktop's x, y, width and height.
        if (XGetWindowProperty(display.get(), root, atom, 0, 4, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 32 && count >= 4) {
            // Xlib returns format-32 items as longs even where long is 64 bits, so they are read
            // as long.
            const long* values = reinterpret_cast<const long*>(data);
            // Turns x, y, width and height into edges: 0, 30, 1920, 1050 gives {0, 30, 1920,
            // 1080}.
            work = {static_cast<LONG>(values[0]), static_cast<LONG>(values[1]),
                    static_cast<LONG>(values[0] + values[2]),
                    static_cast<LONG>(values[1] + values[3])};
        }
        // Xlib may return data even when the type, format or count did not match, so it is freed
        // in every case.
        if (data != nullptr) {
            XFree(data);
        }
    }

    // Wraps the window's pixels in an XImage without copying them and sends the rectangle at x, y
    // to the same place in the window. It does nothing before the first Present has set pixels.
    void Put(const NativeWindow& native, int x, int y, int width, int height) {
        if (native.pixels == nullptr) {
            return;
        }
        // Depth 32 with 32 bits per pixel and width * 4 bytes per row, so the rows must be packed
        // without padding.
        XImage* image = XCreateImage(display.get(), visual.visual, 32, ZPixmap, 0,
                                     reinterpret_cast<char*>(const_cast<uint32_t*>(native.pixels)),
                                     static_cast<unsigned>(native.width),
                                     static_cast<unsigned>(native.height), 32, native.width * 4);
        if (image == nullptr) {
            return;
        }
        XPutImage(display.get(), native.window, native.gc, image, x, y, x, y,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
        // The pixels belong to the window table, not to the image.
        image->data = nullptr;
        XDestroyImage(image);
    }
};

// The order matters: each step needs the display, and the window calls need the visual and
// colormap. On every failure path the connection's deleter closes the display.
std::unique_ptr<X11Display> X11Display::Open(std::string& error) {
    auto connection = std::make_unique<Connection>();
    connection->display.reset(XOpenDisplay(nullptr));
    if (!connection->display) {
        error = "cannot open the X display \"" +
                std::string(std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "") + "\"";
        return nullptr;
    }
    Display* display = connection->display.get();
    const int screen = DefaultScreen(display);
    if (!XMatchVisualInfo(display, screen, 32, TrueColor, &connection->visual)) {
        error = "the X display offers no 32-bit TrueColor visual";
        return nullptr;
    }
    connection->root = RootWindow(display, screen);
    // A window whose visual is not the root's must have a colormap of that visual, so one is made
    // here and shared by all windows.
    connection->colormap =
        XCreateColormap(display, connection->root, connection->visual.visual, AllocNone);
    connection->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // May be null; windows then get no input context, and key text comes from XLookupString.
    connection->inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    connection->monitor = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    connection->ReadWorkArea();
    // The queue of the thread that opens the display, which later drives Pump; Open fails without
    // one.
    connection->queue = MessageThreads::Instance().Current(true);
    if (!connection->queue) {
        error = "the thread has no message queue";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here.
    auto backend = std::unique_ptr<X11Display>(new X11Display(std::move(connection)));
    X11Display* self = backend.get();
    // The queue waits on the X connection's descriptor and calls Pump when it is readable. self
    // stays valid because the destructor removes this input before anything else.
    backend->m_connection->queue->SetExternalInput(std::make_shared<MessageQueue::ExternalInput>(
        MessageQueue::ExternalInput{ConnectionNumber(display), [self] { return self->Pump(); }}));
    return backend;
}

X11Display::X11Display(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)) {}

X11Display::~X11Display() {
    // Removed first, so the queue cannot call Pump on a back end that is being torn down.
    m_connection->queue->SetExternalInput(nullptr);
    Display* display = m_connection->display.get();
    // Frees each remaining window the way Destroy does; the maps go with the connection.
    for (auto& [hwnd, native] : m_connection->windows) {
        if (native.inputContext != nullptr) {
            XDestroyIC(native.inputContext);
        }
        XFreeGC(display, native.gc);
        XDestroyWindow(display, native.window);
    }
    for (auto& [shape, cursor] : m_connection->cursors) {
        XFreeCursor(display, cursor);
    }
    if (m_connection->inputMethod != nullptr) {
        XCloseIM(m_connection->inputMethod);
    }
    // The connection is destroyed after this body, so the display closes last, after these
    // requests.
    XFreeColormap(display, m_connection->colormap);
    XFlush(display);
}

// Creates the X window unmapped, at the rect's position in root coordinates; Show maps it later.
// The extended style is not used.
void X11Display::Create(HWND hwnd, const RECT& rect, DWORD) {
    Connection& c = *m_connection;
    XSetWindowAttributes attributes{};
    attributes.colormap = c.colormap;
    // A window whose visual differs from its parent's needs an explicit border pixel and colormap,
    // or X refuses to create it.
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    // The toolkit draws and moves its windows itself: no frame, no placement by a manager.
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                            StructureNotifyMask;
    // X refuses zero sizes, so an empty or inverted rect becomes at least 1: {10, 10, 10, 40}
    // gives a 1 x 30 window.
    const int width = std::max<LONG>(1, rect.right - rect.left);
    const int height = std::max<LONG>(1, rect.bottom - rect.top);
    NativeWindow native;
    native.window = XCreateWindow(
        c.display.get(), c.root, rect.left, rect.top, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, 32, InputOutput, c.visual.visual,
        CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    native.gc = XCreateGC(c.display.get(), native.window, 0, nullptr);
    // Requests a WM_DELETE_WINDOW client message rather than a forced close; Pump turns it into
    // RouteClose.
    XSetWMProtocols(c.display.get(), native.window, &c.deleteWindow, 1);
    if (c.inputMethod != nullptr) {
        native.inputContext =
            XCreateIC(c.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                      XNClientWindow, native.window, XNFocusWindow, native.window, nullptr);
    }
    // Maps the X window back to its HWND, so that Pump can route events to it.
    c.handles[native.window] = hwnd;
    c.windows[hwnd] = native;
    XFlush(c.display.get());
}

// Unknown handles are ignored. handles is erased before windows, because found->second is gone
// once its entry has been erased.
void X11Display::Destroy(HWND hwnd) {
    Connection& c = *m_connection;
    const auto found = c.windows.find(hwnd);
    if (found == c.windows.end()) {
        return;
    }
    if (found->second.inputContext != nullptr) {
        XDestroyIC(found->second.inputContext);
    }
    XFreeGC(c.display.get(), found->second.gc);
    XDestroyWindow(c.display.get(), found->second.window);
    c.handles.erase(found->second.window);
    c.windows.erase(found);
    XFlush(c.display.get());
}

// Uses the same 1-pixel minimum as Create.
void X11Display::Place(HWND hwnd, const RECT& rect) {
    Connection& c = *m_connection;
    const auto found = c.windows.find(hwnd);
    if (found == c.windows.end()) {
        return;
    }
    XMoveResizeWindow(c.display.get(), found->second.window, rect.left, rect.top,
                      static_cast<unsigned>(std::max<LONG>(1, rect.right - rect.left)),
                      static_cast<unsigned>(std::max<LONG>(1, rect.bottom - rect.top)));
    XFlush(c.display.get());
}

void X11Display::Show(HWND hwnd, bool visible) {
    Connection& c = *m_connection;
    const auto found = c.windows.find(hwnd);
    if (found == c.windows.end()) {
        return;
    }
    if (visible) {
        // Maps the window and puts it on top of its siblings in one request.
        XMapRaised(c.display.get(), found->second.window);
    } else {
        XUnmapWindow(c.display.get(), found->second.window);
    }
    XFlush(c.display.get());
}

void X11Display::Raise(HWND hwnd) {
    Connection& c = *m_connection;
    const auto found = c.windows.find(hwnd);
    if (found != c.windows.end()) {
        XRaiseWindow(c.display.get(), found->second.window);
        XFlush(c.display.get());
    }
}

void X11Display::Focus(HWND hwnd) {
    Connection& c = *m_connection;
    const auto found = c.windows.find(hwnd);
    if (found == c.windows.end()) {
        return;
    }
    XWindowAttributes attributes{};
    // Only a mapped window may take the X focus.
    if (XGetWindowAttributes(c.display.get(), found->second.window, &attributes) &&
        attributes.map_state == IsViewable) {
        // RevertToParent hands the focus to the parent, which is the root here, if this window is
        // later unmapped.
        XSetInputFocus(c.display.get(), found->second.window, RevertToParent, CurrentTime);
        XFlush(c.display.get());
    }
}

// Without fading, only a pointer to surface.pixels is kept, and every later Expose reads those
// pixels again.
void X11Display::Present(HWND hwnd, const DisplaySurface& surface) {
    Connection& c = *m_connection;
    const auto found = c.windows.find(hwnd);
    if (found == c.windows.end()) {
        return;
    }
    // The window-wide alpha is folded into the premultiplied pixels: X has no window opacity.
    NativeWindow& native = found->second;
    native.pixels = surface.pixels;
    if (surface.alpha != 255) {
        // Copies width * height pixels before fading them: a 200 x 100 surface at alpha 128 copies
        // 20000 pixels. assign reuses faded's storage from the last call.
        native.faded.assign(surface.pixels,
                            surface.pixels + static_cast<size_t>(surface.width) * surface.height);
        ApplyAlpha(native.faded, surface.alpha);
        native.pixels = native.faded.data();
    }
    // Kept so that exposures are clipped to the picture actually presented.
    found->second.width = surface.width;
    found->second.height = surface.height;
    c.Put(found->second, 0, 0, surface.width, surface.height);
    XFlush(c.display.get());
}

// Unknown handles are ignored. operator[] inserts 0 for a glyph not seen before, and 0 makes the
// cursor get created once and then reused.
void X11Display::ShowCursor(HWND hwnd, uintptr_t shape) {
    Connection& c = *m_connection;
    const auto found = c.windows.find(hwnd);
    if (found == c.windows.end()) {
        return;
    }
    const unsigned int fontShape = CursorFontShape(shape);
    Cursor& cursor = c.cursors[fontShape];
    if (cursor == 0) {
        cursor = XCreateFontCursor(c.display.get(), fontShape);
    }
    XDefineCursor(c.display.get(), found->second.window, cursor);
    XFlush(c.display.get());
}

// Both rects were read once at Open and are not refreshed afterwards.
void X11Display::Screen(RECT& monitor, RECT& work) const {
    monitor = m_connection->monitor;
    work = m_connection->work;
}

// XPending also reads whatever the socket holds, so the loop drains every queued event. routed
// becomes true for any event on one of these windows, including an Expose that produces no
// message.
bool X11Display::Pump() {
    Connection& c = *m_connection;
    Display* display = c.display.get();
    DisplayWindows& windows = DisplayWindows::Instance();
    constexpr auto kPost = DisplayWindows::Delivery::Post;
    bool routed = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The input method consumes some events first, such as keys that are part of a
        // composition; those events go no further.
        if (XFilterEvent(&event, None)) {
            continue;
        }
        const HWND hwnd = c.HandleOf(event.xany.window);
        if (hwnd == nullptr) {
            continue;
        }
        routed = true;
        switch (event.type) {
            case Expose: {
                const auto found = c.windows.find(hwnd);
                if (found != c.windows.end()) {
                    // Clips to the presented picture: an exposure at x 150 and 100 wide on a
                    // 200-wide picture is put 50 wide.
                    c.Put(found->second, event.xexpose.x, event.xexpose.y,
                          std::min(event.xexpose.width, found->second.width - event.xexpose.x),
                          std::min(event.xexpose.height, found->second.height - event.xexpose.y));
                }
                break;
            }
            case MotionNotify:
                // Root coordinates are passed, the same space as the rects given to Create.
                windows.RoutePointer(hwnd, WM_MOUSEMOVE,
                                     {event.xmotion.x_root, event.xmotion.y_root}, 0, kPost);
                break;
            case ButtonPress:
            case ButtonRelease: {
                const bool press = event.type == ButtonPress;
                const POINT at{event.xbutton.x_root, event.xbutton.y_root};
                // The middle button is ignored. Buttons 4 and 5 are the wheel; X sends a press and
                // a release for each notch, and only the press counts, as one WHEEL_DELTA up or
                // down.
                switch (event.xbutton.button) {
                    case Button1:
                        windows.RoutePointer(hwnd, press ? WM_LBUTTONDOWN : WM_LBUTTONUP, at, 0,
                                             kPost);
                        break;
                    case Button3:
                        windows.RoutePointer(hwnd, press ? WM_RBUTTONDOWN : WM_RBUTTONUP, at, 0,
                                             kPost);
                        break;
                    case Button4:
                    case Button5:
                        if (press) {
                            windows.RoutePointer(
                                hwnd, WM_MOUSEWHEEL, at,
                                event.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA,
                                kPost);
                        }
                        break;
                    default:
                        break;
                }
                break;
            }
            case LeaveNotify:
                windows.RouteLeave(hwnd, kPost);
                break;
            case FocusOut:
                // Another program took the keyboard: the window is no longer the focus window.
                if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior) {
                    windows.RouteFocusLost(hwnd, kPost);
                }
                break;
            case KeyPress:
            case KeyRelease: {
                const bool press = event.type == KeyPress;
                // sizeof text - 1 keeps the last byte zero; the returned length is what gets used.
                char text[64] = {};
                KeySym sym = NoSymbol;
                int length = 0;
                const auto found = c.windows.find(hwnd);
                // Only presses go through the input context. A status of just a keysym, or an
                // overflow, leaves no text but keeps sym.
                if (press && found != c.windows.end() && found->second.inputContext != nullptr) {
                    Status status = 0;
                    length = Xutf8LookupString(found->second.inputContext, &event.xkey, text,
                                               sizeof text - 1, &sym, &status);
                    if (status != XLookupChars && status != XLookupBoth) {
                        length = 0;
                    }
                } else {
                    // Gives the keysym for releases and for windows without an input context; only
                    // a press's text is used.
                    length = XLookupString(&event.xkey, text, sizeof text - 1, &sym, nullptr);
                }
                // A key message is routed even when there is no text: 'a' routes VK 'A' and then
                // the character 'a', while an arrow key routes only its key.
                if (const UINT key = VirtualKeyOf(sym)) {
                    windows.RouteKey(key, press, kPost);
                }
                const bool control = (event.xkey.state & ControlMask) != 0;
                // With Control held, no characters are routed, so Ctrl+C gives only key messages.
                // Units below 0x20 and 0x7F are dropped as well, so Return's text adds nothing
                // beyond VK_RETURN.
                if (press && length > 0 && !control) {
                    // A character outside the Basic Multilingual Plane becomes two surrogate
                    // units, routed one after the other.
                    for (char16_t unit : Utf8ToWide(std::string(text, length))) {
                        if (unit >= 0x20 && unit != 0x7F) {
                            windows.RouteChar(unit, kPost);
                        }
                    }
                }
                break;
            }
            case ClientMessage:
                // In a WM_PROTOCOLS message, the first long holds the protocol atom.
                if (static_cast<Atom>(event.xclient.data.l[0]) == c.deleteWindow) {
                    windows.RouteClose(hwnd);
                }
                break;
            default:
                break;
        }
    }
    return routed;
}

}  // namespace nimbo::detail
