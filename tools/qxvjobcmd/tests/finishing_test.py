#!/usr/bin/env python3
"""Every finishing switch of the option tables, set in a DEVMODE as an application leaves it (the
private block written at its documented offsets by devmodefile.py), through the printer's own
conversion into a ticket and back into a DEVMODE, and through the job commands of both: the
ticket's private keywords name the options of the tables, the job-command entries the keys of the
finishing rules, and the DEVMODE read back from the ticket holds the values that were set.

usage: finishing_test.py BIN"""

import io
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devmodefile import DevMode  # noqa: E402

BIN = sys.argv[1]
ROOT = os.environ["QXV_ROOT"]
PRINTER = "Finishing Printer"
PSF = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
ZV = "urn:qxv:printschema:keywords:1"
ZVDM = "urn:qxv:printschema:device:1"

# Offsets of the private block's finishing fields, one byte each.
STAPLE, STAPLE_MODE, PUNCH, PUNCH_NUM = 3222, 3223, 3224, 3225
OUTPUT_MODE, CENTER_STAPLE, CENTER_ERASE, FOLDING, FOLDING_MODE, TRIM = 3228, 3229, 3230, 3231, 3232, 3233
PAGE_LOOP, TAB_EJECTION, PILE, TANDEM = 3236, 3242, 3243, 3244

STAPLE_TYPES = {3: "OneStapleLeftTop", 4: "OneStapleRightTop", 5: "TwoStaplesLeft", 6: "TwoStaplesRight",
                7: "TwoStaplesTop", 8: "TwoStaplesCenter"}
STAPLE_KEYS = {3: "OneStapleLeftTop", 4: "OneStapleRightTop", 5: "TwoStaplesLeft", 6: "TwoStaplesRight",
               7: "TwoStaplesTop", 8: "TwoStaplesCenter"}
FINISH_KEYS = {3: "FinishLeft1Point", 4: "FinishRight1Point", 5: "FinishAny2Point", 6: "FinishAny2Point",
               7: "FinishAny2Point", 8: "CenterStaple"}
PUNCH_TYPES = {1: "TwoHoles", 2: "ThreeHoles", 3: "FourHoles", 4: "TwoHolesLeft", 5: "TwoHolesRight",
               6: "TwoHolesTop", 7: "ThreeHolesLeft", 8: "ThreeHolesRight", 9: "ThreeHolesTop", 10: "FourHolesLeft",
               11: "FourHolesRight", 12: "FourHolesTop"}
PUNCH_KEYS = {n: ("TwoHoles" if n in (1, 4, 5, 6) else "ThreeHoles" if n in (2, 7, 8, 9) else "FourHoles")
              for n in range(1, 13)}
FOLDING_TYPES = {1: "Z_Fold1", 2: "Z_Fold2", 3: "HalfFoldIn", 4: "HalfFoldOut", 5: "LetterFoldIn",
                 6: "LetterFoldOut", 7: "ZigzagFoldIn", 8: "ZigzagFoldOut", 9: "DParallelFoldIn",
                 10: "DParallelFoldOut", 11: "GateFoldIn", 12: "GateFoldOut", 13: "MLetterFoldIn",
                 14: "MLetterFoldOut", 15: "MHalfFold", 16: "MHalfFoldOut", 17: "Z_Fold"}
FOLDING_KEYS = {1: "Z_Fold2", 2: "Z_Fold1", 3: "FoldCntrFoldIn", 4: "HalfFoldOut", 5: "LetterFoldIn",
                6: "LetterFoldOut", 7: "ZigzagFoldIn", 8: "ZigzagFoldOut", 9: "DParallelFoldIn",
                10: "DParallelFoldOut", 11: "GateFoldIn", 12: "GateFoldOut", 13: "MLetterFoldIn",
                14: "MLetterFoldOut", 15: "MHalfFold", 16: "MHalfFoldOut", 17: "Z_Fold"}
OUTPUT_ORDERS = {0: ("FaceDown1toN", "FaceDownOneN"), 1: ("FaceDownNto1", "FaceDownNOne"),
                 2: ("FaceUpNto1", "FaceUpNOne"), 3: ("FaceUp1toN", "FaceUpOneN")}
SWITCHES = [  # field, keyword, job-command group, its keys for on and off
    (CENTER_ERASE, "PageZVdmCenterErase", "CenterErase", "CenterEraseON", "CenterEraseOFF"),
    (TAB_EJECTION, "JobZVdmTabPaperEjection", "TabPaperEjection", "TabPaperEjectionON", "TabPaperEjectionOFF"),
    (PAGE_LOOP, "JobZVdmDivideOutput", "DivideFinish", "DivideFinish", "-"),
]
# The switches of units the shipped model's machine has not (their feature settings are
# "Disable"): the ticket does not offer them, so a DEVMODE read back from a ticket has them off.
ABSENT = [
    (TRIM, "PageZVdmTrim", "Trim", "TrimOFF"),
    (PILE, "JobZVdmPileMode", "PileMode", "PileModeOFF"),
    (TANDEM, "JobZVdmTandem", "Tandem", "TandemOFF"),
]
# The job-command groups whose entry is a feature of the group's own name.
FEATURE_GROUPS = {"Finish", "Staple", "HolePunch", "Folding", "OutputOrder", "Trim", "CenterErase", "PileMode",
                  "Tandem", "TabPaperEjection"}


def cases():
    """(name, fields, ticket options by keyword, job-command keys by group)"""
    yield "nothing", {}, {"PageZVdmStaple": "OFF", "PageZVdmHolePunch": "OFF", "PageZVdmFolding": "OFF"}, \
        {"Finish": "FinishNone", "Staple": "StapleOFF", "HolePunch": "HolePunchOFF", "Folding": "FoldingOFF"}
    for mode, option in STAPLE_TYPES.items():
        yield f"staple {mode}", {STAPLE: 1, STAPLE_MODE: mode}, \
            {"PageZVdmStaple": "ON", "PageZVdmStapleType": option}, \
            {"Finish": FINISH_KEYS[mode], "Staple": STAPLE_KEYS[mode]}
    for number, option in PUNCH_TYPES.items():
        yield f"punch {number}", {PUNCH: 1, PUNCH_NUM: number}, \
            {"PageZVdmHolePunch": "ON", "PageZVdmHolePunchType": option}, {"HolePunch": PUNCH_KEYS[number]}
    for mode, option in FOLDING_TYPES.items():
        yield f"folding {mode}", {FOLDING: 1, FOLDING_MODE: mode}, \
            {"PageZVdmFolding": "ON", "PageZVdmFoldingType": option}, {"Folding": FOLDING_KEYS[mode]}
    yield "saddle stitch without staple or fold", {CENTER_STAPLE: 1}, {"PageZVdmCenterStaple": "ON"}, \
        {"Finish": "CenterStaple", "Folding": "FoldCntrFoldIn"}
    for mode, (option, key) in OUTPUT_ORDERS.items():
        yield f"output order {mode}", {OUTPUT_MODE: mode}, {"JobZVdmOutputOrder": option}, {"OutputOrder": key}
    for field, keyword, group, on, off in SWITCHES:
        yield f"{keyword} on", {field: 1}, {keyword: "ON"}, {group: on}
        yield f"{keyword} off", {field: 0}, {keyword: "OFF"}, {group: off}
    for field, keyword, group, off in ABSENT:
        yield f"{keyword} on, not offered", {field: 1}, {keyword: None}, {group: off}
    yield "all at once", {STAPLE: 1, STAPLE_MODE: 7, PUNCH: 1, PUNCH_NUM: 12, FOLDING: 1, FOLDING_MODE: 9,
                          CENTER_ERASE: 1, OUTPUT_MODE: 3}, \
        {"PageZVdmStaple": "ON", "PageZVdmStapleType": "TwoStaplesTop", "PageZVdmHolePunch": "ON",
         "PageZVdmHolePunchType": "FourHolesTop", "PageZVdmFolding": "ON", "PageZVdmFoldingType": "DParallelFoldIn",
         "PageZVdmCenterErase": "ON", "JobZVdmOutputOrder": "FaceUp1toN"}, \
        {"Finish": "FinishAny2Point", "Staple": "TwoStaplesTop", "HolePunch": "FourHoles",
         "Folding": "DParallelFoldIn", "CenterErase": "CenterEraseON", "OutputOrder": "FaceUpOneN"}


def run(*args, **kw):
    result = subprocess.run([os.path.join(BIN, args[0])] + list(args[1:]), capture_output=True, text=True, **kw)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result


def selected_options(markup):
    """Feature name -> its selected option, both without prefix, per namespace ("zv" and "zvdm")."""
    root = ET.fromstring(markup)
    nsmap = {}
    for _, (prefix, uri) in ET.iterparse(io.StringIO(markup), events=["start-ns"]):
        nsmap[prefix] = uri
    out = {"zv": {}, "zvdm": {}}
    for feature in root.iter(f"{{{PSF}}}Feature"):
        name = feature.get("name", "")
        option = feature.find(f"{{{PSF}}}Option")
        if ":" not in name or option is None:
            continue
        prefix, local = name.split(":", 1)
        which = {ZV: "zv", ZVDM: "zvdm"}.get(nsmap.get(prefix))
        if which:
            value = option.get("name", "")
            out[which][local] = value.split(":", 1)[1] if ":" in value else value
    return out


def traced_keys(devmode):
    trace = run("qxvjobcmd", "ticket", "--printer", PRINTER, "--devmode", devmode, "--trace", "-o", os.devnull).stderr
    keys = {}
    for line in trace.splitlines():
        m = re.match(r"^([A-Za-z0-9_]+): (.*)$", line)
        if m:
            keys[m.group(1)] = m.group(2)
    return keys


def main():
    shutil.rmtree(ROOT, ignore_errors=True)
    driver = os.path.join(ROOT, "driver")
    os.makedirs(driver)
    for f in os.listdir(BIN):
        if f.endswith(".QDT") or f in ("QXVPSUIP.so", "QXVPSRND.so", "QXVKEYS.INI"):
            shutil.copy(os.path.join(BIN, f), driver)
    run("qxvadmin", "add-printer", PRINTER, "--driver-dir", driver, "--config-file", "QXVPSUIP.so",
        "--file", os.path.join(ROOT, "port.prn"))
    base = os.path.join(ROOT, "base.dm")
    run("qxvdevmode", "default", "--printer", PRINTER, "-o", base)

    failures = []
    for name, fields, ticket_options, job_keys in cases():
        dm = DevMode.read(base)
        for offset, value in fields.items():
            dm.set(offset, value)
        case_dm = os.path.join(ROOT, "case.dm")
        dm.write(case_dm)
        ticket = run("qxvticket", "to-ticket", "--printer", PRINTER, "--devmode", case_dm).stdout
        options = selected_options(ticket)
        for keyword, option in ticket_options.items():
            got = options["zvdm"].get(keyword)
            if got != option:
                failures.append(f"{name}: the ticket's {keyword} is {got}, not {option}")
        # The conversion's own job commands in the ticket, and the tool's from the DEVMODE the ticket
        # gives back.
        absent = any(v is None for v in ticket_options.values())
        for group, key in job_keys.items():
            if group not in FEATURE_GROUPS or absent:
                continue
            got = options["zv"].get(group)
            if got != key:
                failures.append(f"{name}: the ticket's job command {group} is {got}, not {key}")
        ticket_file = os.path.join(ROOT, "case.xml")
        with open(ticket_file, "w") as f:
            f.write(ticket)
        back = os.path.join(ROOT, "back.dm")
        run("qxvticket", "to-devmode", "--printer", PRINTER, "--ticket", ticket_file, "-o", back)
        read_back = DevMode.read(back)
        for offset, value in fields.items():
            if absent:
                value = 0
            if read_back.get(offset) != value:
                failures.append(f"{name}: byte {offset} is {read_back.get(offset)} after the ticket, not {value}")
        traced = traced_keys(back)
        for group, key in job_keys.items():
            if traced.get(group) != key:
                failures.append(f"{name}: {group} writes {traced.get(group)}, not {key}")
    if failures:
        raise SystemExit("\n".join(failures))
    print("finishing: every case passed")


main()
