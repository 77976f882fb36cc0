#!/usr/bin/env python3
"""Writes the hostile files of the publish cases, at run time (never committed).

  make_hostile.py exif-png PATH BYTES     a 64x64 grey PNG whose one eXIf chunk, before IDAT,
                                          holds a valid orientation 6 then zeros, BYTES in all
  make_hostile.py strips-tiff PATH STRIPS a 1-pixel-wide grey TIFF of STRIPS one-row strips,
                                          SHORT offset and count arrays all pointing at one byte
  make_hostile.py tiff-header PATH        prints what a little-endian TIFF's first directory
                                          says: "WxH BITS-bit SAMPLES-band, N strips of KIND"
"""
import struct
import sys
import zlib
from array import array


def png_chunk(out, kind, data, length=None, crc=None):
    out.write(struct.pack(">I", len(data) if length is None else length))
    out.write(kind)
    out.write(data)
    out.write(struct.pack(">I", zlib.crc32(kind + data) if crc is None else crc))


def exif_png(path, size):
    # Little-endian TIFF header, one IFD of one entry: Orientation (274) SHORT 1 = 6.
    exif = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1) + struct.pack("<HHIHH", 274, 3, 1, 6, 0)
    exif += struct.pack("<I", 0)
    zeros = 1 << 20
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        png_chunk(out, b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 0, 0, 0, 0))
        # The eXIf chunk is written in pieces: its CRC runs over all of them.
        out.write(struct.pack(">I", size))
        out.write(b"eXIf")
        crc = zlib.crc32(b"eXIf" + exif)
        out.write(exif)
        left = size - len(exif)
        block = bytes(zeros)
        while left > 0:
            piece = block[: min(left, zeros)]
            out.write(piece)
            crc = zlib.crc32(piece, crc)
            left -= len(piece)
        out.write(struct.pack(">I", crc))
        rows = b"".join(b"\x00" + bytes([128]) * 64 for _ in range(64))
        png_chunk(out, b"IDAT", zlib.compress(rows))
        png_chunk(out, b"IEND", b"")


def strips_tiff(path, strips):
    data_at = 8  # the one byte every strip points at
    offsets_at = 10
    counts_at = offsets_at + 2 * strips
    ifd_at = counts_at + 2 * strips
    entries = [
        (256, 3, 1, 1),  # ImageWidth
        (257, 4, 1, strips),  # ImageLength
        (258, 3, 1, 8),  # BitsPerSample
        (259, 3, 1, 1),  # Compression: none
        (262, 3, 1, 1),  # MinIsBlack
        (273, 3, strips, offsets_at),  # StripOffsets, SHORT
        (277, 3, 1, 1),  # SamplesPerPixel
        (278, 4, 1, 1),  # RowsPerStrip
        (279, 3, strips, counts_at),  # StripByteCounts, SHORT
    ]
    with open(path, "wb") as out:
        out.write(b"II*\x00" + struct.pack("<I", ifd_at) + b"\x80\x00")
        chunk = 1 << 22
        for value in (data_at, 1):
            block = array("H", [value]) * chunk
            left = strips
            while left > 0:
                n = min(left, chunk)
                out.write(block[:n].tobytes())
                left -= n
        out.write(struct.pack("<H", len(entries)))
        for tag, kind, count, value in entries:
            packed = struct.pack("<H", value) + b"\x00\x00" if kind == 3 and count == 1 else struct.pack("<I", value)
            out.write(struct.pack("<HHI", tag, kind, count) + packed)
        out.write(struct.pack("<I", 0))


def tiff_header(path):
    kinds = {3: "SHORT", 4: "LONG", 16: "LONG8"}
    with open(path, "rb") as tiff:
        if tiff.read(4) != b"II*\x00":
            return "not a little-endian TIFF"
        tiff.seek(struct.unpack("<I", tiff.read(4))[0])
        fields = {}
        for _ in range(struct.unpack("<H", tiff.read(2))[0]):
            tag, kind, count, raw = struct.unpack("<HHI4s", tiff.read(12))
            value = struct.unpack("<H", raw[:2])[0] if kind == 3 else struct.unpack("<I", raw)[0]
            fields[tag] = (kind, count, value)
    value = lambda tag, default=0: fields[tag][2] if tag in fields else default
    offsets = fields.get(273, (0, 0, 0))
    return (f"{value(256)}x{value(257)} {value(258, 1)}-bit {value(277, 1)}-band, "
            f"{offsets[1]} strips of {kinds.get(offsets[0], offsets[0])}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "tiff-header":
        print(tiff_header(sys.argv[2]))
        return 0
    if len(sys.argv) != 4 or sys.argv[1] not in ("exif-png", "strips-tiff"):
        sys.stderr.write(__doc__)
        return 2
    if sys.argv[1] == "exif-png":
        exif_png(sys.argv[2], int(sys.argv[3]))
    else:
        strips_tiff(sys.argv[2], int(sys.argv[3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
