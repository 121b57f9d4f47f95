/* Answers whether the services of a test display are really up: the
 * compositing manager owns its selection and the window manager has
 * announced itself (its check window names itself), so that nothing started
 * afterwards meets a half-ready desktop. Exit status 0 when everything asked
 * for is there, 1 when not (yet), 2 when the display cannot be opened. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

static Window CheckWindowOf(Display* display, Window window) {
    Atom property = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    Window found = None;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != NULL && count == 1 && format == 32) {
        found = (Window) * (unsigned long*)data;
    }
    if (data != NULL) {
        XFree(data);
    }
    return found;
}

static int IgnoreErrors(Display* display, XErrorEvent* event) {
    (void)display;
    (void)event;
    return 0;
}

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    int ready = 1;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--compositor") == 0) {
            char name[32];
            snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
            ready = ready && XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
        } else if (strcmp(argv[i], "--window-manager") == 0) {
            /* A stale property from a window manager that went away points
             * to a window that no longer points to itself. */
            const Window check = CheckWindowOf(display, DefaultRootWindow(display));
            ready = ready && check != None && CheckWindowOf(display, check) == check;
        }
    }
    XCloseDisplay(display);
    return ready ? 0 : 1;
}
