#!/usr/bin/env python3
"""Asks the windows of one process to close, as a window manager's close button does: a
WM_DELETE_WINDOW message to each top-level window whose _NET_WM_PID is that process. Needs no
window manager, so it works under a bare Xvfb. Answers the number of windows asked.

    close_window.py PID
"""
import ctypes
import ctypes.util
import sys

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", Window),
        ("message_type", Atom),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
CURRENT_TIME = 0
CARDINAL = 6


def main():
    pid = int(sys.argv[1])
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = Window
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = Atom
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window),
                             ctypes.POINTER(Window), ctypes.POINTER(ctypes.POINTER(Window)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
        ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
    x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(Event)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    x.XSetErrorHandler.argtypes = [ERROR_HANDLER]

    # Other programs' windows on the display may go between the listing and the reading of their
    # properties (other windows start and end beside this one); that read then fails and is
    # skipped, instead of Xlib's default handler ending this program.
    ignore_errors = ERROR_HANDLER(lambda display, error: 0)
    x.XSetErrorHandler(ignore_errors)
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    wm_pid = x.XInternAtom(display, b"_NET_WM_PID", False)
    wm_protocols = x.XInternAtom(display, b"WM_PROTOCOLS", False)
    wm_delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", False)

    root, parent = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                 ctypes.byref(children), ctypes.byref(count))
    asked = 0
    for i in range(count.value):
        window = children[i]
        kind, size = Atom(), ctypes.c_int()
        items, left = ctypes.c_ulong(), ctypes.c_ulong()
        value = ctypes.POINTER(ctypes.c_ubyte)()
        if x.XGetWindowProperty(display, window, wm_pid, 0, 1, False, CARDINAL, ctypes.byref(kind),
                                ctypes.byref(size), ctypes.byref(items), ctypes.byref(left),
                                ctypes.byref(value)) != 0:
            continue
        owner = ctypes.cast(value, ctypes.POINTER(ctypes.c_ulong))[0] if items.value else None
        if value:
            x.XFree(value)
        if owner != pid:
            continue
        event = Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = wm_protocols
        event.client.format = 32
        event.client.data[0] = wm_delete
        event.client.data[1] = CURRENT_TIME
        x.XSendEvent(display, window, False, NO_EVENT_MASK, ctypes.byref(event))
        asked += 1
    if children:
        x.XFree(children)
    x.XFlush(display)
    x.XCloseDisplay(display)
    print(asked)


if __name__ == "__main__":
    main()
