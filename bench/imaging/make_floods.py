#!/usr/bin/env python3
"""Writes metadata floods: ordinary images carrying huge numbers of metadata segments, chunks or
tags that the decoder has no use for.

make_floods.py KIND OUT [ARGS...]
  jpeg-app1 OUT BASE.jpg COUNT SIZE  COUNT APP1 segments of SIZE data bytes (at most 65533,
                                     not Exif) after the SOI of BASE.jpg
  png-chunks OUT TYPE COUNT SIZE     a 64 x 64 grey PNG and COUNT chunks of TYPE before its
                                     image data: tEXt/iTXt of SIZE bytes, zTXt inflating to SIZE
                                     bytes, eXIf of SIZE bytes, or any other type of SIZE bytes
  webp-chunks OUT COUNT [animated]   a 64 x 64 lossless WebP (still or a one-frame animation)
                                     with COUNT empty unknown chunks before its image
  tiff-tags OUT COUNT SIZE           a 64 x 64 grey TIFF whose first directory has COUNT
                                     unknown tags, each SIZE bytes long, all at one offset
  tiff-block OUT SIDE deflate|tile|jpeg SCANS
                                     a SIDE x SIDE grey MinIsWhite TIFF (read through the RGBA
                                     conversion) of one block: a Deflate strip, a Deflate tile
                                     (SIDE rounded up to 16), or a progressive JPEG strip of
                                     SCANS scans (2 to 127), every coefficient zero
Files are written piece by piece, so a file of gigabytes needs no memory of its size.
"""
import struct
import sys
import zlib


def jpeg_app1(out, base, count, size):
    photo = open(base, "rb").read()
    assert photo[:2] == b"\xff\xd8" and 0 <= size <= 65533
    segment = b"\xff\xe1" + struct.pack(">H", size + 2) + b"flood\0"[:size] + b"\0" * max(0, size - 6)
    batch = max(1, (1 << 22) // len(segment))
    with open(out, "wb") as f:
        f.write(photo[:2])
        left = count
        while left:
            n = min(batch, left)
            f.write(segment * n)
            left -= n
        f.write(photo[2:])


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_chunks(out, kind, count, size):
    kind = kind.encode()
    if kind == b"tEXt":
        data = b"k\0" + b"t" * max(0, size - 2)
    elif kind == b"iTXt":
        data = b"k\0\0\0\0\0" + b"t" * max(0, size - 6)
    elif kind == b"zTXt":
        data = b"k\0\0" + zlib.compress(b"t" * size, 9)
    else:
        data = b"\0" * size
    one = png_chunk(kind, data)
    rows = zlib.compress(b"".join(b"\0" + bytes([x * 4 for x in range(64)]) for _ in range(64)), 9)
    batch = max(1, (1 << 22) // len(one))
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 0, 0, 0, 0)))
        left = count
        while left:
            n = min(batch, left)
            f.write(one * n)
            left -= n
        f.write(png_chunk(b"IDAT", rows) + png_chunk(b"IEND", b""))


class Bits:
    """Little-endian bit writer of the lossless WebP bitstream."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value, width):
        self.value |= value << self.count
        self.count += width

    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


def vp8l_solid(width, height, argb):
    """A lossless bitstream of one colour: no transforms, five one-symbol prefix codes."""
    bits = Bits()
    bits.put(0x2F, 8)
    bits.put(width - 1, 14)
    bits.put(height - 1, 14)
    bits.put(1, 1)  # alpha used
    bits.put(0, 3)  # version
    bits.put(0, 1)  # no transform
    bits.put(0, 1)  # no colour cache
    bits.put(0, 1)  # no meta prefix codes
    alpha, red, green, blue = (argb >> 24) & 255, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255
    for symbol in (green, red, blue, alpha):
        bits.put(1, 1)  # simple code
        bits.put(0, 1)  # one symbol
        bits.put(1, 1)  # of 8 bits
        bits.put(symbol, 8)
    bits.put(1, 1)  # distance: simple, one symbol of 1 bit
    bits.put(0, 1)
    bits.put(0, 1)
    bits.put(0, 1)
    return bits.bytes()


def riff_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def webp_chunks(out, count, animated):
    image = riff_chunk(b"VP8L", vp8l_solid(64, 64, 0xFF3070B0))
    flags = 0x10 | (0x02 if animated else 0)  # alpha, animation
    vp8x = riff_chunk(b"VP8X", struct.pack("<I", flags) + (63).to_bytes(3, "little") + (63).to_bytes(3, "little"))
    if animated:
        anim = riff_chunk(b"ANIM", struct.pack("<IH", 0, 0))
        frame = (0).to_bytes(3, "little") * 2 + (63).to_bytes(3, "little") * 2 + (100).to_bytes(3, "little") + b"\0"
        tail = anim + riff_chunk(b"ANMF", frame + image)
    else:
        tail = image
    junk = riff_chunk(b"JUNK", b"")
    total = 4 + len(vp8x) + count * len(junk) + len(tail)
    assert total < 1 << 32
    batch = 1 << 19
    with open(out, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", total) + b"WEBP" + vp8x)
        left = count
        while left:
            n = min(batch, left)
            f.write(junk * n)
            left -= n
        f.write(tail)


def tiff_tags(out, count, size):
    pixels = bytes(x * 4 for x in range(64)) * 64
    tags = [(256, 3, 1, 64), (257, 3, 1, 64), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
            (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, 64), (279, 4, 1, len(pixels))]
    entries = len(tags) + count
    ifd_size = 2 + 12 * entries + 4
    pixels_at = 8 + ifd_size
    data_at = pixels_at + len(pixels)
    tags[5] = (273, 4, 1, pixels_at)
    tags += [(40000 + i, 1, size, data_at) for i in range(count)]  # BYTE arrays, all at one place
    with open(out, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", entries))
        for tag, kind, n, value in sorted(tags):
            f.write(struct.pack("<HHII", tag, kind, n, value))
        f.write(struct.pack("<I", 0) + pixels)
        chunk = b"\x5a" * min(size, 1 << 22)
        left = size
        while left:
            n = min(len(chunk), left)
            f.write(chunk[:n])
            left -= n


def tiff_one_block(out, width, height, compression, tile, block):
    """A grey MinIsWhite TIFF of one strip (or one tile of `tile` x `tile`) holding `block`."""
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, compression),
               (262, 3, 1, 0), (277, 3, 1, 1)]
    if tile:
        entries += [(322, 4, 1, tile), (323, 4, 1, tile), (324, 4, 1, 0), (325, 4, 1, len(block))]
    else:
        entries += [(273, 4, 1, 0), (278, 4, 1, height), (279, 4, 1, len(block))]
    data_at = 8 + 2 + 12 * len(entries) + 4
    entries = [(tag, kind, n, data_at if tag in (273, 324) else value) for tag, kind, n, value in entries]
    with open(out, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
        for entry in sorted(entries):
            f.write(struct.pack("<HHII", *entry))
        f.write(struct.pack("<I", 0))
        f.write(block)


def deflate_zeros(size):
    stream = zlib.compressobj(9)
    piece = bytes(1 << 24)
    parts = []
    left = size
    while left:
        n = min(len(piece), left)
        parts.append(stream.compress(piece[:n]))
        left -= n
    parts.append(stream.flush())
    return b"".join(parts)


def jpeg_segment(marker, data):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data


def entropy(pairs):
    """(value, width) pairs packed most significant bit first, padded with one bits, 0xFF stuffed."""
    acc, n, out = 0, 0, bytearray()
    for value, width in pairs + [((1 << 7) - 1, 7)]:
        acc, n = acc << width | value, n + width
        while n >= 8:
            n -= 8
            byte = acc >> n & 0xFF
            out += b"\xff\x00" if byte == 0xFF else bytes([byte])
            acc &= (1 << n) - 1
    return bytes(out)


def progressive_zeros(side, scans):
    """A progressive grey JPEG of `scans` valid scans, every coefficient zero: the DC scan, first
    scans of single AC coefficients at Al = 1, then refinements of them to Al = 0."""
    assert 2 <= scans <= 127
    blocks = ((side + 7) // 8) ** 2
    # AC table: end-of-band runs EOB0..EOB14, 4-bit codes in symbol order.
    ac_table = bytes([0x10]) + bytes([0, 0, 0, 15] + [0] * 12) + bytes(n << 4 for n in range(15))
    dc_table = bytes([0x00]) + bytes([1] + [0] * 15) + b"\0"
    runs = []
    left = blocks
    while left:
        run = min(left, 32767)
        n = run.bit_length() - 1
        runs += [(n, 4), (run - (1 << n), n)] if n else [(0, 4)]
        left -= run
    ac_data = entropy([pair for pair in runs if pair[1]])
    jpeg = bytearray(b"\xff\xd8" + jpeg_segment(0xDB, b"\x00" + bytes([1] * 64)))
    jpeg += jpeg_segment(0xC2, struct.pack(">BHHB", 8, side, side, 1) + b"\x01\x11\x00")
    jpeg += jpeg_segment(0xC4, dc_table + ac_table)
    jpeg += jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + bytes(blocks // 8) + entropy([(0, blocks % 8)])
    firsts = min(63, scans - 1)
    for k in range(1, firsts + 1):
        jpeg += jpeg_segment(0xDA, bytes([1, 1, 0, k, k, 0x01])) + ac_data
    for k in range(1, scans - firsts):
        jpeg += jpeg_segment(0xDA, bytes([1, 1, 0, k, k, 0x10])) + ac_data
    return bytes(jpeg + b"\xff\xd9")


def tiff_block(out, side, kind, scans):
    if kind == "deflate":
        tiff_one_block(out, side, side, 8, 0, deflate_zeros(side * side))
    elif kind == "tile":
        tile = (side + 15) // 16 * 16
        tiff_one_block(out, side, side, 8, tile, deflate_zeros(tile * tile))
    elif kind == "jpeg":
        tiff_one_block(out, side, side, 7, 0, progressive_zeros(side, scans))
    else:
        sys.exit(f"unknown block {kind}")


def main(argv):
    kind, out, args = argv[1], argv[2], argv[3:]
    if kind == "jpeg-app1":
        jpeg_app1(out, args[0], int(args[1]), int(args[2]))
    elif kind == "png-chunks":
        png_chunks(out, args[0], int(args[1]), int(args[2]))
    elif kind == "webp-chunks":
        webp_chunks(out, int(args[0]), len(args) > 1 and args[1] == "animated")
    elif kind == "tiff-tags":
        tiff_tags(out, int(args[0]), int(args[1]))
    elif kind == "tiff-block":
        tiff_block(out, int(args[0]), args[1], int(args[2]) if len(args) > 2 else 0)
    else:
        sys.exit(f"unknown kind {kind}")


if __name__ == "__main__":
    main(sys.argv)
