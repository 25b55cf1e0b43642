#!/usr/bin/env python3
"""How legible a tray icon is on its bar: tray-contrast.py FILE, a PNG of the tray's bar holding
the icon. The bar's colour is the commonest colour of the picture's edge; prints that colour and
how many pixels stand at 3:1 or more against it (relative luminance, as the web's contrast
guidelines define them): "bar RRGGBB legible N"."""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngpixel import read  # noqa: E402


def luminance(rgb):
    def linear(channel):
        c = channel / 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2])


def main(path):
    width, height, rows = read(path)

    def pixel(x, y):
        return tuple(rows[y][x * 4:x * 4 + 3])

    edge = [pixel(x, y) for x in range(width) for y in (0, height - 1)]
    edge += [pixel(x, y) for y in range(height) for x in (0, width - 1)]
    bar = collections.Counter(edge).most_common(1)[0][0]
    behind = luminance(bar)
    legible = 0
    for y in range(height):
        for x in range(width):
            own = luminance(pixel(x, y))
            if (max(own, behind) + 0.05) / (min(own, behind) + 0.05) >= 3.0:
                legible += 1
    print("bar %02x%02x%02x legible %d" % (bar + (legible,)))


main(sys.argv[1])
