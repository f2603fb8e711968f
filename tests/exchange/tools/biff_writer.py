#!/usr/bin/python3
"""Writes small worksheet files in the BIFF 2, 3 and 4 formats of Excel 2.x,
3.0 and 4.0, which no program on a current system writes any more: a bare
record stream (no OLE container), one worksheet, text and number cells.

    biff_writer.py VERSION OUT.xls CELL... where CELL is ROW,COL,VALUE and a
    VALUE that starts with '#' is a number (#250), anything else a text.

Texts are written in Windows-1252 with a CODEPAGE record, as Excel did."""

import struct
import sys


def record(code, data):
    return struct.pack('<HH', code, len(data)) + data


def write(version, cells):
    out = b''
    if version == 2:
        out += record(0x0009, struct.pack('<HH', 0x0002, 0x0010))
    else:
        bof = {3: 0x0209, 4: 0x0409}[version]
        out += record(bof, struct.pack('<HHH', {3: 0x0300, 4: 0x0400}[version], 0x0010, 0))
    out += record(0x0042, struct.pack('<H', 1252))  # CODEPAGE
    # One font and one cell format: readers look every cell's format up.
    font = b'Arial'
    if version == 2:
        out += record(0x0031, struct.pack('<HHB', 200, 0, len(font)) + font)
        out += record(0x0043, bytes(4))
    else:
        out += record(0x0231, struct.pack('<HHHB', 200, 0, 0x7FFF, len(font)) + font)
        out += record({3: 0x0243, 4: 0x0443}[version], bytes({3: 12, 4: 16}[version]))
    rows = max((r for r, _, _ in cells), default=0) + 1
    cols = max((c for _, c, _ in cells), default=0) + 1
    if version == 2:
        out += record(0x0000, struct.pack('<HHHH', 0, rows, 0, cols))
    else:
        out += record(0x0200, struct.pack('<HHHHH', 0, rows, 0, cols, 0))
    for r, c, value in cells:
        if value.startswith('#'):
            number = float(value[1:])
            if version == 2:
                out += record(0x0003, struct.pack('<HH3sd', r, c, b'\0\0\0', number))
            else:
                out += record(0x0203, struct.pack('<HHHd', r, c, 0, number))
        else:
            text = value.encode('cp1252')
            if version == 2:
                out += record(0x0004, struct.pack('<HH3sB', r, c, b'\0\0\0', len(text)) + text)
            else:
                out += record(0x0204, struct.pack('<HHHH', r, c, 0, len(text)) + text)
    out += record(0x000A, b'')
    return out


def main():
    version = int(sys.argv[1])
    cells = []
    for arg in sys.argv[3:]:
        r, c, value = arg.split(',', 2)
        cells.append((int(r), int(c), value))
    with open(sys.argv[2], 'wb') as f:
        f.write(write(version, cells))


if __name__ == '__main__':
    main()
