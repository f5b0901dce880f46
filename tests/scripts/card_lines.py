#!/usr/bin/env python3
"""Compares two vCard files property by property, as an independent reader of what Rolvik
writes: lines unfolded (RFC 6350 3.2), the frame (BEGIN, END, VERSION), PRODID and REV left out,
and Rolvik's own X-ROLVIK-* properties left out of the second file. Prints, one per line, every
content line that is in one file and not the other (prefixed "-" and "+"), in order; exit status
0 when there is none."""
import sys


def lines(path, own_left_out):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    unfolded = []
    for raw in text.replace("\r\n", "\n").split("\n"):
        if raw[:1] in (" ", "\t") and unfolded:
            unfolded[-1] += raw[1:]
        elif raw:
            unfolded.append(raw)
    out = []
    for line in unfolded:
        name = line.split(":", 1)[0].split(";", 1)[0].split(".")[-1].upper()
        if name in ("BEGIN", "END", "VERSION", "PRODID", "REV"):
            continue
        if own_left_out and name.startswith("X-ROLVIK-"):
            continue
        out.append(line)
    return out


def main():
    before = lines(sys.argv[1], False)
    after = lines(sys.argv[2], True)
    missing = [l for l in before if l not in after]
    added = [l for l in after if l not in before]
    for l in missing:
        print("-" + l)
    for l in added:
        print("+" + l)
    # The lines both hold come in the same order.
    common_before = [l for l in before if l in after]
    common_after = [l for l in after if l in before]
    if common_before != common_after:
        print("order differs")
        return 1
    return 1 if missing or added else 0


sys.exit(main())
