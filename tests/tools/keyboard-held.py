#!/usr/bin/env python3
"""Exits 0 while another client holds the keyboard grab on $DISPLAY, 1 while it is free.

Keys sent before an overlay has taken the keyboard go to whichever window has the focus and are
lost, so checks wait for this before they type into one. The probe's own grab, when it gets one,
is let go of at once: an overlay that tries meanwhile tries again.
"""
import ctypes
import sys

GRAB_SUCCESS = 0
ALREADY_GRABBED = 1
GRAB_MODE_ASYNC = 1
CURRENT_TIME = 0

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_int, ctypes.c_ulong]
x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    print("keyboard-held: cannot open the display", file=sys.stderr)
    sys.exit(2)
status = x11.XGrabKeyboard(display, x11.XDefaultRootWindow(display), 0, GRAB_MODE_ASYNC,
                           GRAB_MODE_ASYNC, CURRENT_TIME)
if status == GRAB_SUCCESS:
    x11.XUngrabKeyboard(display, CURRENT_TIME)
    x11.XSync(display, 0)
x11.XCloseDisplay(display)
sys.exit(0 if status == ALREADY_GRABBED else 1)
