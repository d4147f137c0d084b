#!/usr/bin/env python3
"""Writes the interface identifiers of WebView2's header for mingw-w64.

Microsoft's compiler reads each interface's identifier from MIDL_INTERFACE("…"), which GCC
ignores, so __uuidof cannot name WebView2's interfaces there. This reads every MIDL_INTERFACE
in the header and writes, for each, the __CRT_UUID_DECL that lets __uuidof name it, as
mingw-w64's own headers do. (The header itself defines the IID_ constants.)

    generate_interface_ids.py WebView2.h OUTPUT.h
"""
import pathlib
import re
import sys

DECLARATION = re.compile(r'MIDL_INTERFACE\("([0-9a-fA-F-]{36})"\)\s*\n\s*(\w+)\s*:\s*public')


def main():
    header, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    found = DECLARATION.findall(header.read_text(encoding="utf-8", errors="replace"))
    if not found:
        sys.exit(f"{header}: no MIDL_INTERFACE declarations found; is this WebView2.h?")
    lines = [
        "// Generated from WebView2.h by win/sdk/generate_interface_ids.py; do not edit.",
        "#pragma once",
        "",
    ]
    for uuid, name in found:
        parts = uuid.split("-")
        data4 = parts[3] + parts[4]
        values = [f"0x{parts[0]}", f"0x{parts[1]}", f"0x{parts[2]}"] + [
            f"0x{data4[i:i + 2]}" for i in range(0, 16, 2)]
        lines.append(f"__CRT_UUID_DECL({name}, {', '.join(values)})")
    new = "\n".join(lines) + "\n"
    if not output.exists() or output.read_text() != new:
        output.write_text(new)


if __name__ == "__main__":
    main()
