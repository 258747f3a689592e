#!/usr/bin/env python3
"""scripts/check-map refuses a map that names a path the tree does not hold, in each form the map names one,
and lets the tree's own map and the words that are no path pass.

usage: check_map_test.py SOURCE_ROOT"""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]

# The tree each case's map is read against.
TREE = ["host/esf_cli.cpp", "host/data/data_factory.cpp", "statement/header.cpp", "cmake/EsfLayers.cmake",
        "resources/xsd/schema.xsd", "platform/base/base_internal.h", ".ci/run"]

# Each case: a line of the map and the path the check must name (None: it passes).
CASES = [
    ("a file from the root", "`host/esf_cli.cpp` reads the line", None),
    ("a folder", "the host (`host/`, `.ci/`)", None),
    ("a pattern that matches", "`host/data/data_factory*.cpp`", None),
    ("a bare name somewhere in the tree", "`EsfLayers.cmake`, the `xsd/`, `*_internal.h`", None),
    ("no path: a placeholder, a build's output, a command, a class", "`tests/<folder>/`, `build/ci`, "
     "`scripts/check-map build/ci`, `CCoSprawozdanieFinHeader::Eksportuj`, `--dialog 26254`", None),
    ("a file moved away", "`Importuj` in `statement/statement_xml_import.cpp`", "statement/statement_xml_import.cpp"),
    ("a folder not there", "its tests in `tests/gateway/`", "tests/gateway/"),
    ("a pattern that matches nothing", "`host/data/data_source*.cpp`", "host/data/data_source*.cpp"),
    ("a bare name nowhere", "`xml_adapter_save.cpp`", "xml_adapter_save.cpp"),
    ("a word of a command", "`scripts/check-links build/ci`", "scripts/check-links"),
]


def run_map(root, text):
    with open(os.path.join(root, "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
        f.write("# The map\n\n" + text + "\n")
    return subprocess.run([os.path.join(root, "scripts", "check-map")], capture_output=True, text=True)


def main():
    failures = []
    for name, line, named in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "scripts"))
            shutil.copy2(os.path.join(SOURCE, "scripts", "check-map"), os.path.join(root, "scripts"))
            for path in TREE:
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                open(os.path.join(root, path), "w").close()
            # A build's copy of a file is not the tree's.
            os.makedirs(os.path.join(root, "build", "ci"))
            open(os.path.join(root, "build", "ci", "xml_adapter_save.cpp"), "w").close()
            run = run_map(root, line)
            if named is None and run.returncode != 0:
                failures.append(f"{name}: refused:\n{run.stderr}")
            elif named is not None and (run.returncode == 0 or f"`{named}` is not in the tree" not in run.stderr):
                failures.append(f"{name}: did not name {named}:\n{run.stdout}{run.stderr}")
    # The tree's own map holds.
    run = subprocess.run([os.path.join(SOURCE, "scripts", "check-map"), SOURCE], capture_output=True, text=True)
    if run.returncode != 0:
        failures.append(f"the tree's map:\n{run.stderr}")
    for f in failures:
        print(f)
    print(f"{len(CASES) + 1} cases, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
