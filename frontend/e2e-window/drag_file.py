#!/usr/bin/python3
"""Drags a file onto a point of the screen as a user drags one out of a file manager: a small
window of its own offers the file (text/uri-list), and the pointer, moved through XTest, presses on
it, goes to the point in small steps and lingers there. Then it ends the drag as asked: "drop" lets
go over the point, "back" goes back and lets go over the file again, "escape" presses Escape before
letting go. Needs no window manager. Prints how the drag ended: "dropped" when a window took the
file, "cancelled" when none did.

    drag_file.py PATH X Y drop|back|escape
"""
import ctypes
import ctypes.util
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

SIDE = 100
STEPS = 20
LINGER = 20
ACCEPT_STEPS = 1000
STEP_MS = 30
ESCAPE = 0xFF1B


def xtest():
    """The display connection that moves the pointer and presses buttons and keys, as a hand does."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    tst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    tst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                         ctypes.c_ulong]
    tst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                         ctypes.c_ulong]
    tst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")

    class Hand:
        def move(self, x, y):
            tst.XTestFakeMotionEvent(display, -1, int(x), int(y), 0)
            x11.XFlush(display)

        def button(self, down):
            tst.XTestFakeButtonEvent(display, 1, down, 0)
            x11.XFlush(display)

        def key(self, keysym):
            code = x11.XKeysymToKeycode(display, keysym)
            tst.XTestFakeKeyEvent(display, code, True, 0)
            tst.XTestFakeKeyEvent(display, code, False, 0)
            x11.XFlush(display)

    return Hand()


def main():
    path, target_x, target_y, ending = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    if ending not in ("drop", "back", "escape"):
        sys.exit(f"unknown ending {ending}")
    uri = GLib.filename_to_uri(path, None)
    hand = xtest()

    # The file sits in the screen's bottom right corner, away from the window it is dragged onto.
    area = Gdk.Display.get_default().get_monitor(0).get_geometry()
    source_x, source_y = area.x + area.width - SIDE, area.y + area.height - SIDE
    window = Gtk.Window(title="drag source")
    window.set_decorated(False)
    window.set_default_size(SIDE, SIDE)
    window.move(source_x, source_y)
    item = Gtk.EventBox()
    item.add(Gtk.Label(label="PDF"))
    window.add(item)
    item.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    item.drag_source_add_uri_targets()
    item.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris([uri]))

    outcome = {"failed": False, "begun": False, "ended": False, "let go": False}
    item.connect("drag-begin", lambda _w, context: outcome.update(begun=True, context=context))
    item.connect("drag-failed", lambda *_: outcome.update(failed=True) or False)

    # Ends once the drag has ended and the button is up again: a button left down would keep the
    # next drag from beginning.
    def settle(**news):
        outcome.update(news)
        if outcome["ended"] and outcome["let go"]:
            print("cancelled" if outcome["failed"] else "dropped")
            Gtk.main_quit()

    item.connect("drag-end", lambda *_: settle(ended=True))

    def gesture():
        start_x, start_y = source_x + SIDE // 2, source_y + SIDE // 2
        hand.move(start_x, start_y)
        yield
        hand.button(True)
        yield
        for i in range(1, STEPS + 1):
            hand.move(start_x + (target_x - start_x) * i / STEPS, start_y + (target_y - start_y) * i / STEPS)
            yield
        # A hand never holds quite still: the window sees the drag pass over it for a while, and
        # until it has said that it would take the file (a busy window may take seconds).
        for i in range(ACCEPT_STEPS):
            hand.move(target_x + i % 2, target_y)
            yield
            accepted = "context" in outcome and outcome["context"].get_selected_action() != 0
            if i >= LINGER and accepted:
                break
        if ending == "back":
            for i in range(1, STEPS + 1):
                hand.move(target_x + (start_x - target_x) * i / STEPS, target_y + (start_y - target_y) * i / STEPS)
                yield
        elif ending == "escape":
            hand.key(ESCAPE)
            yield
        hand.button(False)
        settle(**{"let go": True})

    steps = gesture()

    def start(*_):
        GLib.timeout_add(STEP_MS, lambda: next(steps, False) is None)
        return False

    window.connect("map-event", start)

    def give_up():
        print("the drag did not end" if outcome["begun"] else "the drag did not begin", file=sys.stderr)
        os._exit(1)

    GLib.timeout_add_seconds(20, give_up)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
