#!/usr/bin/env python3
"""Runs print_report on every fixture in the XML forms and JSON and checks that an XML or JSON reader accepts
what it writes.

    check_reports.py PRINT_REPORT FIXTURES_FOLDER
"""
import json
import os
import subprocess
import sys
import xml.dom.minidom


def main():
    program, folder = sys.argv[1], sys.argv[2]
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name != "README")
    faults = []
    for form in ("XML", "OBXML", "KEXML", "OLDXML", "xmlwithattr", "JSON", "https=0"):
        arguments = [program, "XML", "https=0"] if form == "https=0" else [program, form]
        for path in files:
            text = subprocess.run(arguments + [path], check=True, capture_output=True).stdout.decode("utf-8")
            try:
                if form == "JSON":
                    json.loads(text)
                elif form == "xmlwithattr":
                    xml.dom.minidom.parseString("<r>" + text + "</r>")
                else:
                    document = xml.dom.minidom.parseString(text)
                    if form == "https=0" and "https://" in text:
                        faults.append(f"{path}: https with https off")
                    if form == "XML" and document.documentElement.tagName != "Orbicle":
                        faults.append(f"{path}: root {document.documentElement.tagName}")
            except Exception as fault:  # noqa: BLE001 - any reader error is a fault of the report
                faults.append(f"{path} in {form}: {fault}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
