#!/usr/bin/env python3
"""Dorv's artwork: writes every picture as SVG into resources/art/svg/ and
renders the PNG files the program loads into resources/png/.

The program ships PNG only, so it needs no SVG support at run time; the SVG
files are the editable sources. Re-run after changing a picture:

    python3 resources/art/make_art.py        # needs rsvg-convert (librsvg2-bin)

Pictures are drawn on a 32 x 32 grid (the logo on its own grid) from a few
shared shapes: a glyph, optionally with a small badge at the lower right.
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SVG_DIR = os.path.join(HERE, "svg")
PNG_DIR = os.path.join(os.path.dirname(HERE), "png")

INK = "#27313d"  # outline colour of every picture


def circle_path(cx, cy, r):
    return f"M{cx - r} {cy}a{r} {r} 0 1 0 {2 * r} 0a{r} {r} 0 1 0 {-2 * r} 0Z"


def lin(id_, c1, c2, x2="0", y2="1"):
    return (f'<linearGradient id="{id_}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{c1}"/><stop offset="1" stop-color="{c2}"/>'
            f'</linearGradient>')


# ---------------------------------------------------------------- glyphs ----

def disc(tint1, tint2, extra=""):
    """An optical disc: a shiny ring with a real hole in the middle."""
    return (
        f'<defs><radialGradient id="dg" cx="16" cy="16" r="14" gradientUnits="userSpaceOnUse">'
        f'<stop offset="0.3" stop-color="#ffffff"/><stop offset="0.75" stop-color="{tint1}"/>'
        f'<stop offset="1" stop-color="{tint2}"/></radialGradient></defs>'
        f'<path fill-rule="evenodd" fill="url(#dg)" stroke="{INK}" stroke-width="1" '
        f'd="{circle_path(16, 16, 14.5)}{circle_path(16, 16, 2.5)}"/>'
        f'<path d="M16 4.5A11.5 11.5 0 0 1 27.5 16H21A5 5 0 0 0 16 11Z" fill="#ffffff" opacity=".55"/>'
        f'<path d="M16 27.5A11.5 11.5 0 0 1 4.5 16H11A5 5 0 0 0 16 21Z" fill="#ffffff" opacity=".35"/>'
        f'<circle cx="16" cy="16" r="5.5" fill="none" stroke="#8a96a6" stroke-width="1"/>'
        + extra)


def cdrom():
    return disc("#b9d3f0", "#7f9ec4")


def audio_cd():
    note = (f'<g transform="translate(18 15)"><path d="M4 0v9.5" stroke="{INK}" stroke-width="1.6"/>'
            f'<path d="M4 0l6 2v3l-6-2Z" fill="{INK}"/>'
            f'<ellipse cx="2" cy="10" rx="3" ry="2.3" fill="#c2185b" stroke="{INK}"/></g>')
    return disc("#f3c7dd", "#c98fb0", note)


def dvd():
    tag = (f'<rect x="7" y="20.5" width="18" height="8" rx="2" fill="#5b2a86" stroke="{INK}"/>'
           f'<text x="16" y="27.2" font-family="DejaVu Sans" font-weight="bold" font-size="7" '
           f'fill="#ffffff" text-anchor="middle">DVD</text>')
    return disc("#f0dca0", "#c9a24a", tag)


def hard_disk():
    return (
        "<defs>" + lin("hd", "#e9edf2", "#a7b1bd") + lin("hf", "#5d6b7b", "#34404d") + "</defs>"
        f'<rect x="2.5" y="7.5" width="27" height="17" rx="2.5" fill="url(#hd)" stroke="{INK}"/>'
        f'<rect x="2.5" y="18.5" width="27" height="6" rx="2" fill="url(#hf)" stroke="{INK}"/>'
        '<rect x="5" y="20.5" width="12" height="1.6" rx=".8" fill="#8d9aab"/>'
        '<circle cx="25.5" cy="21.5" r="1.6" fill="#5fe36a" stroke="#1f6b2a" stroke-width=".6"/>'
        '<circle cx="9" cy="13" r="3.5" fill="#ffffff" opacity=".55"/>'
        '<circle cx="9" cy="13" r="1" fill="#7b8796"/>')


def zip_disk():
    return (
        "<defs>" + lin("zp", "#5d8fd6", "#244f94") + "</defs>"
        f'<path d="M4.5 3.5h23a2 2 0 0 1 2 2v21a2 2 0 0 1-2 2h-23a2 2 0 0 1-2-2v-21a2 2 0 0 1 2-2Z" '
        f'fill="url(#zp)" stroke="{INK}"/>'
        f'<rect x="7.5" y="3.5" width="17" height="9" fill="#d7dde5" stroke="{INK}"/>'
        f'<rect x="18" y="5" width="4" height="6" fill="#6f7b89"/>'
        f'<rect x="6.5" y="16.5" width="19" height="9" rx="1" fill="#ffffff" stroke="{INK}"/>'
        '<text x="16" y="24.2" font-family="DejaVu Sans" font-weight="bold" font-size="8.5" '
        'fill="#244f94" text-anchor="middle">Z</text>')


def floppy35():
    return (
        "<defs>" + lin("fl", "#4a4f57", "#1f2329") + lin("sh", "#f1f3f6", "#a9b2bd", "1", "0") + "</defs>"
        f'<path d="M3.5 3.5h22l3 3v22h-25Z" fill="url(#fl)" stroke="{INK}"/>'
        f'<rect x="9.5" y="3.5" width="13" height="9" fill="url(#sh)" stroke="{INK}"/>'
        '<rect x="17.5" y="5" width="3" height="6" fill="#3a3f46"/>'
        f'<rect x="7.5" y="16.5" width="17" height="12" fill="#fbfbf4" stroke="{INK}"/>'
        '<path d="M9.5 20h13M9.5 23h13M9.5 26h9" stroke="#6c8fc7" stroke-width="1"/>')


def floppy525():
    return (
        "<defs>" + lin("f5", "#3b3e44", "#15171a") + "</defs>"
        f'<rect x="2.5" y="2.5" width="27" height="27" rx="1" fill="url(#f5)" stroke="{INK}"/>'
        f'<path fill-rule="evenodd" fill="#c9b48a" stroke="{INK}" stroke-width=".8" '
        f'd="{circle_path(16, 13, 4.5)}{circle_path(16, 13, 2)}"/>'
        f'<rect x="14" y="19.5" width="4" height="9" rx="2" fill="#7b6a4c" stroke="{INK}" stroke-width=".8"/>'
        '<rect x="4.5" y="4.5" width="7" height="4" fill="#f4f1e6"/>'
        '<rect x="23" y="9" width="3" height="2" fill="#0d0e10"/>')


def network():
    return (
        "<defs>" + lin("nd", "#e9edf2", "#a7b1bd") + "</defs>"
        f'<rect x="4.5" y="3.5" width="23" height="13" rx="2" fill="url(#nd)" stroke="{INK}"/>'
        '<rect x="7" y="11.5" width="10" height="1.6" rx=".8" fill="#7b8796"/>'
        '<circle cx="23.5" cy="12.3" r="1.5" fill="#5fe36a" stroke="#1f6b2a" stroke-width=".6"/>'
        f'<path d="M16 16.5v6M6 22.5h20M6 22.5v3M26 22.5v3" stroke="{INK}" stroke-width="1.5" fill="none"/>'
        f'<rect x="2.5" y="25.5" width="7" height="4" rx="1" fill="#3d7bd9" stroke="{INK}"/>'
        f'<rect x="12.5" y="25.5" width="7" height="4" rx="1" fill="#3d7bd9" stroke="{INK}"/>'
        f'<rect x="22.5" y="25.5" width="7" height="4" rx="1" fill="#3d7bd9" stroke="{INK}"/>'
        f'<path d="M16 22.5v3" stroke="{INK}" stroke-width="1.5"/>')


def ram_disk():
    pins = "".join(f'<rect x="{5 + i * 3.4:.1f}" y="24" width="1.6" height="4" fill="#d4a93a"/>'
                   for i in range(7))
    return (
        "<defs>" + lin("rm", "#3fa45a", "#1d6b33") + "</defs>"
        f'<path d="M2.5 8.5h27v15h-12v2h-3v-2h-12Z" fill="url(#rm)" stroke="{INK}"/>'
        f'<rect x="5" y="11" width="6" height="8" fill="#1c2228" stroke="#0b0e11" stroke-width=".6"/>'
        f'<rect x="13" y="11" width="6" height="8" fill="#1c2228" stroke="#0b0e11" stroke-width=".6"/>'
        f'<rect x="21" y="11" width="6" height="8" fill="#1c2228" stroke="#0b0e11" stroke-width=".6"/>'
        + pins)


def folder(open_=False, front="#f7c948", back="#e0a82e"):
    defs = "<defs>" + lin("fo", front, back) + "</defs>"
    backp = (f'<path d="M2.5 7.5a1 1 0 0 1 1-1h8l2.5 2.5h14.5a1 1 0 0 1 1 1v16.5H2.5Z" '
             f'fill="{back}" stroke="{INK}"/>')
    if open_:
        frontp = (f'<path d="M2.5 26.5l4-12a1 1 0 0 1 1-.7h22.5l-4 12.7Z" fill="url(#fo)" '
                  f'stroke="{INK}" stroke-linejoin="round"/>')
    else:
        frontp = (f'<path d="M2.5 12.5h27v14h-27Z" fill="url(#fo)" stroke="{INK}" '
                  f'stroke-linejoin="round"/>'
                  '<path d="M3.5 13.5h25" stroke="#ffffff" opacity=".6"/>')
    return defs + backp + frontp


def document(lines=True, fill="#ffffff"):
    body = (f'<path d="M6.5 2.5h13l6 6v21h-19Z" fill="{fill}" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M19.5 2.5v6h6" fill="#dfe5ec" stroke="{INK}" stroke-linejoin="round"/>')
    if lines:
        body += '<path d="M9.5 13h12M9.5 16.5h12M9.5 20h12M9.5 23.5h8" stroke="#8a96a6"/>'
    return body


def archive():
    return (document(lines=False, fill="#f4e7c5")
            + f'<path d="M14 3v22" stroke="{INK}" stroke-width="3" stroke-dasharray="1.5 1.5"/>'
            f'<rect x="11.5" y="21" width="5" height="6" rx="1" fill="#9a7b2c" stroke="{INK}"/>')


def binder(color1="#4e86d8", color2="#27589f"):
    """A catalog: a bound book with a disc on its cover."""
    return (
        "<defs>" + lin("bk", color1, color2, "1", "0") + "</defs>"
        f'<path d="M8.5 3.5h18v25h-18Z" fill="#f6f1e2" stroke="{INK}"/>'
        f'<path d="M5.5 2.5h19a1 1 0 0 1 1 1v23h-20Z" fill="url(#bk)" stroke="{INK}"/>'
        f'<path d="M5.5 26.5h21v3h-19a2 2 0 0 1-2-2Z" fill="#f6f1e2" stroke="{INK}"/>'
        f'<path d="M8.5 2.5v24" stroke="#1a3d70" stroke-width="1.2"/>'
        f'<path fill-rule="evenodd" fill="#dfe9f7" stroke="{INK}" stroke-width=".8" '
        f'd="{circle_path(17, 14, 5.5)}{circle_path(17, 14, 1.5)}"/>')


def magnifier(x=0, y=0, s=1.0):
    return (f'<g transform="translate({x} {y}) scale({s})">'
            f'<path d="M19 19l8.5 8.5" stroke="{INK}" stroke-width="4.2" stroke-linecap="round"/>'
            f'<path d="M19 19l8.5 8.5" stroke="#b0702a" stroke-width="2.4" stroke-linecap="round"/>'
            f'<circle cx="12.5" cy="12.5" r="8.5" fill="#d9ecfb" fill-opacity=".85" stroke="{INK}" stroke-width="2"/>'
            '<path d="M8 10a5 5 0 0 1 4-3.5" stroke="#ffffff" stroke-width="1.6" fill="none" stroke-linecap="round"/>'
            '</g>')


def arrow(direction):
    shape = "M4 16l10-10v6h14v8h-14v6Z"
    rot = {"left": 0, "right": 180, "up": 90}[direction]
    return (
        "<defs>" + lin("ar", "#6ec06a", "#2e8a34") + "</defs>"
        f'<path d="{shape}" transform="rotate({rot} 16 16)" fill="url(#ar)" stroke="{INK}" '
        f'stroke-linejoin="round"/>')


def info_circle():
    return (
        "<defs>" + lin("ic", "#5aa2f0", "#1f5fb4") + "</defs>"
        f'<circle cx="16" cy="16" r="13.5" fill="url(#ic)" stroke="{INK}"/>'
        '<circle cx="16" cy="9.5" r="2.2" fill="#ffffff"/>'
        '<path d="M13 14h4.5v9h2v2h-7v-2h2v-7h-1.5Z" fill="#ffffff"/>')


def exit_door():
    return (
        "<defs>" + lin("dr", "#b7845a", "#7a5231") + "</defs>"
        f'<path d="M4.5 3.5h15v25h-15Z" fill="#e8e2d6" stroke="{INK}"/>'
        f'<path d="M4.5 3.5l10 3v25l-10-3Z" fill="url(#dr)" stroke="{INK}" stroke-linejoin="round"/>'
        '<circle cx="12" cy="18" r="1" fill="#f3d36b"/>'
        f'<path d="M18 16h8M23 12.5l4 3.5-4 3.5" stroke="#c62828" stroke-width="2.4" fill="none" '
        'stroke-linecap="round" stroke-linejoin="round"/>')


def globe():
    return (
        "<defs>" + lin("gl", "#6fc3f0", "#2776b8") + "</defs>"
        f'<circle cx="16" cy="16" r="13.5" fill="url(#gl)" stroke="{INK}"/>'
        '<path d="M7 9c3 1 4 3 3 5s2 3 3 5-1 4 1 6M19 4c-1 3 1 4 3 4s4 2 3 5-3 3-2 6 3 3 4 3" '
        'fill="none" stroke="#3f9a4a" stroke-width="2.5" stroke-linecap="round"/>'
        f'<ellipse cx="16" cy="16" rx="6" ry="13.5" fill="none" stroke="{INK}" stroke-width=".6" opacity=".5"/>'
        f'<path d="M2.5 16h27" stroke="{INK}" stroke-width=".6" opacity=".5"/>')


def funnel():
    return (
        "<defs>" + lin("fn", "#8fb6e8", "#3a6fb6") + "</defs>"
        f'<path d="M3.5 5.5h25l-9.5 11v10l-6 3v-13Z" fill="url(#fn)" stroke="{INK}" stroke-linejoin="round"/>')


def grid():
    return (
        f'<rect x="3.5" y="4.5" width="25" height="23" fill="#ffffff" stroke="{INK}"/>'
        f'<rect x="3.5" y="4.5" width="25" height="5" fill="#9cc2ee" stroke="{INK}"/>'
        f'<path d="M3.5 15h25M3.5 21h25M12 4.5v23M20 4.5v23" stroke="{INK}" stroke-width=".8"/>')


def view_style():
    cells = ""
    for cx in (4.5, 17.5):
        for cy in (4.5, 17.5):
            cells += (f'<rect x="{cx}" y="{cy}" width="10" height="10" rx="1.5" fill="#7fb2ec" stroke="{INK}"/>'
                      f'<rect x="{cx + 2}" y="{cy + 2}" width="6" height="4" fill="#ffffff" opacity=".7"/>')
    return cells


def folder_tree():
    return (
        f'<path d="M7 9v16h7M7 17h7" stroke="{INK}" stroke-width="1.3" fill="none"/>'
        '<g transform="translate(1 1) scale(.42)">' + folder() + "</g>"
        '<g transform="translate(13 10) scale(.55)">' + folder() + "</g>"
        '<g transform="translate(13 18) scale(.55)">' + folder() + "</g>")


def pencil(x=0, y=0, s=1.0):
    return (f'<g transform="translate({x} {y}) scale({s})">'
            f'<path d="M22 3.5l6.5 6.5-15 15-8 1.5 1.5-8Z" fill="#f2b53a" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M22 3.5l6.5 6.5-3 3-6.5-6.5Z" fill="#e57373" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M7 18.5l6.5 6.5-8 1.5Z" fill="#f4dfb6" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M5.5 26.5l1.2-3.6 2.4 2.4Z" fill="{INK}"/></g>')


def open_arrow():
    return (folder(open_=True)
            + f'<path d="M20 3.5h8.5v8.5M28.5 3.5l-9 9" stroke="#2e8a34" stroke-width="2.6" fill="none" '
            'stroke-linecap="round" stroke-linejoin="round"/>')


def close_x():
    return (
        "<defs>" + lin("cx", "#ef6b6b", "#b71c1c") + "</defs>"
        f'<rect x="3.5" y="3.5" width="25" height="25" rx="5" fill="url(#cx)" stroke="{INK}"/>'
        '<path d="M10 10l12 12M22 10l-12 12" stroke="#ffffff" stroke-width="3.4" stroke-linecap="round"/>')


def save_text():
    return document() + pencil(10, 10, .62)


# ---------------------------------------------------------------- badges ----

def badge(kind):
    if kind is None:
        return ""
    cx, cy, r = 24.5, 24.5, 6.5
    if kind == "plus":
        return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#2e9a3c" stroke="#ffffff" stroke-width="1.2"/>'
                f'<path d="M{cx - 3.5} {cy}h7M{cx} {cy - 3.5}v7" stroke="#ffffff" stroke-width="2.2"/>')
    if kind == "cross":
        return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#d32f2f" stroke="#ffffff" stroke-width="1.2"/>'
                f'<path d="M{cx - 2.6} {cy - 2.6}l5.2 5.2M{cx + 2.6} {cy - 2.6}l-5.2 5.2" '
                'stroke="#ffffff" stroke-width="2.2" stroke-linecap="round"/>')
    if kind == "info":
        return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#1f6fd0" stroke="#ffffff" stroke-width="1.2"/>'
                f'<circle cx="{cx}" cy="{cy - 3}" r="1.2" fill="#ffffff"/>'
                f'<path d="M{cx} {cy - .8}v5" stroke="#ffffff" stroke-width="2.2"/>')
    if kind == "pencil":
        return pencil(14, 14, .55)
    if kind == "search":
        return magnifier(13, 13, .6)
    if kind == "link":
        return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#ffffff" stroke="{INK}"/>'
                f'<path d="M{cx - 3} {cy + 1}l2-2a2 2 0 0 1 3 3l-1 1M{cx + 3} {cy - 1}l-2 2a2 2 0 0 1-3-3l1-1" '
                'stroke="#1f6fd0" stroke-width="1.4" fill="none"/>')
    raise ValueError(kind)


def svg(body, w=32, h=32, vb="0 0 32 32"):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}">'
            f"{body}</svg>\n")


def small(body):
    """Shrinks a glyph so a badge can sit beside it."""
    return f'<g transform="scale(.84)">{body}</g>'


def with_badge(body, kind):
    return (small(body) if kind else body) + badge(kind)


# --------------------------------------------------------- the picture set ---

# Media type pictures, in media type order (the picture of type index i is media_i).
MEDIA = [cdrom, hard_disk, zip_disk, audio_cd, floppy35, floppy525, network, dvd, ram_disk]

# Toolbar pictures, in index order. Other windows name some of them by index:
# 2 the catalog picture, 7 edit media, 26 back, 27 forward, 28 view style, 29 up,
# 30 properties, 31 folders, 35 add folder.
TOOLBAR = [
    ("exit", exit_door, None),
    ("about", info_circle, None),
    ("add_catalog", binder, "plus"),
    ("delete_catalog", binder, "cross"),
    ("add_media", cdrom, "plus"),
    ("delete_media", cdrom, "cross"),
    ("media_properties", cdrom, "info"),
    ("edit_media", cdrom, "pencil"),
    ("search_medias", lambda: magnifier(1, 1, .95), None),
    ("explore_media", folder_tree, "search"),
    ("languages", globe, None),
    ("web_page", globe, "link"),
    ("close", close_x, None),
    ("show_filters", funnel, None),
    ("grid_lines", grid, None),
    ("text_report", document, None),
    ("write_to_text", save_text, None),
    ("open", open_arrow, None),
    ("search", lambda: magnifier(1, 1, .95), None),
    ("filter", funnel, "plus"),
    ("add_to_search", lambda: magnifier(1, 1, .95), "plus"),
    ("catalog", binder, None),
    ("catalog_folder", lambda: folder(front="#8cc0f2", back="#5f95d0"), None),
    ("media", cdrom, None),
    ("folder", folder, None),
    ("file", document, None),
    ("back", lambda: arrow("left"), None),
    ("forward", lambda: arrow("right"), None),
    ("view_style", view_style, None),
    ("up", lambda: arrow("up"), None),
    ("properties", document, "info"),
    ("folders", folder_tree, None),
    ("archive", archive, None),
    ("delete", document, "cross"),
    ("new_catalog", binder, "plus"),
    ("add_folder", lambda: folder(front="#8cc0f2", back="#5f95d0"), "plus"),
]

# Fallback pictures for file types the desktop's icon theme does not provide.
def picture_doc():
    return (document(lines=False)
            + '<rect x="9.5" y="12.5" width="13" height="11" fill="#bfe3ff" stroke="#27313d" stroke-width=".8"/>'
            '<path d="M10 23l4-5 3 3 2-2 3.5 4Z" fill="#3f9a4a"/>'
            '<circle cx="19" cy="15.5" r="1.5" fill="#f7c948"/>')


def audio_doc():
    return (document(lines=False)
            + '<path d="M14 23.5v-9l7-2v9" stroke="#27313d" stroke-width="1.4" fill="none"/>'
            '<ellipse cx="12.5" cy="23.5" rx="2.2" ry="1.7" fill="#c2185b" stroke="#27313d" stroke-width=".8"/>'
            '<ellipse cx="19.5" cy="21.5" rx="2.2" ry="1.7" fill="#c2185b" stroke="#27313d" stroke-width=".8"/>')


def video_doc():
    return (document(lines=False)
            + '<rect x="9" y="13" width="14" height="11" rx="1" fill="#3b3e44" stroke="#27313d" stroke-width=".8"/>'
            '<path d="M14 15.5v6l5-3Z" fill="#ffffff"/>')


FALLBACK = [
    ("folder", folder),
    ("folder_open", lambda: folder(open_=True)),
    ("file", lambda: document(lines=False)),
    ("text", document),
    ("image", picture_doc),
    ("audio", audio_doc),
    ("video", video_doc),
    ("archive", archive),
    ("executable", lambda: with_badge(document(lines=False), "plus")),
]

TREE = [
    ("catalog", binder),
    ("catalog_folder", lambda: folder(front="#8cc0f2", back="#5f95d0")),
]


def logo_body():
    """The wide logo of the splash and about windows (486 x 135); the windows write the
    version and the maker's line under the rule."""
    stack = ""
    for i, (c1, c2) in enumerate([("#b9d3f0", "#7f9ec4"), ("#f0dca0", "#c9a24a"),
                                  ("#f3c7dd", "#c98fb0")]):
        stack += (f'<g transform="translate({14 + i * 22} {8 + i * 6}) scale(3.4)">'
                  + disc(c1, c2).replace('id="dg"', f'id="dg{i}"').replace("url(#dg)", f"url(#dg{i})")
                  + "</g>")
    return (
        "<defs>" + lin("lg", "#ffffff", "#e6eef8") + lin("tx", "#2f6fc4", "#173a73") + "</defs>"
        '<rect x="0" y="0" width="486" height="135" fill="url(#lg)"/>'
        + stack +
        '<text x="196" y="86" font-family="DejaVu Sans" font-weight="bold" font-size="76" '
        'fill="url(#tx)" letter-spacing="2">Dorv</text>'
        '<path d="M196 96h270" stroke="#c9a24a" stroke-width="2"/>')


def icon_body():
    """The program's icon: a catalog with a disc in front of it."""
    return (binder()
            + '<g transform="translate(13 13) scale(.58)">' + dvd().replace("dg", "dgi") + "</g>")


def write(name, text):
    path = os.path.join(SVG_DIR, name + ".svg")
    with open(path, "w") as f:
        f.write(text)
    return path


def render(svg_path, png_name, w, h):
    out = os.path.join(PNG_DIR, png_name)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", out, svg_path], check=True)


def main():
    if not shutil.which("rsvg-convert"):
        sys.exit("rsvg-convert not found (apt-get install librsvg2-bin)")
    os.makedirs(SVG_DIR, exist_ok=True)
    os.makedirs(PNG_DIR, exist_ok=True)
    for i, glyph in enumerate(MEDIA):
        p = write(f"media_{i}", svg(glyph()))
        for size in (16, 24, 32, 48):
            render(p, f"media_{i}_{size}.png", size, size)
    for i, (name, glyph, kind) in enumerate(TOOLBAR):
        p = write(f"tool_{i:02d}_{name}", svg(with_badge(glyph(), kind)))
        render(p, f"tool_{i:02d}.png", 32, 32)
    for name, glyph in FALLBACK:
        p = write(f"type_{name}", svg(glyph()))
        for size in (16, 32):
            render(p, f"type_{name}_{size}.png", size, size)
    for name, glyph in TREE:
        p = write(f"tree_{name}", svg(glyph()))
        render(p, f"tree_{name}_48.png", 48, 48)
    p = write("logo", svg(logo_body(), 486, 135, "0 0 486 135"))
    render(p, "logo.png", 486, 135)
    p = write("dorv", svg(icon_body()))
    for size in (16, 32, 48, 128, 256):
        render(p, f"dorv_{size}.png", size, size)
    print(f"{len(os.listdir(PNG_DIR))} pictures in {PNG_DIR}")


if __name__ == "__main__":
    main()
