#!/usr/bin/env python3
"""The dependency rule of the configurator's sources, checked on their #include lines.

    app, cli -> windows (src/shell, *_window / *_dialog / *_widgets files) -> image
             -> params, opcua, canopen, update (logic) -> project, texts -> device -> common

A file may include files of its own folder and of lower tiers, never of a higher tier. Folders
on one tier stay independent of each other, except for the pairs listed in SAME_TIER_ALLOWED.
A window may include the shared windows of src/shell; src/shell includes no other folder's
windows. Every file that is no window and not in src/app (core logic and the command-line tool)
includes Qt Core headers only: no Qt Widgets, Gui or Network header.

usage: check_dependencies.py SRC_DIR [QT_INCLUDE_DIR ...]
       check_dependencies.py --self-test [QT_INCLUDE_DIR ...]

The Qt include folders (those of Qt6::Core) tell which module a <Q...> header belongs to.
Prints one line "file:line: reason" per fault and exits 1 when there is any.
"""

import os
import re
import sys
import tempfile

WINDOWS = "windows"

# Lower number: higher tier.
TIERS = {
    "app": 0, "cli": 0,
    WINDOWS: 1, "shell": 1,  # src/shell holds windows only
    "image": 2, "analysis": 2,  # the data-array analysis reads every project file, as the image does
    "params": 3, "opcua": 3, "canopen": 3, "update": 3,
    "project": 4, "texts": 4,
    "device": 5,
    "common": 6,
}

# Includes between folders of one tier that the code needs, with the reason.
SAME_TIER_ALLOWED = {
    ("project", "texts"): "the workspace loads the chosen language into the text table "
                          "and reports its faults as text numbers",
}

WINDOW_FILE = re.compile(r"_(window|dialog|widgets)\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE = re.compile(r"\.(h|hpp|cpp)$")


def is_window(folder, name):
    return folder == "shell" or bool(WINDOW_FILE.search(name))


def unit_of(folder, name):
    """The tier group of a file: WINDOWS for every window, else its folder."""
    return WINDOWS if is_window(folder, name) else folder


def qt_modules(include_dirs):
    """Header name -> the Qt modules that hold it, from the Qt include root beside QtCore."""
    roots = set()
    for d in include_dirs:
        d = os.path.normpath(d)
        if os.path.basename(d) == "QtCore":
            roots.add(os.path.dirname(d))
        elif os.path.isdir(os.path.join(d, "QtCore")):
            roots.add(d)
    modules = {}
    for root in roots:
        for module in os.listdir(root):
            path = os.path.join(root, module)
            if not module.startswith("Qt") or not os.path.isdir(path):
                continue
            modules.setdefault(module, set()).add(module)  # <QtWidgets>, the whole module
            for header in os.listdir(path):
                modules.setdefault(header, set()).add(module)
                modules.setdefault(module + "/" + header, set()).add(module)
    return modules


def check(src, modules):
    faults = []
    src = os.path.normpath(src)
    for folder in sorted(os.listdir(src)):
        folder_path = os.path.join(src, folder)
        if not os.path.isdir(folder_path):
            continue
        if folder not in TIERS:
            faults.append(f"{folder_path}: the folder has no tier in the dependency rule "
                          f"(add it to TIERS in {os.path.basename(__file__)})")
            continue
        for name in sorted(os.listdir(folder_path)):
            if not SOURCE.search(name):
                continue
            path = os.path.join(folder_path, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    where = f"{path}:{number}"
                    if m.group(1) == "<":
                        fault = check_system_include(folder, name, m.group(2), modules)
                    else:
                        fault = check_own_include(src, folder, name, m.group(2))
                    if fault:
                        faults.append(f"{where}: {fault}")
    return faults


def check_system_include(folder, name, header, modules):
    if is_window(folder, name) or folder == "app":
        return None
    found = modules.get(header)
    if not found or "QtCore" in found:
        return None
    return (f"<{header}> is a {'/'.join(sorted(found))} header; "
            f"{'the command-line tool' if folder == 'cli' else 'core logic'} uses Qt Core only")


def check_own_include(src, folder, name, header):
    # The file beside the includer, else one below src/; anything else lies outside the sources.
    target = None
    for base in (os.path.join(src, folder), src):
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(candidate):
            target = candidate
            break
    if target is None:
        return None
    rel = os.path.relpath(target, src).split(os.sep)
    if len(rel) != 2:
        return None
    to_folder, to_name = rel
    if to_folder not in TIERS:
        return None  # reported once for the folder itself

    from_unit = unit_of(folder, name)
    to_unit = unit_of(to_folder, to_name)
    from_ui = is_window(folder, name) or folder == "app"
    if not from_ui and to_unit == WINDOWS:
        return f'"{header}" is a window header; {folder}/{name} is no window and must not include widgets'
    if TIERS[from_unit] < TIERS[to_unit]:
        return None
    if TIERS[from_unit] > TIERS[to_unit]:
        return (f'{describe(folder, name)} includes "{header}" of a higher tier ({describe(to_folder, to_name)}); '
                f"dependencies run app, cli -> windows -> image -> params, opcua, canopen, update "
                f"-> project, texts -> device -> common")
    # One tier.
    if from_unit == WINDOWS:
        if to_folder == folder or to_folder == "shell":
            return None
        return (f'the window {folder}/{name} includes "{header}", a window of {to_folder}/; '
                f"windows share only what src/shell holds")
    if to_folder == folder or (folder, to_folder) in SAME_TIER_ALLOWED:
        return None
    return (f'{folder}/ includes "{header}" of {to_folder}/, a folder on the same tier; '
            f"these folders stay independent of each other")


def describe(folder, name):
    unit = unit_of(folder, name)
    return f"{folder}/{name} (windows)" if unit == WINDOWS else f"{folder}/{name} ({folder})"


def self_test(modules):
    """Builds a small tree with one fault of each kind and checks each is named, at its line."""
    cases = {
        "common/ok.h": '#include <QString>\n',
        "common/up.cpp": '#include "common/ok.h"\n#include "texts/words.h"\n',
        "texts/words.h": '#include "common/ok.h"\n',
        "project/folder.cpp": '#include "texts/words.h"\n',
        "params/record.cpp": '#include "opcua/model.h"\n',
        "opcua/model.h": '#include "texts/words.h"\n',
        "opcua/model.cpp": '#include "model.h"\n#include "opcua/scan_window.h"\n',
        "opcua/scan_window.h": '#include "shell/form_widgets.h"\n#include <QWidget>\n',
        "canopen/rule_window.h": '#include "opcua/scan_window.h"\n',
        "shell/form_widgets.h": '#include "canopen/rule_window.h"\n',
        "image/builder.cpp": '#include "params/record.cpp"\n#include <QPushButton>\n',
        "cli/main.cpp": '#include "image/builder.cpp"\n#include "shell/form_widgets.h"\n',
        "app/main.cpp": '#include "shell/form_widgets.h"\n#include <QApplication>\n',
        "extra/x.h": '',
    }
    expected = [
        ("common/up.cpp:2:", "higher tier"),
        ("params/record.cpp:1:", "same tier"),
        ("opcua/model.cpp:2:", "window header"),
        ("canopen/rule_window.h:1:", "a window of opcua/"),
        ("shell/form_widgets.h:1:", "a window of canopen/"),
        ("cli/main.cpp:2:", "window header"),
        ("extra:", "no tier"),
    ]
    if "QtWidgets" in {m for found in modules.values() for m in found}:
        expected.append(("image/builder.cpp:2:", "QtWidgets header"))
    with tempfile.TemporaryDirectory() as root:
        for rel, text in cases.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        faults = [f.replace(root + os.sep, "") for f in check(root, modules)]
    problems = []
    for where, words in expected:
        if not any(f.startswith(where) and words in f for f in faults):
            problems.append(f"not reported: {where} ({words})")
    for f in faults:
        if not any(f.startswith(where) for where, _ in expected):
            problems.append(f"reported without cause: {f}")
    for p in problems:
        print(p)
    print("self-test:", "failed" if problems else f"{len(faults)} faults found as expected")
    return 1 if problems else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "--self-test":
        return self_test(qt_modules(argv[2:]))
    if len(argv) < 2:
        print(__doc__)
        return 2
    faults = check(argv[1], qt_modules(argv[2:]))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) break the dependency rule")
        return 1
    print("the includes follow the dependency rule")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
