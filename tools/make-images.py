#!/usr/bin/python3
"""Draws the images of the four Zentrice editors and writes their controls.

    /usr/bin/python3 tools/make-images.py
        draws every PNG into resources/ and rewrites the "controls" element
        (and the editor size on the root) of the four layout files;
    /usr/bin/python3 tools/make-images.py --preview DIR [--value V] [--bounds]
        reads the four layout files as they stand and composites, for each
        editor, the background and every control's frame into DIR/NAME.png:
        knobs and switches at their parameters' defaults (or at the
        normalised value V), meters at a fixed level, value readouts as text.

One description per editor (EDITORS below) gives both the background's
drawing and the layout's controls, so labels, scales and controls line up.
The output depends only on this script, pycairo and the DejaVu fonts of
Debian: running it again writes the same bytes.
"""

import argparse
import math
import os
import re
import sys
import xml.etree.ElementTree as ET

import cairo

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")

# ---------------------------------------------------------------------------
# Look of the suite

PANEL_TOP = (0x2E, 0x32, 0x38)
PANEL_BOTTOM = (0x22, 0x25, 0x2A)
HEADER_TOP = (0x1C, 0x1E, 0x22)
HEADER_BOTTOM = (0x14, 0x15, 0x18)
SECTION_FILL = (0x27, 0x2A, 0x30)
SECTION_EDGE = (0x3C, 0x41, 0x49)
WELL = (0x12, 0x14, 0x17)
ACCENT = (0xF2, 0xA9, 0x3B)
ACCENT_DIM = (0x6B, 0x4C, 0x1E)
TEXT = (0xE8, 0xEA, 0xED)
LABEL = (0xB4, 0xBA, 0xC2)
DIM = (0x8A, 0x91, 0x9B)
TICK = (0x5E, 0x64, 0x6D)

SANS = "DejaVu Sans"
CONDENSED = "DejaVu Sans Condensed"

HEADER_H = 50
MARGIN = 12
GAP = 8
BODY_TOP = HEADER_H + 8
TITLE_H = 26

# Knob strips: size in pixels, frames, vertical stack.
KNOB_FRAMES = 101
KNOB_SIZES = {"xlarge": 80, "large": 64, "medium": 48}
# Vertical drag over the whole travel: about 192 pixels for every size.
KNOB_GEARING = {"xlarge": 2.4, "large": 3, "medium": 4}
KNOB_SWEEP = 135.0  # degrees either side of straight up

METER_W, METER_H, METER_FRAMES = 12, 196, 97
POWER_SIZE = 28
SWITCH_W, SWITCH_H = 80, 18
PRESET_W, PRESET_H = 124, 26
KEY_W, KEY_H = 186, 222

# Value readouts: Windows draws them with GDI, so a face both Windows and
# Wine have.
CAPTION_FONT = "Tahoma"
CAPTION_SIZE = 12
CAPTION_H = 16
CAPTION_COLOUR = (0xF2, 0xC2, 0x7A)


def rgb(ctx, colour, alpha=1.0):
    ctx.set_source_rgba(colour[0] / 255.0, colour[1] / 255.0,
                        colour[2] / 255.0, alpha)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def new_surface(w, h):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surface)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(options)
    return surface, ctx


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def set_font(ctx, size, bold=False, condensed=False):
    ctx.select_font_face(
        CONDENSED if condensed else SANS, cairo.FONT_SLANT_NORMAL,
        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def text_width(ctx, s, tracking=0.0):
    return ctx.text_extents(s).x_advance + tracking * max(len(s) - 1, 0)


def draw_text(ctx, s, x, y, size, colour, bold=False, condensed=False,
              align="left", tracking=0.0, alpha=1.0):
    """Draws s with its baseline at y; x is the left, centre or right."""
    set_font(ctx, size, bold, condensed)
    w = text_width(ctx, s, tracking)
    if align == "center":
        x -= w / 2.0
    elif align == "right":
        x -= w
    rgb(ctx, colour, alpha)
    for ch in s:
        ctx.move_to(x, y)
        ctx.show_text(ch)
        x += ctx.text_extents(ch).x_advance + tracking
    return w


def label_text(ctx, s, cx, y, colour=LABEL):
    draw_text(ctx, s.upper(), cx, y, 9.5, colour, bold=True, condensed=True,
              align="center", tracking=0.9)


# ---------------------------------------------------------------------------
# Knob strips


def knob_angle(v):
    """Angle in degrees from straight up, clockwise, for a position 0..1."""
    return -KNOB_SWEEP + 2.0 * KNOB_SWEEP * v


def cairo_angle(deg):
    return math.radians(deg - 90.0)


def draw_knob(ctx, size, v, bipolar):
    s = size / 64.0
    c = size / 2.0
    ring = c - 3.2 * s
    body = c - 9.5 * s

    # value track and arc
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.set_line_width(3.2 * s)
    ctx.arc(c, c, ring, cairo_angle(-KNOB_SWEEP), cairo_angle(KNOB_SWEEP))
    rgb(ctx, (0x0E, 0x0F, 0x12))
    ctx.stroke()
    start = 0.0 if bipolar else -KNOB_SWEEP
    end = knob_angle(v)
    lo, hi = min(start, end), max(start, end)
    if hi - lo > 0.05:
        ctx.arc(c, c, ring, cairo_angle(lo), cairo_angle(hi))
        rgb(ctx, ACCENT)
        ctx.stroke()

    # soft shadow under the body
    for i in range(6):
        ctx.arc(c, c + 1.8 * s, body + (5 - i) * 0.7 * s, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.07)
        ctx.fill()

    # body: lit from above
    grad = cairo.RadialGradient(c - 0.35 * body, c - 0.55 * body, 0.1 * body,
                                c, c, 1.25 * body)
    grad.add_color_stop_rgb(0.0, 0x66 / 255, 0x6B / 255, 0x74 / 255)
    grad.add_color_stop_rgb(0.55, 0x3A / 255, 0x3E / 255, 0x45 / 255)
    grad.add_color_stop_rgb(1.0, 0x1F / 255, 0x21 / 255, 0x25 / 255)
    ctx.arc(c, c, body, 0, 2 * math.pi)
    ctx.set_source(grad)
    ctx.fill()
    edge = cairo.LinearGradient(0, c - body, 0, c + body)
    edge.add_color_stop_rgba(0.0, 1, 1, 1, 0.35)
    edge.add_color_stop_rgba(0.5, 1, 1, 1, 0.04)
    edge.add_color_stop_rgba(1.0, 0, 0, 0, 0.5)
    ctx.set_line_width(1.2 * s)
    ctx.arc(c, c, body - 0.6 * s, 0, 2 * math.pi)
    ctx.set_source(edge)
    ctx.stroke()

    # cap: a slightly darker dish
    cap = body * 0.74
    dish = cairo.LinearGradient(0, c - cap, 0, c + cap)
    dish.add_color_stop_rgb(0.0, 0x2C / 255, 0x2F / 255, 0x35 / 255)
    dish.add_color_stop_rgb(1.0, 0x40 / 255, 0x44 / 255, 0x4C / 255)
    ctx.arc(c, c, cap, 0, 2 * math.pi)
    ctx.set_source(dish)
    ctx.fill()

    # pointer
    a = math.radians(knob_angle(v))
    sx, sy = math.sin(a), -math.cos(a)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(2.6 * s)
    ctx.move_to(c + sx * body * 0.30, c + sy * body * 0.30)
    ctx.line_to(c + sx * (body - 3.0 * s), c + sy * (body - 3.0 * s))
    ctx.set_source_rgb(0.96, 0.96, 0.96)
    ctx.stroke()


def knob_strip(size, bipolar):
    surface, ctx = new_surface(size, size * KNOB_FRAMES)
    for k in range(KNOB_FRAMES):
        ctx.save()
        ctx.translate(0, k * size)
        ctx.rectangle(0, 0, size, size)
        ctx.clip()
        draw_knob(ctx, size, k / float(KNOB_FRAMES - 1), bipolar)
        ctx.restore()
    return surface


def knob_file(size_name, bipolar):
    return "knob_%s%s.png" % (size_name, "_bipolar" if bipolar else "")


# ---------------------------------------------------------------------------
# Meter strips. A meter shows frame k (1-based) for a position x (0 at the
# bottom of its range, 1 at the top) in [(k-1)/n, k/n); the highest frame it
# shows is n-1, from x = (n-2)/n on. Frame 1 is the empty meter, which the
# background shows too (a level just below the range draws no frame).


def meter_fill(k):
    if k >= METER_FRAMES - 1:
        return 1.0
    return (k - 1) / float(METER_FRAMES)


def level_colour(f):
    """Colour of the level bar at height f (0 bottom, 1 top = 0 dBFS)."""
    if f > 1.0 - 3.0 / 48.0:
        return (0xE8, 0x4A, 0x3C)
    if f > 1.0 - 12.0 / 48.0:
        return (0xF2, 0xB1, 0x3B)
    return (0x5C, 0xC8, 0x6A)


def reduction_colour(f):
    """Colour of the gain-reduction bar at depth f (0 top, 1 bottom)."""
    return mix((0xF2, 0xA9, 0x3B), (0xE0, 0x5A, 0x32), f)


def draw_meter(ctx, fill, reduction):
    """The inside of a meter, opaque, lit to fill (0..1)."""
    rgb(ctx, WELL)
    ctx.rectangle(0, 0, METER_W, METER_H)
    ctx.fill()
    lit_rows = int(round(fill * METER_H))
    for y in range(METER_H):
        if y % 3 == 2:
            continue  # the dark line between two segments
        if reduction:
            f = y / float(METER_H)
            lit = y < lit_rows
            colour = reduction_colour(f)
        else:
            f = (METER_H - 1 - y) / float(METER_H)
            lit = METER_H - 1 - y < lit_rows
            colour = level_colour(f)
        rgb(ctx, colour, 1.0 if lit else 0.13)
        ctx.rectangle(1, y, METER_W - 2, 1)
        ctx.fill()


def meter_strip(reduction):
    # frames side by side: stacked, the strip would pass the 16384 pixels a
    # side that the image reader takes
    surface, ctx = new_surface(METER_W * METER_FRAMES, METER_H)
    for k in range(1, METER_FRAMES + 1):
        ctx.save()
        ctx.translate((k - 1) * METER_W, 0)
        draw_meter(ctx, meter_fill(k), reduction)
        ctx.restore()
    return surface


def meter_overlay():
    # A meter loads a second image for a two-binding overlay that the
    # suite's meters never show; one transparent frame.
    surface, _ = new_surface(4, 4)
    return surface


# ---------------------------------------------------------------------------
# Power switch: frame 1 off, frame 2 on.


def draw_power(ctx, on):
    c = POWER_SIZE / 2.0
    r = c - 2.0
    for i in range(4):
        ctx.arc(c, c + 1.0, r + 1.5 - i * 0.5, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.12)
        ctx.fill()
    grad = cairo.LinearGradient(0, c - r, 0, c + r)
    grad.add_color_stop_rgb(0, 0x4A / 255, 0x4E / 255, 0x56 / 255)
    grad.add_color_stop_rgb(1, 0x25 / 255, 0x27 / 255, 0x2C / 255)
    ctx.arc(c, c, r, 0, 2 * math.pi)
    ctx.set_source(grad)
    ctx.fill()
    ctx.arc(c, c, r - 0.5, 0, 2 * math.pi)
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.stroke()
    colour = ACCENT if on else (0x6A, 0x70, 0x79)
    if on:
        glow = cairo.RadialGradient(c, c, 0, c, c, r)
        glow.add_color_stop_rgba(0, ACCENT[0] / 255, ACCENT[1] / 255,
                                 ACCENT[2] / 255, 0.35)
        glow.add_color_stop_rgba(1, ACCENT[0] / 255, ACCENT[1] / 255,
                                 ACCENT[2] / 255, 0.0)
        ctx.arc(c, c, r - 1, 0, 2 * math.pi)
        ctx.set_source(glow)
        ctx.fill()
    ir = r * 0.46
    ctx.set_line_width(2.0)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.arc(c, c + 0.5, ir, cairo_angle(35), cairo_angle(325))
    rgb(ctx, colour)
    ctx.stroke()
    ctx.move_to(c, c - ir - 1.5)
    ctx.line_to(c, c - 0.5)
    ctx.stroke()


def power_strip():
    surface, ctx = new_surface(POWER_SIZE, POWER_SIZE * 2)
    for k, on in enumerate((False, True)):
        ctx.save()
        ctx.translate(0, k * POWER_SIZE)
        draw_power(ctx, on)
        ctx.restore()
    return surface


# ---------------------------------------------------------------------------
# Two-way switches: frame 1 lights the first choice (value 0), frame 2 the
# second (value 1). The choices stand left and right in the order given.


def draw_switch(ctx, left, right, lit_left):
    w, h = SWITCH_W, SWITCH_H
    rounded_rect(ctx, 0.5, 0.5, w - 1, h - 1, 4)
    rgb(ctx, WELL)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    rgb(ctx, (0x0A, 0x0B, 0x0D))
    ctx.stroke()
    half = w / 2.0
    lx = 2.0 if lit_left else half
    rounded_rect(ctx, lx, 2.0, half - 2.0, h - 4.0, 3)
    grad = cairo.LinearGradient(0, 2, 0, h - 2)
    grad.add_color_stop_rgb(0, 0x4C / 255, 0x50 / 255, 0x58 / 255)
    grad.add_color_stop_rgb(1, 0x36 / 255, 0x39 / 255, 0x40 / 255)
    ctx.set_source(grad)
    ctx.fill()
    for i, name in enumerate((left, right)):
        lit = (i == 0) == lit_left
        draw_text(ctx, name, half * i + half / 2.0 + (1 if i == 0 else -1),
                  h / 2.0 + 3.5, 9.5, ACCENT if lit else DIM, bold=lit,
                  condensed=True, align="center")


# The choices of each two-way switch, in the order of their values.
SWITCH_CHOICES = {
    "switch_lo_shape.png": ("Shelf", "Hi-pass"),
    "switch_hi_shape.png": ("Shelf", "Lo-pass"),
    "switch_meter_source.png": ("Output", "Input"),
}
# The equaliser's band-shape parameters and their switches.
SWITCH_IMAGES = {3: "switch_lo_shape.png", 13: "switch_hi_shape.png"}


def switch_strip(left, right):
    surface, ctx = new_surface(SWITCH_W, SWITCH_H * 2)
    for k in range(2):
        ctx.save()
        ctx.translate(0, k * SWITCH_H)
        draw_switch(ctx, left, right, lit_left=(k == 0))
        ctx.restore()
    return surface


# ---------------------------------------------------------------------------
# Gate key-mode selector: five frames, one per mode; the control answers
# presses on five buttons at x = 12 + 33 i .. 42 + 33 i, y = 77 .. 93.

KEY_MODES = [
    ("Linked", "Link", "Each channel keys both gates"),
    ("L mono", "L mono", "L keys R; gated R to both outs"),
    ("L key", "L key", "L keys the gate on R; L passes"),
    ("R mono", "R mono", "R keys L; gated L to both outs"),
    ("R key", "R key", "R keys the gate on L; R passes"),
]
KEY_BUTTON_X, KEY_BUTTON_PITCH, KEY_BUTTON_W = 12, 33, 30
KEY_BUTTON_Y, KEY_BUTTON_H = 77, 16


def draw_key_route(ctx, mode):
    """Signal routing of a key mode: L and R lanes, gates, key lines."""
    top = 120
    lanes = {"L": top + 22, "R": top + 72}
    x_in, x_gate, x_out = 22, 92, 164
    lit = {
        0: {"L": "gate", "R": "gate"},
        1: {"L": "none", "R": "gate"},
        2: {"L": "pass", "R": "gate"},
        3: {"L": "gate", "R": "none"},
        4: {"L": "gate", "R": "pass"},
    }[mode]
    on_signal = (0xD8, 0xDC, 0xE2)
    off_signal = (0x4A, 0x4F, 0x57)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for ch, y in lanes.items():
        role = lit[ch]
        # input node and label
        draw_text(ctx, ch, x_in - 12, y + 3.5, 9.5, LABEL, bold=True,
                  condensed=True, align="center")
        draw_text(ctx, ch, x_out + 12, y + 3.5, 9.5, LABEL, bold=True,
                  condensed=True, align="center")
        ctx.set_line_width(1.6)
        # input to gate; a channel that only keys lights up to its key tap
        split = x_gate - 11 if role != "none" else x_in + 22
        rgb(ctx, on_signal)
        ctx.move_to(x_in, y)
        ctx.line_to(split, y)
        ctx.stroke()
        rgb(ctx, off_signal)
        ctx.move_to(split, y)
        ctx.line_to(x_gate - 11, y)
        ctx.stroke()
        # gate symbol: a small box with a notch
        rounded_rect(ctx, x_gate - 11, y - 8, 22, 16, 3)
        if role == "gate":
            rgb(ctx, (0x3A, 0x3E, 0x45))
        else:
            rgb(ctx, (0x24, 0x27, 0x2C))
        ctx.fill_preserve()
        ctx.set_line_width(1.0)
        rgb(ctx, on_signal if role == "gate" else off_signal)
        ctx.stroke()
        draw_text(ctx, "G", x_gate, y + 3.5, 9, on_signal if role == "gate"
                  else off_signal, bold=True, condensed=True,
                  align="center")
        if role == "pass":
            # the key channel goes round its gate
            ctx.set_line_width(1.6)
            rgb(ctx, on_signal)
            ctx.move_to(x_gate - 18, y)
            ctx.curve_to(x_gate - 14, y - 14, x_gate + 14, y - 14,
                         x_gate + 18, y)
            ctx.stroke()
        ctx.set_line_width(1.6)
        rgb(ctx, off_signal if role == "none" else on_signal)
        ctx.move_to(x_gate + 11, y)
        ctx.line_to(x_out, y)
        ctx.stroke()
    # mono: the gated channel also feeds the other output
    if mode in (1, 3):
        src = "R" if mode == 1 else "L"
        dst = "L" if mode == 1 else "R"
        x = x_gate + 34
        ctx.set_line_width(1.6)
        rgb(ctx, on_signal)
        ctx.move_to(x, lanes[src])
        ctx.line_to(x, lanes[dst])
        ctx.line_to(x_out, lanes[dst])
        ctx.stroke()
        ctx.arc(x, lanes[src], 2.4, 0, 2 * math.pi)
        ctx.fill()
    # key lines (dashed, in the accent colour)
    ctx.set_dash([3.0, 2.5])
    ctx.set_line_width(1.4)
    rgb(ctx, ACCENT)
    xk = x_in + 22
    if mode == 0:
        for ch in ("L", "R"):
            ctx.move_to(xk, lanes[ch])
            ctx.line_to(xk, (lanes["L"] + lanes["R"]) / 2.0)
        ctx.line_to(xk + 18, (lanes["L"] + lanes["R"]) / 2.0)
        ctx.stroke()
        for ch in ("L", "R"):
            ctx.move_to(xk + 18, (lanes["L"] + lanes["R"]) / 2.0)
            ctx.line_to(x_gate, lanes[ch] + (8 if ch == "L" else -8))
        ctx.stroke()
    else:
        key = "L" if mode in (1, 2) else "R"
        other = "R" if key == "L" else "L"
        sign = 1 if lanes[other] > lanes[key] else -1
        ctx.move_to(xk, lanes[key])
        ctx.line_to(xk, lanes[other] - sign * 18)
        ctx.line_to(x_gate, lanes[other] - sign * 18)
        ctx.line_to(x_gate, lanes[other] - sign * 8)
        ctx.stroke()
    ctx.set_dash([])
    keys = ("L", "R") if mode == 0 else ("L",) if mode in (1, 2) else ("R",)
    for ch in keys:
        ctx.arc(xk, lanes[ch], 2.4, 0, 2 * math.pi)
        ctx.fill()
    draw_text(ctx, "key", x_in + 6, top + 52, 8.5, ACCENT, condensed=True,
              align="center")


def draw_key_mode(ctx, mode):
    # display window with the mode's name and what it does
    rounded_rect(ctx, 6.5, 4.5, KEY_W - 13, 62, 4)
    rgb(ctx, WELL)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    rgb(ctx, (0x0A, 0x0B, 0x0D))
    ctx.stroke()
    name, short, what = KEY_MODES[mode]
    draw_text(ctx, name, KEY_W / 2.0, 34, 17, ACCENT, bold=True,
              align="center")
    draw_text(ctx, what, KEY_W / 2.0, 54, 9.5, LABEL, condensed=True,
              align="center")
    # the five buttons and their names below
    for i, (_, short_i, _) in enumerate(KEY_MODES):
        x = KEY_BUTTON_X + KEY_BUTTON_PITCH * i
        y = KEY_BUTTON_Y
        lit = i == mode
        rounded_rect(ctx, x + 0.5, y + 0.5, KEY_BUTTON_W - 1,
                     KEY_BUTTON_H - 1, 3)
        grad = cairo.LinearGradient(0, y, 0, y + KEY_BUTTON_H)
        if lit:
            grad.add_color_stop_rgb(0, 0xF7 / 255, 0xBE / 255, 0x5C / 255)
            grad.add_color_stop_rgb(1, 0xD9 / 255, 0x8A / 255, 0x22 / 255)
        else:
            grad.add_color_stop_rgb(0, 0x4C / 255, 0x50 / 255, 0x58 / 255)
            grad.add_color_stop_rgb(1, 0x33 / 255, 0x36 / 255, 0x3C / 255)
        ctx.set_source(grad)
        ctx.fill_preserve()
        ctx.set_line_width(1.0)
        ctx.set_source_rgba(0, 0, 0, 0.7)
        ctx.stroke()
        # a small lamp on the button
        ctx.arc(x + KEY_BUTTON_W / 2.0, y + KEY_BUTTON_H / 2.0, 2.2, 0,
                2 * math.pi)
        rgb(ctx, (0xFF, 0xF4, 0xD8) if lit else (0x22, 0x24, 0x28))
        ctx.fill()
        draw_text(ctx, short_i, x + KEY_BUTTON_W / 2.0, 108, 9,
                  ACCENT if lit else LABEL, bold=lit, condensed=True,
                  align="center")
    draw_key_route(ctx, mode)


def key_mode_strip():
    surface, ctx = new_surface(KEY_W, KEY_H * len(KEY_MODES))
    for k in range(len(KEY_MODES)):
        ctx.save()
        ctx.translate(0, k * KEY_H)
        ctx.rectangle(0, 0, KEY_W, KEY_H)
        ctx.clip()
        draw_key_mode(ctx, k)
        ctx.restore()
    return surface


# ---------------------------------------------------------------------------
# Editors: sections (panels with a title) and the controls in them.


class Knob:
    """A knob with its name above, its scale around and its readout below."""

    def __init__(self, pid, label, cx, top, size="large", bipolar=False,
                 ends=None, law=None):
        self.pid, self.label, self.cx, self.top = pid, label, cx, top
        self.size, self.bipolar, self.ends, self.law = size, bipolar, ends, law
        self.k = KNOB_SIZES[size]
        self.x = int(cx - self.k / 2)
        self.y = top + 20
        self.caption_w = 64 if size == "medium" else 76
        self.caption_x = int(cx - self.caption_w / 2)
        self.caption_y = self.y + self.k + 8


class Switch:
    def __init__(self, pid, x, y, image):
        self.pid, self.x, self.y, self.image = pid, x, y, image


# Where a meter's scale is marked, in eighths of its range below 0 dB.
METER_MARK_EIGHTHS = (0, 1, 2, 3, 4, 6, 8)


class Meter:
    def __init__(self, x, y, reduction, range_db, label):
        self.x, self.y, self.reduction = x, y, reduction
        self.range_db, self.label = range_db, label
        self.marks = [-(range_db * n // 8) for n in METER_MARK_EIGHTHS]


class KeyMode:
    def __init__(self, pid, x, y):
        self.pid, self.x, self.y = pid, x, y


class Section:
    def __init__(self, title, x, w, icon=None):
        self.title, self.x, self.w, self.icon = title, x, w, icon


class Editor:
    def __init__(self, name, title, w, h):
        self.name, self.title, self.w, self.h = name, title, w, h
        self.sections, self.groups = [], []

    def section(self, title, x, w, icon=None):
        s = Section(title, x, w, icon)
        self.sections.append(s)
        return s

    def group(self, comment, *items):
        self.groups.append((comment, list(items)))

    def power(self):
        return (MARGIN + 2, (HEADER_H - POWER_SIZE) // 2)

    def presets(self):
        return (self.w - MARGIN - 112 - PRESET_W, (HEADER_H - PRESET_H) // 2)

    @property
    def body_bottom(self):
        return self.h - MARGIN


EDITOR_H = 330
ROW1 = BODY_TOP + TITLE_H + 8  # top of the first row of knob units
ROW2 = ROW1 + 122  # top of the second row
METER_TOP = BODY_TOP + TITLE_H + 10


def band(ed, x, w, title, comment, pids, shape=None, icon=None):
    """One equaliser band: gain on top, frequency and Q below."""
    gain, freq, q = pids
    ends_f = {5: ("20", "1k"), 8: ("40", "8k"), 11: ("200", "20k"),
              15: ("1k", "21k")}[freq]
    ed.section(title, x, w, icon=icon)
    cx = x + w / 2.0
    items = [
        Knob(gain, "Gain", cx, ROW1, "large", bipolar=True,
             ends=("-18", "+18")),
        Knob(freq, "Freq", cx - 38, ROW2, "medium", ends=ends_f),
        Knob(q, "Q", cx + 38, ROW2, "medium", law="log",
             ends=("0.67", "4")),
    ]
    if shape:
        items.insert(0, Switch(shape, int(x + w - SWITCH_W - 8),
                               BODY_TOP + 5, SWITCH_IMAGES[shape]))
    ed.group(comment, *items)


def equaliser():
    ed = Editor("equaliser", "Equaliser", 796, EDITOR_H)
    bw = 150
    x = MARGIN
    band(ed, x, bw, "LOW", "Low band: shape, gain, frequency, Q", (4, 5, 6), shape=3)
    x += bw + GAP
    band(ed, x, bw, "MID 1", "First peak: gain, frequency, Q", (7, 8, 9), icon="bell")
    x += bw + GAP
    band(ed, x, bw, "MID 2", "Second peak: gain, frequency, Q", (10, 11, 12), icon="bell")
    x += bw + GAP
    band(ed, x, bw, "HIGH", "High band: shape, gain, frequency, Q", (14, 15, 16), shape=13)
    x += bw + GAP
    w = ed.w - MARGIN - x
    ed.section("LEVEL", x, w)
    cx = x + 44
    ed.group("Input and output gain",
             Knob(1, "Input", cx, ROW1 + 4, "medium", bipolar=True,
                  ends=("-18", "+18")),
             Knob(2, "Output", cx, ROW2, "medium", bipolar=True,
                  ends=("-18", "+18")))
    ed.group("Output level meter",
             Meter(x + w - 26, METER_TOP, False, 48, "Out"))
    return ed


def compressor():
    ed = Editor("compressor", "Compressor", 572, EDITOR_H)
    x = MARGIN
    w = 236
    ed.section("COMPRESSION", x, w)
    c1, c2 = x + w * 0.25 + 2, x + w * 0.75 - 2
    ed.group("Threshold and ratio",
             Knob(3, "Threshold", c1, ROW1, "large", ends=("-60", "0")),
             Knob(4, "Ratio", c2, ROW1, "large", ends=("1:1", "\u221e"),
                  law="exp"))
    ed.group("Attack and release",
             Knob(5, "Attack", c1, ROW2, "medium", ends=("0.1", "100")),
             Knob(6, "Release", c2, ROW2, "medium", ends=("0.01", "2")))
    x += w + GAP
    w = 112
    ed.section("GAIN", x, w)
    cx = x + w / 2.0
    ed.group("Input and output gain",
             Knob(1, "Input", cx, ROW1 + 4, "medium", bipolar=True,
                  ends=("-24", "+24")),
             Knob(2, "Output", cx, ROW2, "medium", bipolar=True,
                  ends=("-24", "+24")))
    x += w + GAP
    w = ed.w - MARGIN - x
    ed.section("METERS", x, w)
    ed.group("Level meter (input or output, as the meter switch says) and "
             "gain reduction",
             Meter(x + 30, METER_TOP, False, 48, "Level"),
             Meter(x + w - 42, METER_TOP, True, 24, "GR"))
    ed.group("Level meter source",
             Switch(7, x + w - SWITCH_W - 8, BODY_TOP + 5,
                    "switch_meter_source.png"))
    return ed


def gate():
    ed = Editor("gate", "Gate", 652, EDITOR_H)
    x = MARGIN
    w = 236
    ed.section("GATE", x, w)
    c1, c2 = x + w * 0.25 + 2, x + w * 0.75 - 2
    ed.group("Threshold and range",
             Knob(1, "Threshold", c1, ROW1, "large", ends=("-80", "0")),
             Knob(5, "Range", c2, ROW1, "large", ends=("-80", "0")))
    cm = x + w / 2.0
    ed.group("Attack, hold and release",
             Knob(2, "Attack", cm - 76, ROW2, "medium",
                  ends=("0.01", "100")),
             Knob(3, "Hold", cm, ROW2, "medium", ends=("0.1", "2k")),
             Knob(4, "Release", cm + 76, ROW2, "medium",
                  ends=("1", "1k")))
    x += w + GAP
    w = KEY_W + 16
    ed.section("KEY", x, w)
    ed.group("Key channel mode", KeyMode(6, x + 8, BODY_TOP + TITLE_H + 4))
    x += w + GAP
    w = ed.w - MARGIN - x
    ed.section("METERS", x, w)
    ed.group("Input level meter and gain reduction",
             Meter(x + 30, METER_TOP, False, 48, "In"),
             Meter(x + w - 42, METER_TOP, True, 48, "GR"))
    return ed


def reverb():
    ed = Editor("reverb", "Reverb", 500, EDITOR_H)
    x = MARGIN
    w = 236
    ed.section("ROOM", x, w)
    c1, c2 = x + w * 0.25 + 2, x + w * 0.75 - 2
    ed.group("Room size and brightness",
             Knob(2, "Size", c1, ROW1, "large", ends=("small", "large")),
             Knob(3, "Brightness", c2, ROW1, "large", ends=("dark", "bright")))
    ed.group("Tone of the reverberation's input",
             Knob(4, "Tone", x + w / 2.0, ROW2, "medium", bipolar=True,
                  ends=("dark", "thin")))
    x += w + GAP
    w = ed.w - MARGIN - x
    ed.section("OUTPUT", x, w)
    ed.group("Wet/dry mix",
             Knob(1, "Mix", x + (w - 40) / 2.0, ROW1 + 44, "xlarge",
                  ends=("dry", "wet")))
    ed.group("Output level meter",
             Meter(x + w - 26, METER_TOP, False, 48, "Out"))
    return ed


def editors():
    return [equaliser(), compressor(), gate(), reverb()]


def items_of(ed):
    for _, items in ed.groups:
        for item in items:
            yield item


# ---------------------------------------------------------------------------
# Backgrounds


def draw_header(ctx, ed):
    w = ed.w
    grad = cairo.LinearGradient(0, 0, 0, HEADER_H)
    grad.add_color_stop_rgb(0, *[c / 255.0 for c in HEADER_TOP])
    grad.add_color_stop_rgb(1, *[c / 255.0 for c in HEADER_BOTTOM])
    ctx.rectangle(0, 0, w, HEADER_H)
    ctx.set_source(grad)
    ctx.fill()
    rgb(ctx, ACCENT)
    ctx.rectangle(0, HEADER_H - 2, w, 2)
    ctx.fill()
    rgb(ctx, (0, 0, 0), 0.5)
    ctx.rectangle(0, HEADER_H, w, 1)
    ctx.fill()

    px, py = ed.power()
    tx = px + POWER_SIZE + 14
    base = HEADER_H / 2.0 + 7
    wz = draw_text(ctx, "Zentrice", tx, base, 20, TEXT, bold=True)
    draw_text(ctx, " " + ed.title, tx + wz, base, 20, ACCENT)

    draw_text(ctx, "MORVANTIC", w - MARGIN - 2, base - 1, 11, DIM, bold=True,
              align="right", tracking=2.2)

    bx, by = ed.presets()
    rounded_rect(ctx, bx + 0.5, by + 0.5, PRESET_W - 1, PRESET_H - 1, 4)
    face = cairo.LinearGradient(0, by, 0, by + PRESET_H)
    face.add_color_stop_rgb(0, 0x3E / 255, 0x42 / 255, 0x4A / 255)
    face.add_color_stop_rgb(1, 0x2A / 255, 0x2D / 255, 0x33 / 255)
    ctx.set_source(face)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    rgb(ctx, (0x0A, 0x0B, 0x0D))
    ctx.stroke()
    ctx.move_to(bx + 4, by + 1.5)
    ctx.line_to(bx + PRESET_W - 4, by + 1.5)
    ctx.set_source_rgba(1, 1, 1, 0.12)
    ctx.stroke()
    draw_text(ctx, "Presets", bx + 12, by + PRESET_H / 2.0 + 4, 11.5, TEXT)
    ax, ay = bx + PRESET_W - 16, by + PRESET_H / 2.0 - 2
    ctx.move_to(ax - 4, ay)
    ctx.line_to(ax + 4, ay)
    ctx.line_to(ax, ay + 5)
    ctx.close_path()
    rgb(ctx, ACCENT)
    ctx.fill()
    ctx.move_to(bx + PRESET_W - 30.5, by + 5)
    ctx.line_to(bx + PRESET_W - 30.5, by + PRESET_H - 5)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.stroke()


def draw_section(ctx, ed, s):
    y, h = BODY_TOP, ed.body_bottom - BODY_TOP
    for i in range(3):
        rounded_rect(ctx, s.x - i, y - i + 1, s.w + 2 * i, h + 2 * i, 6 + i)
        ctx.set_source_rgba(0, 0, 0, 0.10)
        ctx.fill()
    rounded_rect(ctx, s.x + 0.5, y + 0.5, s.w - 1, h - 1, 6)
    grad = cairo.LinearGradient(0, y, 0, y + h)
    grad.add_color_stop_rgb(0, *[c / 255.0 for c in mix(SECTION_FILL,
                                                         (0x30, 0x34, 0x3A),
                                                         0.6)])
    grad.add_color_stop_rgb(1, *[c / 255.0 for c in SECTION_FILL])
    ctx.set_source(grad)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    rgb(ctx, SECTION_EDGE)
    ctx.stroke()
    ty = y + 17
    draw_text(ctx, s.title, s.x + 10, ty, 10.5, TEXT, bold=True,
              tracking=1.6)
    # a hairline under the title row
    ctx.move_to(s.x + 8, y + TITLE_H + 0.5)
    ctx.line_to(s.x + s.w - 8, y + TITLE_H + 0.5)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.stroke()
    ctx.move_to(s.x + 8, y + TITLE_H + 1.5)
    ctx.line_to(s.x + s.w - 8, y + TITLE_H + 1.5)
    ctx.set_source_rgba(1, 1, 1, 0.05)
    ctx.stroke()
    if s.icon == "bell":
        ix, iy = s.x + s.w - 44, y + 18
        ctx.move_to(ix, iy)
        for i in range(1, 37):
            t = (i - 18) / 6.0
            ctx.line_to(ix + i, iy - 9 * math.exp(-t * t))
        ctx.set_line_width(1.5)
        rgb(ctx, DIM)
        ctx.stroke()


def draw_knob_decor(ctx, knob):
    cx = knob.x + knob.k / 2.0
    cy = knob.y + knob.k / 2.0
    label_text(ctx, knob.label, cx, knob.top + 10)
    r0 = knob.k / 2.0 + 3
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for i in range(11):
        v = i / 10.0
        a = math.radians(knob_angle(v))
        major = i in (0, 10) or (knob.bipolar and i == 5)
        r1 = r0 + (5.0 if major else 3.5)
        ctx.move_to(cx + math.sin(a) * r0, cy - math.cos(a) * r0)
        ctx.line_to(cx + math.sin(a) * r1, cy - math.cos(a) * r1)
        ctx.set_line_width(1.4 if major else 1.0)
        rgb(ctx, LABEL if major else TICK)
        ctx.stroke()
    if knob.ends:
        # the range's two ends, centred under the end ticks
        rr = r0 + 5.0
        for v, s in ((0.0, knob.ends[0]), (1.0, knob.ends[1])):
            a = math.radians(knob_angle(v))
            x = cx + math.sin(a) * rr
            y = cy - math.cos(a) * rr + 9
            # a lone symbol (the ratio's infinity) reads only larger
            symbol = len(s) == 1 and not s.isalnum()
            draw_text(ctx, s, x, y + (1 if symbol else 0),
                      12 if symbol else 8.5, DIM, condensed=True,
                      align="center")
    # the readout's well
    x, y, w, h = knob.caption_x, knob.caption_y, knob.caption_w, CAPTION_H
    rounded_rect(ctx, x + 0.5, y + 0.5, w - 1, h - 1, 3)
    rgb(ctx, WELL)
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    rgb(ctx, (0x0A, 0x0B, 0x0D))
    ctx.stroke()
    ctx.move_to(x + 3, y + h + 0.5)
    ctx.line_to(x + w - 3, y + h + 0.5)
    ctx.set_source_rgba(1, 1, 1, 0.06)
    ctx.stroke()


def draw_meter_decor(ctx, m):
    x, y = m.x, m.y
    # the slot around the meter's inside
    rounded_rect(ctx, x - 2.5, y - 2.5, METER_W + 5, METER_H + 5, 3)
    rgb(ctx, (0x0A, 0x0B, 0x0D))
    ctx.fill()
    ctx.move_to(x - 1, y + METER_H + 3.5)
    ctx.line_to(x + METER_W + 1, y + METER_H + 3.5)
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(1, 1, 1, 0.07)
    ctx.stroke()
    ctx.save()
    ctx.translate(x, y)
    draw_meter(ctx, meter_fill(1), m.reduction)
    ctx.restore()
    # scale on the left: dB marks at their meter positions
    for db in m.marks:
        if m.reduction:
            f = -db / float(m.range_db)
            yy = y + f * METER_H
        else:
            f = db / float(m.range_db) + 1.0
            yy = y + (1.0 - f) * METER_H
        yy = min(max(yy, y + 0.5), y + METER_H - 0.5)
        ctx.move_to(x - 8, int(yy) + 0.5)
        ctx.line_to(x - 4, int(yy) + 0.5)
        ctx.set_line_width(1.0)
        rgb(ctx, TICK)
        ctx.stroke()
        text = "%d" % abs(db) if m.reduction else "%d" % db
        draw_text(ctx, text, x - 10, int(yy) + 3.5, 8.5, DIM, condensed=True,
                  align="right")
    label_text(ctx, m.label, x + METER_W / 2.0, y + METER_H + 18)


def background(ed):
    surface, ctx = new_surface(ed.w, ed.h)
    grad = cairo.LinearGradient(0, 0, 0, ed.h)
    grad.add_color_stop_rgb(0, *[c / 255.0 for c in PANEL_TOP])
    grad.add_color_stop_rgb(1, *[c / 255.0 for c in PANEL_BOTTOM])
    ctx.rectangle(0, 0, ed.w, ed.h)
    ctx.set_source(grad)
    ctx.fill()
    draw_header(ctx, ed)
    for s in ed.sections:
        draw_section(ctx, ed, s)
    for item in items_of(ed):
        if isinstance(item, Knob):
            draw_knob_decor(ctx, item)
        elif isinstance(item, Meter):
            draw_meter_decor(ctx, item)
    # a dark hairline frame round the whole editor
    ctx.rectangle(0.5, 0.5, ed.w - 1, ed.h - 1)
    ctx.set_line_width(1.0)
    ctx.set_source_rgba(0, 0, 0, 0.8)
    ctx.stroke()
    return surface


# ---------------------------------------------------------------------------
# Layout files: the "controls" element, written from the same description.


def resource(fn, frames, direction="Vertical"):
    if frames > 1:
        return ('<resource fn="%s" stacks="%d" stack_direction="%s"/>'
                % (fn, frames, direction))
    return '<resource fn="%s"/>' % fn


def control(cls, attrs, children):
    head = " ".join('%s="%s"' % kv for kv in [("class", cls)] + attrs)
    lines = ["    <control %s>" % head]
    lines += ["      " + c for c in children]
    lines.append("    </control>")
    return lines


def knob_xml(k):
    fn = knob_file(k.size, k.bipolar)
    attrs = [("gearing", str(KNOB_GEARING[k.size])),
             ("direction", "Vertical")]
    cls = "IKnobMultiControl"
    if k.law:
        cls = "WarpedKnobControl"
        attrs.append(("law", k.law))
    attrs += [("y", str(k.y)), ("x", str(k.x))]
    lines = control(cls, attrs, [resource(fn, KNOB_FRAMES),
                                 '<param_binding id="%d"/>' % k.pid])
    lines += control("ICaptionControl", [
        ("show_units", "yes"), ("B", str(CAPTION_COLOUR[2])),
        ("G", str(CAPTION_COLOUR[1])), ("R", str(CAPTION_COLOUR[0])),
        ("A", "255"), ("font", CAPTION_FONT), ("font_align", "Center"),
        ("font_style", "Normal"), ("font_orientation", "0"),
        ("font_size", str(CAPTION_SIZE)), ("h", str(CAPTION_H)),
        ("w", str(k.caption_w)), ("y", str(k.caption_y)),
        ("x", str(k.caption_x))], ['<param_binding id="%d"/>' % k.pid])
    return lines


def item_xml(item):
    if isinstance(item, Knob):
        return knob_xml(item)
    if isinstance(item, Switch):
        return control("ISwitchControl",
                       [("y", str(item.y)), ("x", str(item.x))],
                       [resource(item.image, 2),
                        '<param_binding id="%d"/>' % item.pid])
    if isinstance(item, Meter):
        attrs = [("range_db", str(item.range_db))]
        if item.reduction:
            attrs.append(("invert", "true"))
        attrs += [("y", str(item.y)), ("x", str(item.x))]
        fn = "meter_reduction.png" if item.reduction else "meter_level.png"
        return control("VUMeter", attrs, [
            resource(fn, METER_FRAMES, "Horizontal"),
            resource("meter_overlay.png", 1),
            '<param_binding id="-1"/>'])
    if isinstance(item, KeyMode):
        return control("GateModeSwitch",
                       [("y", str(item.y)), ("x", str(item.x))],
                       [resource("gate_key_mode.png", len(KEY_MODES)),
                        '<param_binding id="%d"/>' % item.pid])
    raise TypeError(item)


def controls_xml(ed):
    px, py = ed.power()
    bx, by = ed.presets()
    lines = ["  <controls>",
             "    <!-- Header: on/off switch and the menu of built-in presets"
             " (the",
             "         background draws the menu's button) -->"]
    lines += control("PowerSwitch", [("stack_off", "1"), ("stack_on", "2"),
                                     ("y", str(py)), ("x", str(px))],
                     [resource("power.png", 2), '<param_binding id="0"/>'])
    lines += control("PresetMenu", [("h", str(PRESET_H)),
                                    ("w", str(PRESET_W)), ("y", str(by)),
                                    ("x", str(bx))],
                     ['<param_binding id="-1"/>'])
    for comment, items in ed.groups:
        lines.append("")
        lines.append("    <!-- %s -->" % comment)
        for item in items:
            lines += item_xml(item)
    lines.append("  </controls>")
    return "\n".join(lines) + "\n"


def write_layout(ed):
    """Puts the editor size on the root and replaces the controls."""
    path = os.path.join(RESOURCES, ed.name + ".xml")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"<layout[^>]*>", '<layout w="%d" h="%d">' % (ed.w, ed.h),
                  text, count=1)
    text = re.sub(r"\n*  <controls>.*?</controls>\n", "\n", text,
                  flags=re.S)
    text = re.sub(r"\s*</layout>\s*$",
                  "\n\n" + controls_xml(ed) + "</layout>\n", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# ---------------------------------------------------------------------------
# Writing everything


def save(surface, name):
    surface.write_to_png(os.path.join(RESOURCES, name))


def make_all():
    knobs = set()
    for ed in editors():
        knobs |= {(k.size, k.bipolar) for k in items_of(ed)
                  if isinstance(k, Knob)}
    for size_name, bipolar in sorted(knobs):
        save(knob_strip(KNOB_SIZES[size_name], bipolar),
             knob_file(size_name, bipolar))
    save(meter_strip(reduction=False), "meter_level.png")
    save(meter_strip(reduction=True), "meter_reduction.png")
    save(meter_overlay(), "meter_overlay.png")
    save(power_strip(), "power.png")
    for fn, (left, right) in SWITCH_CHOICES.items():
        save(switch_strip(left, right), fn)
    save(key_mode_strip(), "gate_key_mode.png")
    for ed in editors():
        save(background(ed), ed.name + "_background.png")
        write_layout(ed)


# ---------------------------------------------------------------------------
# Mock-up: reads a layout file as it stands and composites its editor.


class Param:
    def __init__(self, e):
        self.kind = e.get("type").lower()
        self.min = float(e.get("min", "0"))
        self.max = float(e.get("max", "0"))
        if self.kind == "bool":
            self.min, self.max = 0.0, 1.0
        if self.kind == "enum":
            self.min = 0.0
        self.default = float(e.get("def", "0"))
        self.law = (e.get("law") or "").lower()
        self.units = e.get("units", "")
        self.step = float(e.get("step", "1"))
        self.displays = [(float(d.get("value")), d.get("name"))
                         for d in e.findall("display")]


def normalised(law, lo, hi, v):
    v = min(max(v, lo), hi)
    if hi == lo:
        return 1.0
    if law in ("log", "log2", "log10"):
        return (math.log(v) - math.log(lo)) / (math.log(hi) - math.log(lo))
    if law == "exp":
        return (math.exp(v) - math.exp(lo)) / (math.exp(hi) - math.exp(lo))
    if law == "db":
        a = 1.0 / 9.0
        return math.log(1 + (a - 1) * (v - lo) / (hi - lo)) / math.log(a)
    if law == "square":
        return math.sqrt((v - lo) / (hi - lo))
    return (v - lo) / (hi - lo)


def plain(law, lo, hi, x):
    x = min(max(x, 0.0), 1.0)
    if law in ("log", "log2", "log10"):
        return math.exp(math.log(lo) + (math.log(hi) - math.log(lo)) * x)
    if law == "exp":
        return math.log(math.exp(lo) + (math.exp(hi) - math.exp(lo)) * x)
    if law == "db":
        a = 1.0 / 9.0
        return lo + (hi - lo) * (a ** x - 1) / (a - 1)
    if law == "square":
        return lo + (hi - lo) * x * x
    return lo + (hi - lo) * x


def effect_laws(name, params):
    """The laws and display format the effect classes set in code."""
    laws = {"equaliser": {5: "log", 8: "log", 11: "log", 15: "log"},
            "compressor": {4: "log", 5: "log2", 6: "log2"},
            "gate": {1: "db", 5: "db", 2: "log10", 4: "log10", 3: "log"},
            "reverb": {}}[name]
    for i, law in laws.items():
        params[i].law = law


def format_value(p, v, ratio):
    if p.kind != "double":
        v = float(int(v))
    for value, text in p.displays:
        if value == v:
            return text
    if ratio:
        return "OO:1" if v >= 0.99 - 1e-9 else "%2.1f:1" % (1.0 / (1.0 - v))
    decimals = 0
    s = p.step
    while decimals < 6 and abs(s - round(s)) > 1e-9:
        s *= 10
        decimals += 1
    if v == 0:
        text = "0"
    elif decimals == 0:
        text = ("%+d" if p.min < 0 else "%d") % int(v)
    else:
        text = (("%+." if p.min < 0 else "%.") + "%df" % decimals) % v
    if p.units:
        text += " " + p.units
    return text


def frame_of(n, v):
    if n < 2:
        return 1
    return min(max(int((n - 1) * v + 0.5) + 1, 1), n)


def blit_frame(ctx, image, frames, x, y, frame, side_by_side=False):
    if frame <= 0:
        return
    fw, fh = image.get_width(), image.get_height()
    if side_by_side:
        fw //= frames
    else:
        fh //= frames
    sx = fw * (frame - 1) if side_by_side else 0
    sy = 0 if side_by_side else fh * (frame - 1)
    ctx.save()
    ctx.rectangle(x, y, fw, fh)
    ctx.clip()
    ctx.set_source_surface(image, x - sx, y - sy)
    ctx.paint()
    ctx.restore()
    return fw, fh


def check_layout(w, h, params, placed):
    """Controls outside the editor, overlapping controls, parameters
    without a control."""
    problems = []
    for cls, pid, (x, y, bw, bh) in placed:
        if x < 0 or y < 0 or x + bw > w or y + bh > h:
            problems.append("%s of parameter %d leaves the editor"
                            % (cls, pid))
    for i, (c1, p1, b1) in enumerate(placed):
        for c2, p2, b2 in placed[i + 1:]:
            if (b1[0] < b2[0] + b2[2] and b2[0] < b1[0] + b1[2] and
                    b1[1] < b2[1] + b2[3] and b2[1] < b1[1] + b1[3]):
                problems.append("%s of parameter %d overlaps %s of "
                                "parameter %d" % (c1, p1, c2, p2))
    bound = {pid for _, pid, _ in placed}
    for pid in sorted(set(params) - bound):
        problems.append("parameter %d has no control" % pid)
    return problems


def preview(directory, value, bounds):
    os.makedirs(directory, exist_ok=True)
    cache = {}

    def load(res):
        fn = res.get("fn")
        if fn not in cache:
            cache[fn] = cairo.ImageSurface.create_from_png(
                os.path.join(RESOURCES, fn))
        return cache[fn], int(res.get("stacks", "1"))

    for name in ("equaliser", "compressor", "gate", "reverb"):
        root = ET.parse(os.path.join(RESOURCES, name + ".xml")).getroot()
        params = {int(e.get("id")): Param(e) for e in root.iter("parameter")}
        effect_laws(name, params)
        values = {}
        for i, p in params.items():
            if value is None:
                values[i] = p.default
            else:
                values[i] = plain(p.law, p.min, p.max, value)
                if p.kind in ("bool", "enum"):
                    values[i] = float(int(p.min + (p.max - p.min) * value
                                          + 0.5))
        bg = cairo.ImageSurface.create_from_png(
            os.path.join(RESOURCES, root.find("resource").get("fn")))
        w, h = int(root.get("w")), int(root.get("h"))
        surface, ctx = new_surface(w, h)
        ctx.set_source_surface(bg, 0, 0)
        ctx.paint()
        meters = 0
        placed = []
        for c in root.find("controls"):
            if c.tag != "control":
                continue
            cls = c.get("class")
            binding = c.find("param_binding")
            pid = int(binding.get("id")) if binding is not None else -1
            p = params.get(pid)
            x, y = int(c.get("x")), int(c.get("y"))
            box = None
            if cls in ("IKnobMultiControl", "WarpedKnobControl",
                       "ISwitchControl", "PowerSwitch", "GateModeSwitch"):
                image, n = load(c.find("resource"))
                law = p.law
                if cls == "WarpedKnobControl":
                    law = c.get("law").lower()
                v = normalised(law, p.min, p.max, values[pid])
                fw, fh = blit_frame(ctx, image, n, x, y, frame_of(n, v))
                box = (x, y, fw, fh)
                if cls == "GateModeSwitch" and bounds:
                    for i in range(5):
                        ctx.rectangle(x + 12 + 33 * i, y + 77, 30, 16)
                        ctx.set_source_rgba(0, 1, 1, 0.8)
                        ctx.set_line_width(1)
                        ctx.stroke()
            elif cls == "VUMeter":
                image, n = load(c.find("resource"))
                rng = float(c.get("range_db", "42"))
                level = 10 ** (-9.0 / 20) if meters == 0 else \
                    10 ** (-7.0 / 20)
                meters += 1
                xx = 20 * math.log10(level) / rng + 1
                if c.get("invert") is not None:
                    xx = 1 - xx
                s = n * xx + 1
                state = int(s) if s < n - 1 else n - 1
                side = c.find("resource").get("stack_direction") == \
                    "Horizontal"
                fw, fh = blit_frame(ctx, image, n, x, y, max(state, 1), side)
                box = (x, y, fw, fh)
            elif cls == "ICaptionControl":
                cw, ch = int(c.get("w")), int(c.get("h"))
                text = format_value(p, values[pid],
                                    name == "compressor" and pid == 4)
                colour = (int(c.get("R")), int(c.get("G")), int(c.get("B")))
                draw_text(ctx, text, x + cw / 2.0, y + ch / 2.0 + 4, 10.5,
                          colour, align="center")
                box = (x, y, cw, ch)
            elif cls == "PresetMenu":
                box = (x, y, int(c.get("w")), int(c.get("h")))
            if box:
                placed.append((cls, pid, box))
            if bounds and box:
                ctx.rectangle(box[0] + 0.5, box[1] + 0.5, box[2] - 1,
                              box[3] - 1)
                ctx.set_source_rgba(1, 0, 1, 0.7)
                ctx.set_line_width(1)
                ctx.stroke()
        surface.write_to_png(os.path.join(directory, name + ".png"))
        for problem in check_layout(w, h, params, placed):
            print("%s: %s" % (name, problem))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", metavar="DIR")
    parser.add_argument("--value", type=float)
    parser.add_argument("--bounds", action="store_true")
    args = parser.parse_args()
    if args.preview:
        preview(args.preview, args.value, args.bounds)
    else:
        make_all()


if __name__ == "__main__":
    sys.exit(main())
