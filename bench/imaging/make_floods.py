#!/usr/bin/env python3
"""Writes metadata floods: ordinary images carrying huge numbers of metadata segments, chunks or
tags that the decoder has no use for.

make_floods.py KIND OUT [ARGS...]
  jpeg-app1 OUT BASE.jpg COUNT SIZE  COUNT APP1 segments of SIZE data bytes (at most 65533,
                                     not Exif) after the SOI of BASE.jpg
  png-chunks OUT TYPE COUNT SIZE [after]
                                     a 64 x 64 grey PNG and COUNT chunks of TYPE before its
                                     image data (after it with "after"): tEXt/iTXt of SIZE
                                     bytes, zTXt inflating to SIZE bytes, eXIf of SIZE bytes (an
                                     orientation of 6 at its start, then zeros), or any other
                                     type of SIZE bytes (zeros)
  webp-chunks OUT COUNT [animated]   a 64 x 64 lossless WebP (still or a one-frame animation)
                                     with COUNT empty unknown chunks before its image
  tiff-tags OUT COUNT SIZE           a 64 x 64 grey TIFF whose first directory has COUNT
                                     unknown tags, each SIZE bytes long, all at one offset
  jpeg-scans OUT SIDE SCANS [nodc] [cmyk] [tiff]
                                     a progressive SIDE x SIDE JPEG, grey or CMYK, every block
                                     zero: a DC scan of every component (a bit a block; none with
                                     nodc), then SCANS AC refinement scans of one component each
                                     (in turn), each passing over its blocks in end-of-band runs;
                                     with tiff, the same stream as the one strip of a TIFF
  tiff-tag OUT TAG SIZE [COUNT]      a 1200 x 800 RGB TIFF whose first directory has COUNT
                                     (default 1) tags from TAG on, each SIZE bytes of its own
  tiff-strips OUT LAYOUT BLOCKS TYPE CODING [RUN]
                                     BLOCKS strips or tiles that all point at one run of bytes,
                                     their offsets and byte counts arrays of TYPE (short, long,
                                     long8: BigTIFF). LAYOUT: grey, grey16, cmyk (1 pixel wide,
                                     one row a strip), planes (RGB, one strip a row and plane),
                                     tiles (16 x 16 grey tiles in a column). CODING: raw (the
                                     run is one strip's bytes), deflate (one stream of one
                                     strip), packbits (a run of RUN bytes, default 1 MiB, that
                                     decodes to more than a strip)
  tiff-block OUT SIDE deflate|tile  a SIDE x SIDE grey MinIsWhite TIFF (read through the RGBA
                                     conversion) of one Deflate block: a strip, or a tile (SIDE
                                     rounded up to 16)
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


# A little-endian TIFF structure whose first IFD holds one entry: Orientation (274) = 6.
EXIF_ROTATE_90 = b"II*\0" + struct.pack("<IHHHIHHI", 8, 1, 274, 3, 1, 6, 0, 0)


def write_long_png_chunk(f, kind, head, size):
    """A chunk of `head` and zeros up to SIZE data bytes, written piece by piece."""
    f.write(struct.pack(">I", size) + kind)
    crc = zlib.crc32(kind)
    piece = b"\0" * (1 << 22)
    data = head[:size]
    left = size - len(data)
    while True:
        f.write(data)
        crc = zlib.crc32(data, crc)
        if not left:
            break
        data = piece[:min(left, len(piece))]
        left -= len(data)
    f.write(struct.pack(">I", crc))


def png_chunks(out, kind, count, size, after=False):
    kind = kind.encode()
    head = b""
    if kind == b"tEXt":
        data = b"k\0" + b"t" * max(0, size - 2)
    elif kind == b"iTXt":
        data = b"k\0\0\0\0\0" + b"t" * max(0, size - 6)
    elif kind == b"zTXt":
        data = b"k\0\0" + zlib.compress(b"t" * size, 9)
    elif size > 1 << 24:  # written piece by piece
        head = EXIF_ROTATE_90 if kind == b"eXIf" else b""
        data = None
    elif kind == b"eXIf":
        data = (EXIF_ROTATE_90 + b"\0" * size)[:size]
    else:
        data = b"\0" * size
    rows = zlib.compress(b"".join(b"\0" + bytes([x * 4 for x in range(64)]) for _ in range(64)), 9)

    def flood(f):
        if data is None:
            for _ in range(count):
                write_long_png_chunk(f, kind, head, size)
            return
        one = png_chunk(kind, data)
        batch = max(1, (1 << 22) // len(one))
        left = count
        while left:
            n = min(batch, left)
            f.write(one * n)
            left -= n

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 0, 0, 0, 0)))
        if not after:
            flood(f)
        f.write(png_chunk(b"IDAT", rows))
        if after:
            flood(f)
        f.write(png_chunk(b"IEND", b""))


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


def jpeg_segment(marker, data):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data


def huffman(table_class, codes):
    """A DHT table 0 of (length, symbol) pairs in canonical order."""
    counts = [0] * 16
    for length, _ in codes:
        counts[length - 1] += 1
    return bytes([table_class << 4]) + bytes(counts) + bytes(s for _, s in codes)


def entropy(pairs):
    """(value, width) pairs, padded with one bits, 0xFF stuffed."""
    acc, n, out = 0, 0, bytearray()
    for value, width in pairs + [((1 << 7) - 1, 7)]:
        acc, n = acc << width | value, n + width
        while n >= 8:
            n -= 8
            out += b"\xff\x00" if acc >> n & 0xFF == 0xFF else bytes([acc >> n & 0xFF])
            acc &= (1 << n) - 1
    return bytes(out)


def jpeg_scans(out, side, scans, dc, components, tiff):
    blocks = ((side + 7) // 8) ** 2  # of each component, all sampled 1 x 1
    # End-of-band runs of at most 32767 blocks: EOBr (a 4-bit code of value r) and r bits.
    runs = [32767] * (blocks // 32767) + ([blocks % 32767] if blocks % 32767 else [])
    ac = entropy([pair for run in runs for pair in ((run.bit_length() - 1, 4), (run - (1 << (run.bit_length() - 1)), run.bit_length() - 1))])
    jpeg = bytearray(b"\xff\xd8" + jpeg_segment(0xDB, b"\x00" + bytes([1] * 64)))
    jpeg += jpeg_segment(0xC2, struct.pack(">BHHB", 8, side, side, components) +
                         b"".join(bytes([c + 1, 0x11, 0]) for c in range(components)))
    jpeg += jpeg_segment(0xC4, huffman(0, [(1, 0x00)]) + huffman(1, [(4, r << 4) for r in range(15)]))
    if dc:  # DC difference 0 in every block: one 0 bit each
        header = bytes([components]) + b"".join(bytes([c + 1, 0]) for c in range(components)) + b"\x00\x00\x00"
        bits = blocks * components
        jpeg += jpeg_segment(0xDA, header) + bytes(bits // 8) + entropy([(0, bits % 8)])
    for i in range(scans):
        jpeg += jpeg_segment(0xDA, bytes([1, i % components + 1, 0x00, 1, 63, 0x10])) + ac
    jpeg += b"\xff\xd9"
    with open(out, "wb") as f:
        if not tiff:
            f.write(jpeg)
            return
        tags = [(256, 4, 1, side), (257, 4, 1, side), (258, 3, 1, 8), (259, 3, 1, 7),
                (262, 3, 1, 5 if components == 4 else 1), (273, 4, 1, 8 + 2 + 12 * 9 + 4),
                (277, 3, 1, components), (278, 4, 1, side), (279, 4, 1, len(jpeg))]
        f.write(b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(tags)))
        for tag, kind, n, value in tags:
            f.write(struct.pack("<HHII", tag, kind, n, value))
        f.write(struct.pack("<I", 0) + jpeg)


def tiff_file(out, entries, data, big=False):
    """A little-endian TIFF: `data` (bytes, or a list of byte strings written in turn) after the
    header, then the directory of `entries` (tag, type, count, value bytes or an int offset
    into `data`), each value that does not fit its entry after `data`."""
    width = 8 if big else 4
    header = 16 if big else 8
    pieces = data if isinstance(data, list) else [data]
    size = header + sum(len(p) for p in pieces)
    tail = []
    directory = []
    for tag, kind, count, value in sorted(entries):
        if isinstance(value, int):
            field = value + header
        elif len(value) <= width:
            field = int.from_bytes(value.ljust(width, b"\0"), "little")
        else:
            field = size
            tail.append(value)
            size += len(value) + len(value) % 2
            if len(value) % 2:
                tail.append(b"\0")
        directory.append((tag, kind, count, field))
    with open(out, "wb") as f:
        if big:
            f.write(b"II+\0" + struct.pack("<HHQ", 8, 0, size))
        else:
            f.write(b"II*\0" + struct.pack("<I", size))
        for piece in pieces:
            f.write(piece)
        for piece in tail:
            f.write(piece)
        f.write(struct.pack("<Q" if big else "<H", len(directory)))
        for tag, kind, count, field in directory:
            f.write(struct.pack("<HHQQ" if big else "<HHII", tag, kind, count, field))
        f.write(b"\0" * width)


def short(*values):
    return struct.pack(f"<{len(values)}H", *values)


def tiff_tag(out, tag, size, count):
    """1200 x 800 RGB, 8 rows a strip, with COUNT tags from TAG on of SIZE bytes each."""
    width, height, rows = 1200, 800, 8
    row = bytes((x * 3 + c) & 255 for x in range(width) for c in range(3))
    pixels = row * height
    strips = height // rows
    entries = [(256, 3, 1, short(width)), (257, 3, 1, short(height)), (258, 3, 3, short(8, 8, 8)),
               (259, 3, 1, short(1)), (262, 3, 1, short(2)), (277, 3, 1, short(3)), (278, 3, 1, short(rows)),
               (273, 4, strips, b"".join(struct.pack("<I", 8 + i * len(row) * rows) for i in range(strips))),
               (279, 4, strips, struct.pack("<I", len(row) * rows) * strips)]
    kind = 2 if tag == 270 else 7
    pieces = [pixels]
    at = len(pixels)
    chunk = b"\x5a" * min(size, 1 << 22)
    for i in range(count):
        entries.append((tag + i, kind, size, at))
        left = size
        while left:
            n = min(len(chunk), left)
            pieces.append(chunk[:n])
            left -= n
        at += size
    tiff_file(out, entries, pieces)


def packbits_run(size):
    """PackBits data of `size` bytes: repeats of 128 bytes of 0x80."""
    return b"\x81\x80" * (size // 2)


def tiff_strips(out, layout, blocks, type_name, coding, run):
    kind, width_bytes, big = {"short": (3, 2, False), "long": (4, 4, False), "long8": (16, 8, True)}[type_name]
    samples, bits, photometric, planar = {"grey": (1, 8, 1, 1), "grey16": (1, 16, 1, 1), "cmyk": (4, 8, 5, 1),
                                          "planes": (3, 8, 2, 2), "tiles": (1, 8, 1, 1)}[layout]
    if layout == "tiles":
        width, height, block = 16, 16 * blocks, 256
    elif layout == "planes":
        width, height, block = 1, blocks // 3, 1
    else:
        width, height, block = 1, blocks, samples * bits // 8
    if coding == "raw":
        payload, compression = b"\x80" * block, 1
    elif coding == "deflate":
        payload, compression = zlib.compress(b"\x80" * block, 9), 8
    else:
        payload, compression = packbits_run(run), 32773
    offsets = struct.pack("<Q" if width_bytes == 8 else "<I" if width_bytes == 4 else "<H",
                          (16 if big else 8)) * blocks
    counts = struct.pack("<Q" if width_bytes == 8 else "<I" if width_bytes == 4 else "<H", len(payload)) * blocks
    entries = [(256, 4, 1, struct.pack("<I", width)), (257, 4, 1, struct.pack("<I", height)),
               (258, 3, samples, short(*[bits] * samples)), (259, 3, 1, short(compression)),
               (262, 3, 1, short(photometric)), (277, 3, 1, short(samples)), (284, 3, 1, short(planar))]
    if layout == "cmyk":
        entries.append((332, 3, 1, short(1)))
    if layout == "tiles":
        entries += [(322, 3, 1, short(16)), (323, 3, 1, short(16)), (324, kind, blocks, offsets),
                    (325, kind, blocks, counts)]
    else:
        entries += [(278, 3, 1, short(1)), (273, kind, blocks, offsets), (279, kind, blocks, counts)]
    tiff_file(out, entries, payload, big)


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


def tiff_block(out, side, kind):
    """A grey MinIsWhite TIFF of one Deflate strip, or one tile, of zeros."""
    tile = (side + 15) // 16 * 16 if kind == "tile" else 0
    block = deflate_zeros(tile * tile if tile else side * side)
    entries = [(256, 4, 1, struct.pack("<I", side)), (257, 4, 1, struct.pack("<I", side)), (258, 3, 1, short(8)),
               (259, 3, 1, short(8)), (262, 3, 1, short(0)), (277, 3, 1, short(1))]
    if tile:
        entries += [(322, 4, 1, struct.pack("<I", tile)), (323, 4, 1, struct.pack("<I", tile)), (324, 4, 1, 0),
                    (325, 4, 1, struct.pack("<I", len(block)))]
    else:
        entries += [(273, 4, 1, 0), (278, 4, 1, struct.pack("<I", side)), (279, 4, 1, struct.pack("<I", len(block)))]
    tiff_file(out, entries, block)


def main(argv):
    kind, out, args = argv[1], argv[2], argv[3:]
    if kind == "jpeg-app1":
        jpeg_app1(out, args[0], int(args[1]), int(args[2]))
    elif kind == "png-chunks":
        png_chunks(out, args[0], int(args[1]), int(args[2]), len(args) > 3 and args[3] == "after")
    elif kind == "webp-chunks":
        webp_chunks(out, int(args[0]), len(args) > 1 and args[1] == "animated")
    elif kind == "tiff-tags":
        tiff_tags(out, int(args[0]), int(args[1]))
    elif kind == "jpeg-scans":
        jpeg_scans(out, int(args[0]), int(args[1]), "nodc" not in args, 4 if "cmyk" in args else 1, "tiff" in args)
    elif kind == "tiff-tag":
        tiff_tag(out, int(args[0]), int(args[1]), int(args[2]) if len(args) > 2 else 1)
    elif kind == "tiff-strips":
        tiff_strips(out, args[0], int(args[1]), args[2], args[3], int(args[4]) if len(args) > 4 else 1 << 20)
    elif kind == "tiff-block":
        tiff_block(out, int(args[0]), args[1])
    else:
        sys.exit(f"unknown kind {kind}")


if __name__ == "__main__":
    main(sys.argv)
