#!/usr/bin/env python3
"""Checks the module's exports and its imports from the host's libraries
against the names, decorations and ordinals the host uses.

Usage: check_module_binding.py OBJDUMP MODULE
"""

import re
import subprocess
import sys

EXPORTS = {1: "NewPlugIn", 2: "_PI_GetRoutineDescriptor", 3: "WinPlugInOpen", 4: "WinPlugInClose"}

IMPORTS_BY_NAME = {
    "DAE.dll": {
        "_FicGestalt@8", "_FicIsAlive@0", "_FicNewServer@0", "_FicFindStandardType@8", "_FicNewObject@8",
        "_FicDelete@4", "_FicSDSReserveName@12", "_FicSDSGetNameId@12", "_FicSDSFreeName@8",
        "_FicSDSSetListenerName@8", "_FicSDSSetListenerType@8", "_FicSDSSetListenerSubtype@8", "_FicSDSSetListenerGoal@8", "_FicSDSSetListenerCritical@8", "_FicSDSSetListenerLatest@8", "_FicSDSSetListenerTaskValue@8", "_FicSDSSetListenerTask@8", "_FicSDSSetListenerProtocol@8", "_FicSDSSetListenerManufacturer@8", "_FicSDSDispatchToken@4", "_FicSDSGetTokenAndTaskVal@16", "_FicSDSDoneWithToken@4",
        "_FicPersonalityDoIdle@0", "_FicReactivateTalker@8", "_FicDeactivateTalker@8",
        "_FicReactivateListener@8", "_FicDeactivateListener@8", "_FicPrepareForConnections@8",
        "_FicPrepareForConnectionsStatus@4", "_FicCreatePlugInSpec@16", "_FicRegisterDirectMIDIClient@16",
        "_FicUnRegisterDirectMIDIClient@4",
    },
    "DSI.dll": {"_InitSADriver@0", "_GetCardList@4", "_GetDSPList@4"},
    "DSPManager.dll": {"GetDSPManager"},
}

# The extension library's ordinals the host documents; the module imports
# it by ordinal only.
DIGIEXT_ORDINALS = {
    7186, 7187, 389, 383, 5001, 5002, 250, 301, 6562, 6563, 955, 961, 238, 532, 229, 289, 316, 235, 288, 455,
    242, 290, 302, 2230, 1120, 521, 267, 7, 314, 6724, 7002, 732, 430, 519, 387, 649, 465, 248, 224, 454, 244,
    459, 6728, 6713, 6725, 6722, 321, 361, 7130, 6842, 865, 721, 868, 456, 265, 404, 6740, 6716, 693, 688, 1150,
    7018, 7034, 7047, 1053, 497, 309,
}


def main():
    objdump, module = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", module], check=True, capture_output=True, text=True).stdout
    failures = []

    # Exports: "[   n] name" rows of the name pointer table, n from ordinal base 1.
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    exports = {}
    if len(table) == 2:
        for match in re.finditer(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$", table[1].split("\n\n", 1)[0], re.M):
            exports[int(match.group(1)) + 1] = match.group(2)
    base = re.search(r"Ordinal Base\s+(\d+)", text)
    if not base or base.group(1) != "1":
        failures.append("export ordinal base is not 1")
    if exports != EXPORTS:
        failures.append("exports %s, expected %s" % (sorted(exports.items()), sorted(EXPORTS.items())))

    # Imports, per library.
    imports = {}
    for section in text.split("DLL Name: ")[1:]:
        name, _, rows = section.partition("\n")
        entries = []
        for row in rows.split("\n\n", 1)[0].splitlines()[1:]:
            fields = row.split()
            if len(fields) >= 3:
                entries.append((int(fields[1]), fields[2]))
        imports[name.strip()] = entries

    for library, names in IMPORTS_BY_NAME.items():
        found = {entry[1] for entry in imports.get(library, [])}
        if found != names:
            failures.append("%s imports %s, expected %s" % (library, sorted(found), sorted(names)))
    digiext = imports.get("DigiExt.dll", [])
    if not digiext:
        failures.append("DigiExt.dll is not imported")
    for ordinal, name in digiext:
        if name != "<none>":
            failures.append("DigiExt.dll import by name: " + name)
        elif ordinal not in DIGIEXT_ORDINALS:
            failures.append("DigiExt.dll ordinal %d is not one the host documents" % ordinal)

    for failure in failures:
        print("FAILED: " + failure)
    checks = 2 + len(IMPORTS_BY_NAME) + 1
    print("%d passed, %d failed" % (checks - min(len(failures), checks), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
