#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that a copyright file is machine-readable (DEP-5): it parses strictly
with python3-debian, and every licence that a Files paragraph names without its
text has a stand-alone License paragraph.

Usage: check-copyright.py FILE   (run with Debian's /usr/bin/python3)
"""
import sys
import warnings

from debian.copyright import Copyright

warnings.simplefilter("error")  # python3-debian reports some faults as warnings


def main(path):
    with open(path, encoding="utf-8") as file:
        copyright_file = Copyright(file, strict=True)
    defined = {p.license.synopsis for p in copyright_file.all_license_paragraphs()}
    problems = []
    for paragraph in copyright_file.all_files_paragraphs():
        license_ = paragraph.license
        if not license_.text and license_.synopsis not in defined:
            problems.append(
                f"Files: {' '.join(paragraph.files)}: no License paragraph for "
                f"{license_.synopsis}"
            )
    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
