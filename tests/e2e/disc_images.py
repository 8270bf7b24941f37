"""Disc images no common Linux tool writes, made from an ISO image as old CD copying programs wrote them: raw
MODE1/2352 sectors in a .bin named by its .cue sheet, and Nero .nrg images."""
import os


def raw_sectors(iso):
    """The ISO image's 2048-byte blocks as raw MODE1/2352 sectors, as old copying programs wrote them."""
    data = open(iso, "rb").read()
    bcd = lambda value: bytes([value // 10 * 16 + value % 10])
    raw = bytearray()
    for block in range((len(data) + 2047) // 2048):
        address = block + 150  # sectors count from 00:02:00
        raw += b"\x00" + b"\xff" * 10 + b"\x00"
        raw += bcd(address // (60 * 75)) + bcd(address // 75 % 60) + bcd(address % 75) + b"\x01"
        raw += data[block * 2048:(block + 1) * 2048].ljust(2048, b"\x00") + bytes(288)
    return bytes(raw)


def nrg(iso, out):
    """A Nero image of the ISO image: one raw data track at once, then a version 2 footer."""
    image = raw_sectors(iso)
    length = len(image)
    track = length.to_bytes(8, "big").rjust(16, b"\x00") + bytes(16)  # offset 0, length, mode, start, zero
    chunks = b"ETN2" + len(track).to_bytes(4, "big") + track + b"SINF" + (4).to_bytes(4, "big") + \
        (1).to_bytes(4, "big") + b"END!" + bytes(4)
    open(out, "wb").write(image + chunks + b"NER5" + length.to_bytes(8, "big"))


def bin_cue(iso, cue):
    """A .cue sheet and the raw .bin beside it that it names, one MODE1/2352 data track."""
    bin_name = os.path.splitext(os.path.basename(cue))[0] + ".bin"
    open(os.path.join(os.path.dirname(cue), bin_name), "wb").write(raw_sectors(iso))
    with open(cue, "w") as sheet:
        sheet.write('FILE "%s" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n' % bin_name)
