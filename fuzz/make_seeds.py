#!/usr/bin/env python3
"""make_seeds.py <sample publication> <output folder> <xml token dictionary>

Writes one seed folder per fuzz target and the start.sml dictionary, from the sample publication and the
authors' own tools (zip, 7z, bsdtar, lame, mpg123, ImageMagick's convert). Seeds stay small: libFuzzer
mutates faster on short inputs, and every format feature we want covered fits in a few KB.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from disc_images import nrg, nrg_variants  # noqa: E402

# The player's default PageTextPassword: the page-text target reads with it.
PASSWORD = "kpdwmv80694153"


def run(*command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


def start_sml_seeds(sample, out):
    raw = open(os.path.join(sample, "start.sml"), "rb").read()
    text = raw.decode("gbk")
    utf8 = text.replace('encoding="GBK"', 'encoding="UTF-8"')
    seeds = {
        "gbk.sml": raw,
        "gbk-undeclared.sml": re.sub(rb"<\?xml[^>]*\?>\s*", b"", raw),
        "utf8-bom.sml": b"\xef\xbb\xbf" + utf8.encode("utf-8"),
        "utf16le-bom.sml": b"\xff\xfe" + text.replace('encoding="GBK"', 'encoding="UTF-16"').encode("utf-16-le"),
        "gb18030-ctrlz.sml": text.replace('encoding="GBK"', 'encoding="GB18030"').encode("gb18030") + b"\x1a",
    }
    for name, data in seeds.items():
        open(os.path.join(out, name), "wb").write(data)
    return text


def escaped(data):
    return "".join(chr(b) if 0x20 <= b < 0x7F and chr(b) not in '"\\' else "\\x%02X" % b for b in data)


def start_sml_dictionary(text, tokens, path):
    """The XML syntax tokens, then every element and attribute name of the sample, in GBK and UTF-8."""
    names = sorted(set(re.findall(r"</?([^\s<>/?!=\"]+)", text)) | set(re.findall(r"([^\s<>/?!=\"]+)=\"", text)))
    entries = []
    for name in names:
        for encoding in ("gbk", "utf-8"):
            for entry in (name.encode(encoding), b"<" + name.encode(encoding)):
                if entry not in entries:
                    entries.append(entry)
    with open(path, "w") as out:
        out.write(open(tokens).read())
        out.writelines('"%s"\n' % escaped(entry) for entry in entries)


def page_text_seeds(sample, out, work):
    cugs = sorted(os.listdir(os.path.join(sample, "cug")))
    for name in cugs[:3]:
        shutil.copy(os.path.join(sample, "cug", name), os.path.join(out, "sample-" + name))
    page = subprocess.run(["7z", "e", "-so", "-p" + PASSWORD, os.path.join(sample, "cug", cugs[0])],
                          check=True, capture_output=True).stdout
    gbk = os.path.join(work, "page.txt")
    open(gbk, "wb").write(page.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
    bom = os.path.join(work, "bom.txt")
    open(bom, "wb").write(b"\xef\xbb\xbf" + page.decode("gbk").encode("utf-8"))

    def seed(name, *command, source=gbk):
        target = os.path.join(out, name)
        run(*command, target, os.path.basename(source), cwd=work)

    seed("zip-zipcrypto.cug", "zip", "-q", "-P", PASSWORD)
    seed("zip-zipcrypto-store.cug", "zip", "-q", "-0", "-P", PASSWORD)
    seed("zip-plain.cug", "zip", "-q")
    seed("7z-aes128-deflate.cug", "7z", "a", "-tzip", "-mem=AES128", "-p" + PASSWORD)
    seed("7z-aes192-store.cug", "7z", "a", "-tzip", "-mem=AES192", "-mm=Copy", "-p" + PASSWORD)
    seed("7z-aes256-bzip2.cug", "7z", "a", "-tzip", "-mem=AES256", "-mm=BZip2", "-p" + PASSWORD)
    seed("7z-aes256-lzma-bom.cug", "7z", "a", "-tzip", "-mem=AES256", "-mm=LZMA", "-p" + PASSWORD, source=bom)
    seed("7z-zipcrypto.cug", "7z", "a", "-tzip", "-p" + PASSWORD)
    if shutil.which("bsdtar"):
        for method in ("aes128", "aes256", "traditional"):
            seed("bsdtar-%s.cug" % method, "bsdtar", "--format", "zip",
                 "--options", "zip:encryption=%s" % method, "--passphrase", PASSWORD, "-cf")


def picture_seeds(sample, out, work):
    jpgs = sorted(os.listdir(os.path.join(sample, "jpg")))
    shutil.copy(os.path.join(sample, "jpg", jpgs[0]), os.path.join(out, "sample.jpg"))
    source = os.path.join(work, "small.png")
    run("convert", os.path.join(sample, "jpg", jpgs[0]), "-resize", "48x12!", source)
    variants = {
        "bmp3-24.bmp": ["-type", "TrueColor", "-compress", "None", "BMP3:"],
        "bmp3-palette.bmp": ["-type", "Palette", "-compress", "None", "BMP3:"],
        "bmp3-rle8.bmp": ["-type", "Palette", "-compress", "RLE", "BMP3:"],
        "bmp3-mono.bmp": ["-monochrome", "BMP3:"],
        "bmp2.bmp": ["-type", "Palette", "BMP2:"],
        "bmp-rgb565.bmp": ["-type", "TrueColor", "-define", "bmp:subtype=RGB565", "BMP:"],
        "bmp-alpha.bmp": ["-alpha", "set", "-type", "TrueColorAlpha", "BMP:"],
        "grey.jpg": ["-colorspace", "Gray", "JPEG:"],
        "progressive.jpg": ["-interlace", "Plane", "JPEG:"],
        "cmyk.jpg": ["-colorspace", "CMYK", "JPEG:"],
        "palette.png": ["-type", "Palette", "PNG8:"],
        "rgba.png": ["-alpha", "set", "-type", "TrueColorAlpha", "PNG32:"],
        "picture.gif": ["GIF:"],
    }
    for name, options in variants.items():
        run("convert", source, *options[:-1], options[-1] + os.path.join(out, name))


def mp3_seeds(sample, out, work):
    """A cut of a sample file, and short re-encodings in the modes authors use."""
    mp3s = sorted(name for name in os.listdir(os.path.join(sample, "mp3")) if name.endswith(".mp3"))
    original = os.path.join(sample, "mp3", mp3s[0])
    open(os.path.join(out, "sample-cut.mp3"), "wb").write(open(original, "rb").read()[:6000])
    pcm = os.path.join(work, "music.raw")
    with open(pcm, "wb") as samples:
        subprocess.run(["mpg123", "-q", "-s", "-n", "24", "-r", "44100", "--stereo", original], check=True,
                       stdout=samples, stderr=subprocess.DEVNULL)
    raw = ["-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian"]
    encodings = {
        "cbr128.mp3": ["-b", "128"],
        "vbr.mp3": ["-V", "5"],
        "abr.mp3": ["--abr", "64"],
        "mono-22k.mp3": ["-m", "m", "--resample", "22.05", "-b", "32"],
        "mono-11k.mp3": ["-m", "m", "--resample", "11.025", "-b", "16"],
        "id3v2.mp3": ["-b", "64", "--tt", "Seed", "--ta", "folio", "--add-id3v2"],
        "id3v1.mp3": ["-b", "64", "--tt", "Seed", "--id3v1-only"],
    }
    for name, options in encodings.items():
        run("lame", "--quiet", *raw, *options, pcm, os.path.join(out, name))
    # A RIFF/WAVE wrapper with format tag 0x55 (MPEG Layer 3), as some Windows tools save MP3s.
    body = open(os.path.join(out, "cbr128.mp3"), "rb").read()
    fmt = struct.pack("<HHIIHH", 0x55, 2, 44100, 16000, 1, 0)
    wave = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(body)) + body
    open(os.path.join(out, "riff-wave.mp3"), "wb").write(b"RIFF" + struct.pack("<I", len(wave)) + wave)


def image_seeds(sample, iso_out, nrg_out, zip_out, seven_zip_out, work):
    """Small images of a few sample files by the tools readers and authors use: ISO 9660 with Joliet, Rock
    Ridge, both and neither; Nero images of two of them, and of the plain one in Nero's other layouts; zip deflated, stored, with a link and encrypted; 7z
    solid, stored and with encrypted names."""
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "mp3"))
    shutil.copy(os.path.join(sample, "start.sml"), tree)
    mp3 = sorted(name for name in os.listdir(os.path.join(sample, "mp3")) if name.endswith(".mp3"))[0]
    open(os.path.join(tree, "mp3", mp3), "wb").write(open(os.path.join(sample, "mp3", mp3), "rb").read()[:3000])
    open(os.path.join(tree, b"\xb2\xe2\xca\xd4.txt".decode("utf-8", "surrogateescape")), "wb").write(b"gbk\n")
    os.symlink("start.sml", os.path.join(tree, "link"))
    for name, options in {"joliet-rr.iso": ["-J", "-R", "-input-charset", "cp936"], "rr.iso": ["-R"],
                          "joliet.iso": ["-J", "-input-charset", "cp936"], "plain.iso": []}.items():
        run("genisoimage", "-quiet", "-no-pad", *options, "-o", os.path.join(iso_out, name), ".", cwd=tree)
    for name, options in {"deflated.zip": ["-qry"], "stored.zip": ["-0qry"],
                          "encrypted.zip": ["-qr", "-P", "secret"]}.items():
        run("zip", *options, os.path.join(zip_out, name), ".", cwd=tree)
    for name in ("joliet-rr", "rr"):
        nrg(os.path.join(iso_out, name + ".iso"), os.path.join(nrg_out, name + ".nrg"))
    nrg_variants(os.path.join(iso_out, "plain.iso"), os.path.join(nrg_out, "plain"))
    # The footer's chunk names, so that mutations make and move chunks, not only change sector bytes.
    with open(os.path.join(os.path.dirname(nrg_out), "nrg_image.dict"), "w") as dictionary:
        for name in ("NER5", "NERO", "CUEX", "CUES", "ETN2", "ETNF", "DAOX", "DAOI", "SINF", "MTYP", "CDTX", "END!"):
            dictionary.write('"%s"\n' % name)
    for name, options in {"solid.7z": [], "stored.7z": ["-mx=0"], "encrypted.7z": ["-psecret", "-mhe=on"]}.items():
        run("7z", "a", "-bd", "-bso0", *options, os.path.join(seven_zip_out, name), ".", cwd=tree)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sample, out, tokens = sys.argv[1:]
    folders = {target: os.path.join(out, target) for target in ("start_sml", "page_text", "picture", "mp3",
                                                                      "iso_image", "nrg_image", "zip_archive",
                                                                      "7z_archive")}
    for folder in folders.values():
        os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        text = start_sml_seeds(sample, folders["start_sml"])
        start_sml_dictionary(text, tokens, os.path.join(out, "start_sml.dict"))
        page_text_seeds(sample, folders["page_text"], work)
        picture_seeds(sample, folders["picture"], work)
        mp3_seeds(sample, folders["mp3"], work)
        image_seeds(sample, folders["iso_image"], folders["nrg_image"], folders["zip_archive"],
                    folders["7z_archive"], work)


if __name__ == "__main__":
    main()
