#!/usr/bin/env python3
"""Milliseconds from starting a program to the mapping of its first top-level window whose
title matches a pattern, on the X display in $DISPLAY (a bare Xvfb: no window manager, so
the program's own window is the root's child that is mapped). The program is then ended.

Usage: mapped.py [--accept REGEX] TITLE_REGEX PROGRAM [ARGS...]
prints "title T" and "mapped_ms N". --accept: a window titled so that maps first (a
dialog filled in from the command line) gets the focus and a Return key at once.
"""
import ctypes
import ctypes.util
import os
import re
import select
import signal
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def main():
    args = sys.argv[1:]
    accept = None
    if args[:1] == ["--accept"]:
        accept = re.compile(args[1], re.IGNORECASE)
        args = args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    pattern = re.compile(args[0], re.IGNORECASE)
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    if accept:
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("mapped.py: cannot open the display " + os.environ.get("DISPLAY", ""))
    x.XSelectInput(display, x.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    x.XFlush(display)
    fd = x.XConnectionNumber(display)

    start = time.monotonic()
    child = subprocess.Popen(args[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    mapped = None
    title = ""
    deadline = start + 30
    event = XEvent()
    while mapped is None and time.monotonic() < deadline and child.poll() is None:
        if not x.XPending(display):
            select.select([fd], [], [], 0.05)
            continue
        x.XNextEvent(display, ctypes.byref(event))
        if event.type != MAP_NOTIFY or event.xmap.override_redirect:
            continue
        now = time.monotonic()
        name = ctypes.c_char_p()
        if x.XFetchName(display, event.xmap.window, ctypes.byref(name)) and name.value is not None:
            title = name.value.decode("utf-8", "replace")
            x.XFree(name)
        if pattern.search(title):
            mapped = now
        elif accept and accept.search(title):
            x.XSetInputFocus(display, event.xmap.window, 2, 0)  # RevertToParent, CurrentTime
            code = x.XKeysymToKeycode(display, 0xFF0D)  # Return
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
            x.XFlush(display)
    try:
        os.killpg(child.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        child.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
    if mapped is None:
        sys.exit("mapped.py: no window titled /%s/ was mapped (last seen: %r)" % (args[0], title))
    print("title %s" % title)
    print("mapped_ms %.1f" % ((mapped - start) * 1000))


if __name__ == "__main__":
    main()
