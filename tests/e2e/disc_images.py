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


def _chunk(name, data):
    return name + len(data).to_bytes(4, "big") + data


def nrg_variants(iso, out_prefix):
    """Nero images of the ISO image in the other layouts Nero writes, for the fuzz seeds: a version 1 footer with
    its 20-byte track table and a media type, two tracks at once, and a disc at once (cue table and disc
    information). Written as <out_prefix>-v1.nrg, -two-tracks.nrg and -dao.nrg."""
    image = raw_sectors(iso)
    length = len(image)
    sinf = _chunk(b"SINF", (1).to_bytes(4, "big"))
    mtyp = _chunk(b"MTYP", (1).to_bytes(4, "big"))
    end = _chunk(b"END!", b"")
    # start, length, mode 7 (raw sectors), first block, then 4 unknown bytes
    etnf = (0).to_bytes(4, "big") + length.to_bytes(4, "big") + (7).to_bytes(4, "big") + bytes(8)
    open(out_prefix + "-v1.nrg", "wb").write(image + _chunk(b"ETNF", etnf) + sinf + mtyp + end + b"NERO" +
                                             length.to_bytes(4, "big"))
    half = length // 2352 // 2 * 2352
    tracks = b"".join(start.to_bytes(8, "big") + size.to_bytes(8, "big") + (7).to_bytes(4, "big") +
                      (start // 2352).to_bytes(4, "big") + bytes(8)
                      for start, size in ((0, half), (half, length - half)))
    open(out_prefix + "-two-tracks.nrg", "wb").write(image + _chunk(b"ETN2", tracks) + sinf + end + b"NER5" +
                                                     length.to_bytes(8, "big"))
    sectors = length // 2352
    cue = b"".join(bytes([0x41, track, index, 0]) + (lsn & 0xFFFFFFFF).to_bytes(4, "big")
                   for track, index, lsn in ((0, 0, -150), (1, 0, -150), (1, 1, 0), (0xAA, 1, sectors)))
    dao = (0).to_bytes(4, "little") + bytes(13) + bytes(3) + bytes([1, 1]) + bytes(12) + \
        (2352).to_bytes(2, "big") + bytes([7]) + bytes(3) + (0).to_bytes(8, "big") + (0).to_bytes(8, "big") + \
        length.to_bytes(8, "big")
    open(out_prefix + "-dao.nrg", "wb").write(image + _chunk(b"CUEX", cue) + _chunk(b"DAOX", dao) + sinf + mtyp +
                                              end + b"NER5" + length.to_bytes(8, "big"))


def bin_cue(iso, cue):
    """A .cue sheet and the raw .bin beside it that it names, one MODE1/2352 data track."""
    bin_name = os.path.splitext(os.path.basename(cue))[0] + ".bin"
    open(os.path.join(os.path.dirname(cue), bin_name), "wb").write(raw_sectors(iso))
    with open(cue, "w") as sheet:
        sheet.write('FILE "%s" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n' % bin_name)
