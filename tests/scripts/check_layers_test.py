#!/usr/bin/env python3
"""scripts/check-layers judges what the compiler resolved: a wrong-way include planted in a small tree of
three layers, in each spelling a compiler takes, fails the check of one of the tree's two builds (the tests'
and the release build, as CI checks both), and the same tree without it passes.

usage: check_layers_test.py SOURCE_ROOT [CMAKE [CXX]]"""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
CMAKE = sys.argv[2] if len(sys.argv) > 2 else "cmake"
CXX = sys.argv[3] if len(sys.argv) > 3 else "c++"

# The small tree: the build's own layer machinery over three layers, two of them with ordered folders.
TREE = {
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.20)
project(layers CXX)
set(CMAKE_CXX_STANDARD 20)
set(ESF_TESTS ON)
add_compile_options(-Wall -Wextra -Werror)
include(${CMAKE_SOURCE_DIR}/cmake/EsfLayers.cmake)
esf_layer(platform TYPE OBJECT DIRS platform ORDER platform/base platform/ado
  PRIVATE_HEADERS platform/ado/secret.h)
esf_layer(framework TYPE OBJECT DIRS framework DEPS platform ORDER framework/module framework/objects)
esf_layer(host TYPE OBJECT DIRS host DEPS framework)
""",
    "platform/base/b.h": "#pragma once\ninline int B() { return 1; }\n",
    "platform/base/b.cpp": '#include "platform/base/b.h"\nint BB() { return B(); }\n',
    "platform/ado/a.h": '#pragma once\n#include "platform/base/b.h"\ninline int A() { return B(); }\n',
    "platform/ado/a_internal.h": "#pragma once\ninline int AI() { return 2; }\n",
    "platform/ado/secret.h": "#pragma once\ninline int S() { return 3; }\n",
    "platform/ado/a.cpp": '#include "platform/ado/a.h"\n#include "platform/ado/a_internal.h"\n'
    '#include "platform/ado/secret.h"\nint AA() { return A() + AI() + S(); }\n',
    "framework/module/m.h": '#pragma once\n#include "platform/ado/a.h"\ninline int M() { return A(); }\n',
    "framework/module/m.cpp": '#include "framework/module/m.h"\nint MM() { return M(); }\n',
    "framework/objects/o.h": '#pragma once\n#include "framework/module/m.h"\ninline int O() { return M(); }\n',
    "framework/objects/o.cpp": '#include "framework/objects/o.h"\nint OO() { return O(); }\n',
    "host/x.h": '#pragma once\n#include "framework/objects/o.h"\ninline int X() { return O(); }\n',
    "host/x.cpp": '#include "host/x.h"\nint XX() { return X(); }\n',
}

UP = "framework/objects/o.h"  # above framework/module in its layer's ORDER
# Each spelling: the files planted ({root} is the tree's absolute path; a value ("link", to) is a symbolic
# link, ("hard", to) a hard link) and the first of them, which the check must name.
SPELLINGS = {
    "quoted": {"framework/module/p1.cpp": f'#include "{UP}"\n'},
    "angle brackets": {"framework/module/p2.cpp": f"#include <{UP}>\n"},
    "climbing with ..": {"framework/module/p3.cpp": '#include "../../host/x.h"\n'},
    "spaces and tabs": {"framework/module/p4.cpp": f'  #  include\t"{UP}"\n'},
    "name in a macro": {"framework/module/p5.cpp": f'#define PLANTED "{UP}"\n#include PLANTED\n'},
    "name made by a macro": {"framework/module/p6.cpp": "#define TEXT(x) #x\n#include TEXT(../../host/x.h)\n"},
    "comment between # and include": {"framework/module/p7.cpp": f'#/* here */include "{UP}"\n'},
    "comment before the name": {"framework/module/p8.cpp": f'#include /* here */ "{UP}"\n'},
    "line continuation before the name": {"framework/module/p9.cpp": f'#include \\\n"{UP}"\n'},
    "line continuation inside include": {"framework/module/p10.cpp": f'#inc\\\nlude "{UP}"\n'},
    "absolute path": {"framework/module/p11.cpp": '#include "{root}/host/x.h"\n'},
    "symbolic link beside the file": {
        "framework/module/p12.h": ("link", "../../host/x.h"),
        "framework/module/p12.cpp": '#include "p12.h"\n',
    },
    "hard link beside the file": {
        "framework/module/p13.h": ("hard", "host/x.h"),
        "framework/module/p13.cpp": '#include "p13.h"\n',
    },
    "include inside a .inc file": {
        "framework/module/p14.cpp": '#include "p14.inc"\n',
        "framework/module/p14.inc": f'#include "{UP}"\n',
    },
    "digraph %:include": {"framework/module/p15.cpp": f'%:include "{UP}"\n'},
    "linked folder beside the file": {
        "framework/module/p16.cpp": '#include "p16/x.h"\n',
        "framework/module/p16": ("link", "../../host"),
    },
    "another folder's private header, by a macro": {
        "framework/module/p17.cpp": '#define PLANTED "../../platform/ado/a_internal.h"\n#include PLANTED\n'
    },
    "another layer's private header, by an absolute path": {
        "framework/module/p18.cpp": '#include "{root}/platform/ado/secret.h"\n'
    },
    "platform's ordered folders, line continuation": {
        "platform/base/p19.cpp": '#include \\\n"platform/ado/a.h"\n'
    },
    # Only the release build takes this branch, as only the tests' build takes a branch of their own: CI judges
    # what each of its builds resolved.
    "under a condition only the release build takes": {
        "framework/module/p20.cpp": '#ifdef NDEBUG\n#include "{root}/host/x.h"\n#endif\n'
    },
}


def write(root, files):
    for rel, content in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(content, tuple):
            kind, to = content
            if kind == "link":
                os.symlink(to, path)
            else:
                os.link(os.path.join(root, to), path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(content.replace("{root}", root))


def run(*args, cwd=None):
    return subprocess.run(list(args), cwd=cwd, capture_output=True, text=True)


# The two builds CI judges: the tests' (asserts on) and the release build (NDEBUG).
BUILDS = {"build": "Debug", "release": "Release"}


def build_and_check(root, name):
    build = os.path.join(root, name)
    made = run(CMAKE, "--build", build)
    if made.returncode != 0:
        sys.exit(f"the small tree did not build:\n{made.stdout}{made.stderr}")
    return run(os.path.join(root, "scripts", "check-layers"), build)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.realpath(tmp)
        for rel in ("scripts/check-layers", "cmake/EsfLayers.cmake"):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, rel), os.path.join(root, rel))
        write(root, TREE)
        for name, kind in BUILDS.items():
            configured = run(CMAKE, "-S", root, "-B", os.path.join(root, name), "-G", "Ninja",
                             f"-DCMAKE_CXX_COMPILER={CXX}", f"-DCMAKE_BUILD_TYPE={kind}")
            if configured.returncode != 0:
                sys.exit(f"the small tree did not configure:\n{configured.stdout}{configured.stderr}")
            clean = build_and_check(root, name)
            if clean.returncode != 0:
                failures.append(f"the tree without a wrong-way include fails the check of {name}:\n{clean.stdout}")
        for files in SPELLINGS.values():
            write(root, files)
        reports = []
        for name in BUILDS:
            planted = build_and_check(root, name)
            if planted.returncode == 0:
                failures.append(f"the tree with every spelling planted passes the check of {name}")
            reports += planted.stdout.splitlines()
        named = [line.split(":")[0] for line in reports]
        for spelling, files in SPELLINGS.items():
            if not any(rel in named for rel in files):
                failures.append(f"{spelling}: none of {sorted(files)} is named:\n" + "\n".join(reports))
        # Every report is of a planted file: the tree's own files stay right.
        planted_files = {rel for files in SPELLINGS.values() for rel in files}
        for line in reports:
            if line.split(":")[0] not in planted_files:
                failures.append(f"a file not planted is reported: {line}")
    for f in failures:
        print(f)
    print(f"{len(SPELLINGS)} spellings, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
