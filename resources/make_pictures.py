#!/usr/bin/env python3
"""Draws the program's own pictures as SVG files into resources/pictures.

Run it after changing a picture here; the SVG files are committed."""
import os

OUT = os.path.join(os.path.dirname(__file__), "pictures")
FONT = "DejaVu Sans, sans-serif"


def svg(w, h, body, stretch=True):
    par = ' preserveAspectRatio="none"' if stretch else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}"{par}>\n{body}\n</svg>\n')


def frame(w, h, colour, width, radius=10):
    half = width / 2
    return svg(w, h, f'<rect x="{half}" y="{half}" width="{w - width}" height="{h - width}" '
                     f'rx="{radius}" fill="none" stroke="{colour}" stroke-width="{width}"/>')


def badge(top, bottom, colour="#1b1b1b", accent="#e8e8e8"):
    body = (f'<rect x="2" y="2" width="196" height="96" rx="14" fill="{colour}" stroke="{accent}" stroke-width="4"/>'
            f'<text x="100" y="{48 if bottom else 62}" font-family="{FONT}" font-size="{30 if bottom else 36}" '
            f'font-weight="bold" fill="{accent}" text-anchor="middle">{top}</text>')
    if bottom:
        body += (f'<text x="100" y="82" font-family="{FONT}" font-size="24" fill="{accent}" '
                 f'text-anchor="middle">{bottom}</text>')
    return svg(200, 100, body, stretch=False)


def placeholder(w, h, label=None):
    """A tile without its own picture: a film frame on a dark ground, with a
    caption below it. Without a caption the frame stands in the upper part,
    clear of the name that the tiles write over their middle."""
    icon = min(w, h) * 0.28
    cx, cy = w / 2, h * (0.42 if label else 0.2)
    body = (f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="#3a3f4b"/><stop offset="1" stop-color="#15171c"/></linearGradient></defs>'
            f'<rect width="{w}" height="{h}" fill="url(#g)"/>'
            f'<rect x="{cx - icon * 0.8}" y="{cy - icon * 0.55}" width="{icon * 1.6}" height="{icon * 1.1}" rx="{icon * 0.12}" '
            f'fill="none" stroke="#9aa3b5" stroke-width="{max(3, icon * 0.06)}"/>'
            f'<polygon points="{cx - icon * 0.22},{cy - icon * 0.3} {cx - icon * 0.22},{cy + icon * 0.3} {cx + icon * 0.32},{cy}" '
            f'fill="#9aa3b5"/>')
    if label:
        body += (f'<text x="{cx}" y="{h * 0.78}" font-family="{FONT}" font-size="{max(14, min(w, h) * 0.08)}" '
                 f'fill="#c9cfdb" text-anchor="middle">{label}</text>')
    return svg(w, h, body)


def button(label, symbol):
    body = (f'<rect x="3" y="3" width="294" height="94" rx="20" fill="#d7d7d7" stroke="#6b0101" stroke-width="6"/>'
            f'{symbol}'
            f'<text x="180" y="64" font-family="{FONT}" font-size="40" font-weight="bold" fill="#111" '
            f'text-anchor="middle">{label}</text>')
    return svg(300, 100, body)


def shade(colour):
    return svg(1920, 1080,
               '<defs><linearGradient id="h" x1="0" y1="0" x2="1" y2="0">'
               f'<stop offset="0" stop-color="{colour}" stop-opacity="0.88"/>'
               f'<stop offset="0.75" stop-color="{colour}" stop-opacity="0.6"/>'
               f'<stop offset="1" stop-color="{colour}" stop-opacity="0.4"/></linearGradient>'
               '<linearGradient id="v" x1="0" y1="0" x2="0" y2="1">'
               f'<stop offset="0.5" stop-color="{colour}" stop-opacity="0"/>'
               f'<stop offset="1" stop-color="{colour}" stop-opacity="0.7"/></linearGradient></defs>'
               '<rect width="1920" height="1080" fill="url(#h)"/>'
               '<rect width="1920" height="1080" fill="url(#v)"/>')



# Gamepad buttons of the help pages (100x100, shown at 67x67).
def pad_face(symbol, ring="#2b2b2b"):
    return svg(100, 100, f'<circle cx="50" cy="50" r="46" fill="{ring}" stroke="#8a8a8a" stroke-width="4"/>{symbol}')


def pad_letter(letter, colour):
    return pad_face(f'<text x="50" y="66" font-family="{FONT}" font-size="46" font-weight="bold" '
                    f'fill="{colour}" text-anchor="middle">{letter}</text>')


def pad_shoulder(label):
    return svg(100, 100, '<path d="M8,70 L8,42 Q8,22 30,22 L70,22 Q92,22 92,42 L92,70 Z" fill="#2b2b2b" '
                         'stroke="#8a8a8a" stroke-width="4"/>'
                         f'<text x="50" y="60" font-family="{FONT}" font-size="30" font-weight="bold" '
                         f'fill="#f0f0f0" text-anchor="middle">{label}</text>')


def pad_pill(label, symbol=""):
    return svg(100, 100, '<rect x="6" y="30" width="88" height="40" rx="20" fill="#2b2b2b" stroke="#8a8a8a" '
                         f'stroke-width="4"/>{symbol}'
                         f'<text x="50" y="58" font-family="{FONT}" font-size="18" font-weight="bold" '
                         f'fill="#f0f0f0" text-anchor="middle">{label}</text>')


def pad_stick(label):
    return pad_face('<circle cx="50" cy="50" r="30" fill="#444" stroke="#bbb" stroke-width="3"/>'
                    '<polygon points="50,8 44,16 56,16" fill="#bbb"/><polygon points="50,92 44,84 56,84" fill="#bbb"/>'
                    '<polygon points="8,50 16,44 16,56" fill="#bbb"/><polygon points="92,50 84,44 84,56" fill="#bbb"/>'
                    f'<text x="50" y="60" font-family="{FONT}" font-size="28" font-weight="bold" fill="#f0f0f0" '
                    f'text-anchor="middle">{label}</text>')


PAD_BUTTONS = {
    # PlayStation
    "CROSS": pad_face('<path d="M30,30 L70,70 M70,30 L30,70" stroke="#7fa8ff" stroke-width="9" stroke-linecap="round"/>'),
    "CIRCLE": pad_face('<circle cx="50" cy="50" r="22" fill="none" stroke="#ff6b6b" stroke-width="8"/>'),
    "SQUARE": pad_face('<rect x="29" y="29" width="42" height="42" fill="none" stroke="#f29bd8" stroke-width="8"/>'),
    "TRIANGLE": pad_face('<polygon points="50,24 75,68 25,68" fill="none" stroke="#4fd1a5" stroke-width="8" '
                         'stroke-linejoin="round"/>'),
    "L1": pad_shoulder("L1"),
    "R1": pad_shoulder("R1"),
    "OPTIONS": pad_pill("OPTIONS"),
    "SHARE": pad_pill("SHARE"),
    "TOUCHPAD": svg(100, 100, '<rect x="4" y="22" width="92" height="56" rx="10" fill="#2b2b2b" stroke="#8a8a8a" '
                              'stroke-width="4"/><text x="50" y="56" font-family="DejaVu Sans, sans-serif" '
                              'font-size="15" font-weight="bold" fill="#f0f0f0" text-anchor="middle">TOUCHPAD</text>'),
    "L3": pad_stick("L3"),
    "R3": pad_stick("R3"),
    # Xbox
    "A": pad_letter("A", "#5ec44f"),
    "B": pad_letter("B", "#e8483f"),
    "X": pad_letter("X", "#3d8fe0"),
    "Y": pad_letter("Y", "#f2c21b"),
    "LB": pad_shoulder("LB"),
    "RB": pad_shoulder("RB"),
    "MENU": pad_face('<path d="M32,36 L68,36 M32,50 L68,50 M32,64 L68,64" stroke="#f0f0f0" stroke-width="7" '
                     'stroke-linecap="round"/>'),
    "WINDOWS": pad_face('<rect x="26" y="30" width="32" height="26" rx="3" fill="none" stroke="#f0f0f0" '
                        'stroke-width="5"/><rect x="42" y="44" width="32" height="26" rx="3" fill="#2b2b2b" '
                        'stroke="#f0f0f0" stroke-width="5"/>'),
    "LSTICK": pad_stick("L"),
    "RSTICK": pad_stick("R"),
}

PICTURES = {
    "BORDER": frame(300, 420, "#ff0000", 10),
    "BORDER_2": frame(420, 240, "#ff0000", 10),
    "BORDER_MOVIE": frame(300, 420, "#6b0101", 12),
    "BORDER_MOVIEINFO": frame(600, 400, "#6b0101", 8, 16),
    "DIGITBOR": frame(100, 100, "#ff0000", 8, 12),
    "BTN_TEMPLATE": svg(300, 100, '<rect x="2" y="2" width="296" height="96" rx="20" fill="#d7d7d7" stroke="#8a8a8a" stroke-width="4"/>'),
    "PLAY_BTN": button("Play", '<polygon points="40,25 40,75 85,50" fill="#6b0101"/>'),
    "BACK_BTN": button("Back", '<polygon points="85,25 85,75 40,50" fill="#6b0101"/>'),
    "BLURAY_AVAIL": badge("Blu-ray", "available", "#0b3c91", "#ffffff"),
    "BLURAY_NOPE": badge("Blu-ray", "not here", "#555555", "#bbbbbb"),
    "DD20": badge("DOLBY", "DIGITAL 2.0"),
    "DD51": badge("DOLBY", "DIGITAL 5.1"),
    "DDP": badge("DOLBY", "DIGITAL PLUS"),
    "TRUEHD": badge("DOLBY", "TrueHD"),
    "ATMOS": badge("DOLBY", "ATMOS"),
    "DTS": badge("dts", ""),
    "DTSHD": badge("dts-HD", "MASTER AUDIO"),
    "DTSX": badge("dts:X", ""),
    "AAC": badge("AAC", ""),
    "PCM": badge("PCM", "LOSSLESS"),
    # Any tile without a picture: films, collections, series and seasons; the
    # grid's and the pages' tiles write the name over its middle.
    "DEFAULT_SERIE": placeholder(282, 393),
    "DEF_SEASON": placeholder(282, 393),
    "DEF_SEASON_WIDE": placeholder(640, 360, "Season"),
    "DEF_EPISODE": placeholder(640, 360, "Episode"),
    # The on-screen keyboard: a key cap, the frame of the highlighted key and
    # the space-bar glyph (drawn in black; the keyboard tints it).
    "SORT_TEMP": svg(67, 77,
                     '<defs><linearGradient id="k" x1="0" y1="0" x2="0" y2="1">'
                     '<stop offset="0" stop-color="#f4f4f4"/><stop offset="1" stop-color="#d2d2d2"/></linearGradient></defs>'
                     '<rect x="2" y="2" width="63" height="73" rx="9" fill="url(#k)" stroke="#9a9a9a" stroke-width="3"/>'),
    "SORT_LETBOR": frame(87, 97, "#ff0000", 6, 12),
    "KEYBOARD_SPACE": svg(67, 77,
                          '<path d="M10 30 V50 H57 V30" fill="none" stroke="#000" stroke-width="7" '
                          'stroke-linejoin="round" stroke-linecap="round"/>', stretch=False),
    # Laid over a movie's backdrop so that the page's texts stay readable: in
    # the dark theme's background colour and in the light theme's.
    "MOVIEPAGE_SHADE": shade("#000000"),
    "MOVIEPAGE_SHADE_LIGHT": shade("#ffffff"),
    # The picture credit of the TMDB-id editors: a film frame beside the
    # name of the service the search results come from.
    "tmdblogo": svg(250, 100,
                    '<rect x="2" y="2" width="246" height="96" rx="16" fill="#263238" stroke="#90a4ae" stroke-width="3"/>'
                    '<rect x="16" y="24" width="52" height="52" rx="6" fill="none" stroke="#80cbc4" stroke-width="5"/>'
                    '<path d="M16,38 H68 M16,62 H68" stroke="#80cbc4" stroke-width="3"/>'
                    '<polygon points="36,43 36,57 50,50" fill="#80cbc4"/>'
                    f'<text x="158" y="52" font-family="{FONT}" font-size="34" font-weight="bold" fill="#eceff1" '
                    'text-anchor="middle">TMDB</text>'
                    f'<text x="158" y="80" font-family="{FONT}" font-size="15" fill="#b0bec5" '
                    'text-anchor="middle">The Movie Database</text>', stretch=False),
    "SPLASH": svg(256, 256,
                  '<circle cx="128" cy="128" r="120" fill="#6b0101"/>'
                  '<rect x="58" y="72" width="140" height="100" rx="12" fill="none" stroke="#fff" stroke-width="10"/>'
                  '<polygon points="108,98 108,146 150,122" fill="#fff"/>'
                  '<rect x="98" y="182" width="60" height="10" rx="5" fill="#fff"/>', stretch=False),
}

PICTURES.update(PAD_BUTTONS)


def list_icon(body):
    """An icon of the folder and file lists: 128x128, drawn on a clear ground."""
    return svg(128, 128, body, stretch=False)


LIST_ICONS = {
    # A folder.
    "LIST_FOLDER": list_icon(
        '<path d="M10 30 h38 l10 12 h60 v66 a6 6 0 0 1 -6 6 h-96 a6 6 0 0 1 -6 -6 z" fill="#d9a23a"/>'
        '<path d="M10 50 h108 v58 a6 6 0 0 1 -6 6 h-96 a6 6 0 0 1 -6 -6 z" fill="#f2c45a"/>'),
    # A video file: a film frame with a play sign.
    "LIST_VIDEO": list_icon(
        '<rect x="14" y="24" width="100" height="80" rx="8" fill="#2f3542"/>'
        + "".join(f'<rect x="{20 + 18 * i}" y="30" width="10" height="8" rx="2" fill="#dfe4ea"/>'
                  f'<rect x="{20 + 18 * i}" y="90" width="10" height="8" rx="2" fill="#dfe4ea"/>' for i in range(5))
        + '<polygon points="52,48 52,80 80,64" fill="#ff6b6b"/>'),
    # A disc.
    "LIST_BLURAY": list_icon(
        '<circle cx="64" cy="64" r="54" fill="#1e5fbf"/>'
        '<circle cx="64" cy="64" r="40" fill="none" stroke="#7fb2ff" stroke-width="4"/>'
        '<circle cx="64" cy="64" r="16" fill="#f0f4ff"/><circle cx="64" cy="64" r="6" fill="#1e5fbf"/>'),
    # A house.
    "LIST_HOME": list_icon(
        '<polygon points="64,14 118,60 104,60 104,112 24,112 24,60 10,60" fill="#3ba55d"/>'
        '<rect x="54" y="78" width="20" height="34" fill="#e9f7ee"/>'),
    # A gamepad (the game launcher's big-screen mode).
    "LIST_STEAM": list_icon(
        '<path d="M30 40 h68 a22 22 0 0 1 22 22 v18 a18 18 0 0 1 -32 10 l-8 -10 h-32 l-8 10 '
        'a18 18 0 0 1 -32 -10 v-18 a22 22 0 0 1 22 -22 z" fill="#1b2838"/>'
        '<rect x="30" y="56" width="8" height="24" fill="#c7d5e0"/><rect x="22" y="64" width="24" height="8" fill="#c7d5e0"/>'
        '<circle cx="90" cy="58" r="6" fill="#66c0f4"/><circle cx="102" cy="70" r="6" fill="#66c0f4"/>'),
    # A chat bubble (the streaming service).
    "LIST_TWITCH": list_icon(
        '<path d="M20 16 h92 v64 l-24 24 h-22 l-16 16 v-16 h-30 z" fill="#7a45d6"/>'
        '<rect x="52" y="36" width="8" height="26" fill="#fff"/><rect x="76" y="36" width="8" height="26" fill="#fff"/>'),
    # A screen with a broadcast sign (one followed channel).
    "LIST_CHANNEL": list_icon(
        '<rect x="12" y="28" width="104" height="70" rx="8" fill="#7a45d6"/>'
        '<rect x="20" y="36" width="88" height="54" rx="4" fill="#1d1330"/>'
        '<circle cx="64" cy="63" r="8" fill="#ff4f6d"/>'
        '<path d="M46 47 a26 26 0 0 0 0 32 M82 47 a26 26 0 0 1 0 32" fill="none" stroke="#ff4f6d" stroke-width="5"/>'
        '<rect x="44" y="102" width="40" height="8" rx="3" fill="#7a45d6"/>'),
    # A gear.
    "LIST_OPTIONS": list_icon(
        '<g fill="#7f8c99">'
        + "".join(f'<rect x="56" y="8" width="16" height="26" rx="3" transform="rotate({a} 64 64)"/>' for a in range(0, 360, 45))
        + '<circle cx="64" cy="64" r="38"/></g><circle cx="64" cy="64" r="16" fill="#eef1f4"/>'),
}
PICTURES.update(LIST_ICONS)

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, text in PICTURES.items():
        with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)
