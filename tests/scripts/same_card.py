#!/usr/bin/env python3
"""Reads two vCards with vobject (an independent reader) and prints every property, with its
group, parameters and value, that one holds and the other does not ("-" for the first file,
"+" for the second). PRODID and REV are left out, and so is the photo's encoding (its bytes are
compared). Exit status 0 when nothing differs."""
import sys

import vobject


def properties(path):
    with open(path, encoding="utf-8") as f:
        card = vobject.readOne(f.read())
    out = []
    for child in card.getChildren():
        name = child.name.upper()
        if name in ("PRODID", "REV", "VERSION"):
            continue
        params = sorted((k.upper(), tuple(v)) for k, v in child.params.items()
                        if k.upper() not in ("ENCODING",))
        value = child.value
        if isinstance(value, bytes):
            value = value.hex()
        out.append((child.group, name, tuple(params), str(value)))
    return out


def main():
    a, b = properties(sys.argv[1]), properties(sys.argv[2])
    rest = list(b)
    missing = []
    for p in a:
        if p in rest:
            rest.remove(p)
        else:
            missing.append(p)
    for p in missing:
        print("-", p)
    for p in rest:
        print("+", p)
    return 1 if missing or rest else 0


sys.exit(main())
