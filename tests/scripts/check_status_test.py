#!/usr/bin/env python3
"""scripts/check-status refuses a status function that is not [[nodiscard]], in each form a declaration
takes, and lets a declared one, a predicate and a call pass.

usage: check_status_test.py SOURCE_ROOT"""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]

# Each case: a header's text and whether the check must refuse it.
CASES = [
    ("an error out-parameter", "bool Check(int x, std::string* error);\n", True),
    ("a reason out-parameter, over lines", "bool IsTrusted(const std::string& root,\n    std::string* why);\n", True),
    ("an error record out-parameter", "struct ErrorRecord;\nbool CheckXml(const char* text, ErrorRecord* error, bool* valid);\n",
     True),
    ("an error reference, with a default after it",
     "struct FieldError;\nbool CheckNumber(FieldError& error, int n = f(1, 2));\n", True),
    ("a stream for the error", "#include <ostream>\nbool OptionsFirst(int* args, std::ostream& err, int* status);\n", True),
    ("a message to show, not an out-parameter", "bool Confirm(const std::string& message, const char* reason);\n",
     False),
    ("a member, static", "struct S {\n  static bool ParseLine(const char* text, int* out);\n};\n", True),
    ("a virtual member", "struct S {\n  virtual bool SaveAll(int n);\n};\n", True),
    ("an override", "struct T : S {\n  bool SaveAll(int n) override;\n};\n", True),
    ("a definition no declaration stands before", "static bool LoadRows(int n) { return n > 0; }\n", True),
    ("a C entry with an attribute", 'extern "C" __attribute__((visibility("default"))) bool SendIt(std::string* error);\n',
     True),
    ("marked", "[[nodiscard]] bool Check(int x, std::string* error);\n", False),
    ("marked, with an attribute", 'extern "C" [[nodiscard]] __attribute__((visibility("default"))) bool SendIt(std::string* '
     "error);\n", False),
    ("a definition after its marked declaration",
     "[[nodiscard]] bool Check(int x, std::string* error);\nbool Check(int x, std::string* error) { return x; }\n", False),
    ("a predicate", "bool IsReadOnly(int x);\nbool HasRows();\nbool Reader(int x);\n", False),
    ("a call in a condition", "inline int F(std::string* error) { if (Check(1, error)) return 1; return 0; }\n", False),
    ("in a comment", "// bool Check(int x, std::string* error);\n", False),
]


def main():
    failures = []
    for name, text, refused in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "scripts"))
            os.makedirs(os.path.join(root, "platform"))
            shutil.copy2(os.path.join(SOURCE, "scripts", "check-status"), os.path.join(root, "scripts"))
            with open(os.path.join(root, "platform", "case.h"), "w", encoding="utf-8") as f:
                f.write("#pragma once\n#include <string>\n" + text)
            run = subprocess.run([os.path.join(root, "scripts", "check-status")], capture_output=True, text=True)
            if (run.returncode != 0) != refused:
                failures.append(f"{name}: {'passed' if refused else 'refused'}:\n{run.stdout}{run.stderr}")
    for f in failures:
        print(f)
    print(f"{len(CASES)} cases, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
