#!/usr/bin/env python3
"""The include-direction check on small trees: it must fail on an include that
points up the tree and pass on one that points down."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stderr


CASES = [
    # (what, files, expected exit, text the report must hold)
    ("export includes lyrics: down", {
        "slideshow/lyrics/Lines.h": "#pragma once\n",
        "slideshow/export/Frames.cpp": '#include "slideshow/lyrics/Lines.h"\n',
    }, 0, ""),
    ("lyrics includes export: up", {
        "slideshow/export/Frames.h": "#pragma once\n",
        "slideshow/lyrics/Lines.cpp": '#include "slideshow/export/Frames.h"\n',
    }, 1, "slideshow/lyrics/Lines.cpp: includes slideshow/export/Frames.h"),
    ("a dialog includes the main window: up", {
        "slideshow/ui/main/Window.h": "#pragma once\n",
        "slideshow/ui/dialogs/Options.cpp": '#include "slideshow/ui/main/Window.h"\n',
    }, 1, "slideshow/ui/dialogs/Options.cpp"),
    ("the platform includes the program: up", {
        "slideshow/project/Lists.h": "#pragma once\n",
        "platform/base/Ini.h": '#include "slideshow/project/Lists.h"\n',
    }, 1, "platform/base/Ini.h"),
    ("same folder and system headers", {
        "slideshow/export/A.h": "#pragma once\n#include <QImage>\n",
        "slideshow/export/B.cpp": '#include "slideshow/export/A.h"\n#include "Local.h"\n',
    }, 0, ""),
    ("a folder with no rank", {
        "slideshow/extra/New.cpp": "int x;\n",
    }, 1, "has no rank"),
]


def main():
    failed = 0
    for what, files, expected, text in CASES:
        code, report = run(files)
        if code != expected or text not in report:
            failed += 1
            print(f"FAIL {what}: exit {code} (expected {expected}), report:\n{report}")
    print(f"{len(CASES) - failed} of {len(CASES)} cases as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
