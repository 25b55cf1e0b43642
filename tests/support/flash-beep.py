#!/usr/bin/env python3
"""The player behind flash-beep: plays a tone into the sound server's default sink and turns its
window white at the instants the sound server plays that tone, as it reports them.

A player that times its picture by the system clock and its sound by the sound device (as media
players do) lets the two stray apart as far as its own sync tolerance (tens of milliseconds for
ffplay) when the device's rate differs from the clock's, as the test server's null sink's does a
little. Here the sound's play-out position is the only clock: each state change of the window is
scheduled at the monotonic instant the server says the matching sample will be heard.

    flash-beep.py X Y W H PERIOD
"""

import ctypes
import ctypes.util
import math
import sys
import time

RATE = 48000
ON_SECONDS = 0.2
BLOCK = RATE // 100  # samples per write: 10 ms
TARGET_LATENCY = RATE * 6 // 100  # samples the server may hold: 60 ms
LOOKAHEAD = 0.015  # seconds: a state change due within this is waited for before the next write


class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]


class BufferAttr(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint32)
                for name in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


PA_STREAM_PLAYBACK = 1
PA_SAMPLE_FLOAT32NE = 5 if sys.byteorder == "little" else 6
CW_BACK_PIXEL = 1 << 1
CW_OVERRIDE_REDIRECT = 1 << 9


class Window:
    """A borderless window left alone by the window manager, painted by its background only."""

    def __init__(self, x, y, w, h):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11 = self.x11
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("flash-beep: no X display")
        d = ctypes.c_void_p(self.display)
        for name in ("XRootWindow", "XBlackPixel", "XWhitePixel"):
            getattr(x11, name).restype = ctypes.c_ulong
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCreateWindow.restype = ctypes.c_ulong
        x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(WindowAttributes)]
        for name in ("XMapRaised", "XClearWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
        x11.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        screen = x11.XDefaultScreen(d)
        self.black = x11.XBlackPixel(d, screen)
        self.white = x11.XWhitePixel(d, screen)
        attributes = WindowAttributes(background_pixel=self.black, override_redirect=1)
        self.window = x11.XCreateWindow(d, x11.XRootWindow(d, screen), x, y, w, h, 0, 0, 1, None,
                                        CW_BACK_PIXEL | CW_OVERRIDE_REDIRECT,
                                        ctypes.byref(attributes))
        x11.XStoreName(d, self.window, b"flash-beep")
        x11.XMapRaised(d, self.window)
        x11.XSync(d, 0)

    def paint(self, white):
        d = ctypes.c_void_p(self.display)
        self.x11.XSetWindowBackground(d, self.window, self.white if white else self.black)
        self.x11.XClearWindow(d, self.window)
        self.x11.XSync(d, 0)


class Speaker:
    def __init__(self):
        self.pa = ctypes.CDLL(ctypes.util.find_library("pulse-simple"))
        pa = self.pa
        pa.pa_simple_new.restype = ctypes.c_void_p
        pa.pa_simple_new.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int,
                                     ctypes.c_char_p, ctypes.c_char_p,
                                     ctypes.POINTER(SampleSpec), ctypes.c_void_p,
                                     ctypes.POINTER(BufferAttr), ctypes.POINTER(ctypes.c_int)]
        pa.pa_simple_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                       ctypes.POINTER(ctypes.c_int)]
        pa.pa_simple_get_latency.restype = ctypes.c_uint64
        pa.pa_simple_get_latency.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        spec = SampleSpec(PA_SAMPLE_FLOAT32NE, RATE, 1)
        bytes_per_sample = 4
        attributes = BufferAttr(maxlength=0xFFFFFFFF, tlength=TARGET_LATENCY * bytes_per_sample,
                                prebuf=0xFFFFFFFF, minreq=BLOCK * bytes_per_sample,
                                fragsize=0xFFFFFFFF)
        error = ctypes.c_int(0)
        self.stream = pa.pa_simple_new(None, b"flash-beep", PA_STREAM_PLAYBACK, None, b"beeps",
                                       ctypes.byref(spec), None, ctypes.byref(attributes),
                                       ctypes.byref(error))
        if not self.stream:
            raise SystemExit(f"flash-beep: no sound server ({error.value})")

    def write(self, data):
        error = ctypes.c_int(0)
        if self.pa.pa_simple_write(self.stream, data, len(data), ctypes.byref(error)) < 0:
            raise SystemExit(f"flash-beep: the sound server failed ({error.value})")

    def latency(self):
        """Seconds until the last sample written is heard."""
        error = ctypes.c_int(0)
        return self.pa.pa_simple_get_latency(self.stream, ctypes.byref(error)) / 1e6


def main():
    if len(sys.argv) != 6:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    x, y, w, h = (int(v) for v in sys.argv[1:5])
    period = round(float(sys.argv[5]) * RATE)
    on = round(ON_SECONDS * RATE)
    # One period of sound, written round and round.
    wave = (ctypes.c_float * period)()
    for i in range(on):
        wave[i] = 0.5 * math.sin(2 * math.pi * 1000 * i / RATE)
    sound = bytes(wave)

    window = Window(x, y, w, h)
    speaker = Speaker()
    white = False
    written = 0
    while True:
        start = written % period * 4
        chunk = sound[start:start + BLOCK * 4]
        if len(chunk) < BLOCK * 4:
            chunk += sound[:BLOCK * 4 - len(chunk)]
        speaker.write(chunk)
        written += BLOCK
        now = time.monotonic()
        heard = written - speaker.latency() * RATE  # the sample heard at `now`
        # The window shows the state of the sample heard now (at once, should the server's
        # report have moved past a change), then every change due before the next write
        # returns, at the instant its sample is heard.
        while True:
            phase = heard % period
            tone = phase < on
            if tone != white:
                window.paint(tone)
                white = tone
            change = on - phase if tone else period - phase
            due = now + change / RATE
            delay = due - time.monotonic()
            if delay > LOOKAHEAD:
                break
            if delay > 0:
                time.sleep(delay)
            heard += change
            now = due
    return 0


if __name__ == "__main__":
    sys.exit(main())
