#!/usr/bin/env python3
"""Writes the module's resource file from its readable source.

Usage: make_resource_file.py SOURCE OUTPUT

The output is a classic resource file: a 16-byte header (data offset, map
offset, data length, map length) padded to 256 bytes, the data (each
resource a 32-bit length and its bytes), then the map (a copy of the
header, 4 + 2 + 2 reserved bytes, the offsets of the type list and the
name list, the type list, the reference lists and the names). Every field
is big-endian.
"""

import shlex
import struct
import sys


def parse_value(text):
    if len(text) == 6 and text[0] == "'" and text[-1] == "'":
        return struct.unpack(">I", text[1:5].encode("latin-1"))[0]
    return int(text, 0)


def pascal(text):
    data = text.encode("latin-1")
    if len(data) > 255:
        raise ValueError("text longer than 255 bytes: " + text)
    return bytes([len(data)]) + data


def read_source(path):
    resources = []
    current = None
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            words = shlex.split(line, comments=True, posix=False)
            if not words:
                continue
            where = "%s:%d" % (path, number)
            if words[0] == "resource":
                if current is not None or len(words) not in (3, 4):
                    raise ValueError(where + ": resource TYPE ID [NAME] outside a resource")
                name = words[3].strip('"') if len(words) == 4 else None
                current = {"type": parse_value(words[1]), "id": int(words[2], 0), "name": name, "data": b""}
            elif words[0] == "end":
                if current is None:
                    raise ValueError(where + ": end outside a resource")
                resources.append(current)
                current = None
            elif current is None:
                raise ValueError(where + ": field outside a resource")
            elif words[0] == "str":
                current["data"] += pascal(" ".join(words[1:]).strip('"'))
            else:
                formats = {"u32": ">I", "u16": ">H", "u8": ">B"}
                if words[0] not in formats or len(words) != 2:
                    raise ValueError(where + ": unknown field " + line.strip())
                current["data"] += struct.pack(formats[words[0]], parse_value(words[1]))
    if current is not None:
        raise ValueError(path + ": resource without end")
    return resources


def build(resources):
    header_size = 256
    data = b""
    offsets = []
    for resource in resources:
        offsets.append(len(data))
        data += struct.pack(">I", len(resource["data"])) + resource["data"]

    types = []
    for resource in resources:
        if resource["type"] not in types:
            types.append(resource["type"])
    names = b""
    name_offsets = []
    for resource in resources:
        if resource["name"] is None:
            name_offsets.append(0xFFFF)
        else:
            name_offsets.append(len(names))
            names += pascal(resource["name"])

    type_list_offset = 28
    type_list_size = 2 + 8 * len(types)
    ref_lists = b""
    type_entries = b""
    for type_code in types:
        members = [i for i, r in enumerate(resources) if r["type"] == type_code]
        type_entries += struct.pack(">IHH", type_code, len(members) - 1, type_list_size + len(ref_lists))
        for i in members:
            ref_lists += struct.pack(">hHB", resources[i]["id"], name_offsets[i], 0)
            ref_lists += offsets[i].to_bytes(3, "big") + b"\0\0\0\0"
    type_list = struct.pack(">H", (len(types) - 1) & 0xFFFF) + type_entries + ref_lists
    name_list_offset = type_list_offset + len(type_list)
    map_size = name_list_offset + len(names)

    data_offset = header_size
    map_offset = header_size + len(data)
    header = struct.pack(">IIII", data_offset, map_offset, len(data), map_size)
    resource_map = header + b"\0" * 8 + struct.pack(">HH", type_list_offset, name_list_offset) + type_list + names
    return header + b"\0" * (header_size - len(header)) + data + resource_map


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    output = build(read_source(sys.argv[1]))
    with open(sys.argv[2], "wb") as out:
        out.write(output)


if __name__ == "__main__":
    main()
