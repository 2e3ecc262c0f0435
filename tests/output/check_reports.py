#!/usr/bin/env python3
"""Runs print_report on every fixture in the XML forms, JSON and the standard exports and checks that an XML or JSON
reader accepts what it writes.

    check_reports.py PRINT_REPORT FIXTURES_FOLDER
"""
import json
import os
import subprocess
import sys
import xml.dom.minidom
import xml.etree.ElementTree


def check_documents(form, text):
    """The export report of several files is one complete document per file (per image for NISO): each must parse,
    with its namespaces bound (minidom refuses an unbound prefix)."""
    if form.endswith("JSON"):
        decoder = json.JSONDecoder()
        position = 0
        while text[position:].strip():
            position += len(text[position:]) - len(text[position:].lstrip())
            _, position = decoder.raw_decode(text, position)
        return
    for document in text.split("<?xml ")[1:]:
        xml.dom.minidom.parseString("<?xml " + document)
        if form.startswith("MPEG-7"):
            xml.etree.ElementTree.fromstring(("<?xml " + document).encode("utf-8"))


def check(form, text):
    """The reader's complaint about a report of the form, or None."""
    try:
        if form.startswith(("EBUCore", "MPEG-7", "FIMS", "PBCore", "NISO")):
            check_documents(form, text)
        elif form == "JSON":
            json.loads(text)
        elif form == "xmlwithattr":
            xml.dom.minidom.parseString("<r>" + text + "</r>")
        else:
            document = xml.dom.minidom.parseString(text)
            if form == "https=0" and "https://" in text:
                return "https with https off"
            if form == "XML" and document.documentElement.tagName != "Orbicle":
                return f"root {document.documentElement.tagName}"
    except Exception as fault:  # noqa: BLE001 - any reader error is a fault of the report
        return str(fault)
    return None


FORMS = ("XML", "OBXML", "KEXML", "OLDXML", "xmlwithattr", "JSON", "https=0", "EBUCore_1.5", "EBUCore_1.8_sp",
         "EBUCore_1.8_JSON", "MPEG-7_Strict", "MPEG-7_Extended", "FIMS_1.1", "FIMS_1.3", "NISO_Z39.87", "PBCore",
         "PBCore_1")


def arguments_of(program, form):
    return [program, "XML", "https=0"] if form == "https=0" else [program, form]


def main():
    program, folder = sys.argv[1], sys.argv[2]
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name != "README")
    # Every fixture in one report per form, the fixtures analysed once for all the forms (twice: "https=0" is an
    # option of the whole run); when the reader refuses a form's report, each fixture on its own in that form, so
    # that the message names the file.
    reports = {}
    plain = [form for form in FORMS if form != "https=0"]
    text = subprocess.run([program, "--each", ",".join(plain)] + files, check=True,
                          capture_output=True).stdout.decode("utf-8")
    pieces = text.split("\x1e\n")
    if len(pieces) != len(plain) + 1 or pieces[-1]:
        print(f"print_report --each wrote {len(pieces) - 1} reports for {len(plain)} forms", file=sys.stderr)
        return 1
    reports.update(zip(plain, pieces))
    reports["https=0"] = subprocess.run(arguments_of(program, "https=0") + files, check=True,
                                        capture_output=True).stdout.decode("utf-8")
    faults = []
    for form in FORMS:
        if check(form, reports[form]) is None:
            continue
        for path in files:
            text = subprocess.run(arguments_of(program, form) + [path], check=True,
                                  capture_output=True).stdout.decode("utf-8")
            fault = check(form, text)
            if fault is not None:
                faults.append(f"{path} in {form}: {fault}")
        if not any(f" in {form}: " in fault for fault in faults):
            faults.append(f"the report of every fixture in {form} is refused, each fixture's own is not")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
