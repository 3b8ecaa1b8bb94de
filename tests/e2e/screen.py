# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screenshot shows in a box (x, y, w, h) of it, through ImageMagick, and
the text written there, through the OCR engine tesseract."""

import re
import subprocess
import tempfile


def _convert(*arguments):
    return subprocess.run(
        ["convert", *map(str, arguments)], capture_output=True, text=True, timeout=20, check=True
    ).stdout


def colour_pixels(path, box, colour):
    """Pixels near colour within box, and the width of their extent."""
    x, y, w, h = box
    output = _convert(
        path,
        "-crop",
        f"{w}x{h}+{x}+{y}",
        "+repage",
        "-fuzz",
        "25%",
        "-fill",
        "white",
        "-opaque",
        colour,
        "-fill",
        "black",
        "+opaque",
        "white",
        "-format",
        "%[fx:round(mean*w*h)] %@",
        "info:",
    ).split()
    count = int(output[0])
    extent = re.match(r"(\d+)x(\d+)", output[1]) if count and len(output) > 1 else None
    return count, int(extent.group(1)) if extent else 0


def changed_box(before, after):
    """The box (x, y, w, h) around every pixel that differs between two
    screenshots of one size; None when none does."""
    output = _convert(
        before, after, "-compose", "difference", "-composite", "-format", "%@", "info:"
    )
    w, h, x, y = (int(v) for v in re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", output).groups())
    return (x, y, w, h) if w > 1 and h > 1 else None


def crop(path, box, target):
    x, y, w, h = box
    _convert(path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", target)
    return target


def words_in(path, box, one_line=False, light_on_dark=False):
    """The words that box of the screenshot shows, in reading order, each with
    the screenshot point at its centre. The OCR engine reads dark screen fonts
    on a light ground better four times as large, with a margin."""
    x, y, w, h = box
    scale, margin = 4, 20
    with tempfile.NamedTemporaryFile(suffix=".png") as large:
        _convert(
            path,
            "-crop",
            f"{w}x{h}+{x}+{y}",
            "+repage",
            *(["-negate"] if light_on_dark else []),
            "-resize",
            f"{scale * 100}%",
            "-bordercolor",
            "white",
            "-border",
            margin,
            large.name,
        )
        table = subprocess.run(
            ["tesseract", large.name, "stdout", "--psm", "7" if one_line else "6", "tsv"],
            capture_output=True,
            text=True,
            timeout=30,
            check=True,
        ).stdout
    words = []
    for row in table.splitlines()[1:]:
        fields = row.split("\t")
        if len(fields) == 12 and fields[0] == "5" and fields[11].strip():
            left, top, width, height = (int(v) for v in fields[6:10])
            words.append(
                (
                    fields[11].strip(),
                    (
                        x + (left + width // 2 - margin) // scale,
                        y + (top + height // 2 - margin) // scale,
                    ),
                )
            )
    return words


def text_in(path, box, one_line=False, light_on_dark=False):
    """The text that box of the screenshot shows, as one line of words."""
    return " ".join(word for word, _ in words_in(path, box, one_line, light_on_dark))
