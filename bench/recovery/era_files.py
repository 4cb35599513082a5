"""Files as users of the 1990s kept them, made for the recovery benchmark.

Letters in code pages 1252, 850 and 437 with CRLF and a closing Ctrl-Z, INI
and BAT files, RTF, early HTML, dBase tables, Lotus worksheets, 16- and
256-colour BMP, PCX, uncompressed TIFF, GIF87a, 8-bit WAV, MIDI, ZIP, ARJ,
LHA, gzip, and DOS and PE executables. Where a Debian tool writes the format
(ImageMagick, sox, zip, arj) it is used; the rest are written here from
the formats' published layouts.
"""
import glob
import gzip
import io
import math
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import wave
import zipfile

NAMES = ["Sabine", "Thomas", "Monika", "Andreas", "Petra", "Michael", "Ursula", "Klaus", "Brigitte", "Stefan",
         "Renate", "Juergen", "Gabi", "Wolfgang", "Karin", "Uwe", "Elke", "Horst", "Heike", "Dieter"]
PLACES = ["Hamburg", "Bielefeld", "Leipzig", "Koeln", "Muenchen", "Kassel", "Bremen", "Freiburg", "Essen", "Ulm"]


def german_prose():
    """Sentences of German text from the manual pages a Debian system holds in German."""
    sentences = []
    for path in sorted(glob.glob("/usr/share/man/de/man*/*.gz"))[:80]:
        try:
            text = gzip.open(path).read().decode("utf-8", "replace")
        except OSError:
            continue
        for line in text.splitlines():
            if line.startswith((".", "'", "\\")) or len(line) < 40:
                continue
            line = re.sub(r"\\f[A-Z]|\\\(..|\\[-&e]|\\", "", line)
            sentences += [s.strip() + "." for s in line.split(". ") if len(s) > 30 and "\\" not in s]
    if not sentences:
        sentences = ["Die Sitzung des Vereins fand am Dienstag im kleinen Saal statt.",
                     "Herr Müller berichtete über die Kasse, die ausgeglichen ist."]
    return sentences


def letter(rng, sentences, size):
    who = rng.choice(NAMES)
    head = "%s, den %d.%d.19%d\r\n\r\nLiebe%s %s,\r\n\r\n" % (rng.choice(PLACES), rng.randint(1, 28),
                                                          rng.randint(1, 12), rng.randint(90, 99),
                                                          rng.choice(["", "r"]), who)
    body = ""
    while len(head) + len(body) < size:
        line = ""
        for _ in range(rng.randint(2, 6)):
            line += rng.choice(sentences) + " "
        body += "\r\n".join(wrap(line, 72)) + "\r\n\r\n"
    return (head + body + "Viele Gruesse\r\n%s\r\n" % rng.choice(NAMES))[:size]


def wrap(text, width):
    lines, line = [], ""
    for word in text.split():
        if len(line) + len(word) + 1 > width:
            lines.append(line)
            line = ""
        line = (line + " " + word).strip()
    return lines + [line]


def encoded(text, codepage):
    return text.encode(codepage, "replace")


def text_files(rng, sentences, sizes):
    out = []
    for size in sizes:
        codepage = rng.choice(["cp1252", "cp850", "cp437"])
        data = encoded(letter(rng, sentences, size - 1), codepage) + b"\x1a"
        out.append(("letter", data[:size]))
    return out


def ini_file(rng, size):
    lines = []
    while sum(len(l) + 2 for l in lines) < size:
        lines.append("[%s]" % rng.choice(["windows", "Desktop", "fonts", "ports", "devices", "Programme", "Extensions"]))
        for _ in range(rng.randint(2, 8)):
            lines.append("%s=%s" % (rng.choice(["load", "run", "Beep", "Wallpaper", "device", "COM1:", "LPT1:", "doc",
                                               "TileWallpaper", "KeyboardSpeed"]),
                                    rng.choice(["yes", "no", "9600,n,8,1", "C:\\WINDOWS\\NOTEPAD.EXE ^.TXT", "31",
                                                "(keine)", "HP LaserJet III,HPPCL5A,LPT1:"])))
        lines.append("")
    return "\r\n".join(lines).encode("cp850")[:size]


def bat_file(rng, size):
    lines = ["@ECHO OFF", "REM Startdatei", "PROMPT $P$G", "PATH C:\\DOS;C:\\WINDOWS;C:\\UTIL"]
    while sum(len(l) + 2 for l in lines) < size:
        lines.append(rng.choice(["SET TEMP=C:\\TEMP", "LH C:\\DOS\\MOUSE.COM", "C:\\DOS\\SMARTDRV.EXE 2048",
                                 "KEYB GR,,C:\\DOS\\KEYBOARD.SYS", "IF EXIST C:\\AUTOEXEC.BAK DEL C:\\AUTOEXEC.BAK",
                                 "COPY A:\\*.TXT C:\\BRIEFE", "WIN", "ECHO Datensicherung am %DATE%", "CD \\SPIELE"]))
    return "\r\n".join(lines).encode("cp850")[:size]


def rtf_file(rng, sentences, size):
    head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\r\n\\f0\\fs24 "
    body = ""
    while len(head) + len(body) < size:
        text = rng.choice(sentences)
        text = "".join(c if ord(c) < 128 else "\\'%02x" % ord(c.encode("cp1252", "replace")) for c in text)
        body += text + "\\par\r\n"
    return (head + body)[:size - 1].encode("ascii", "replace") + b"}"


def html_file(rng, sentences, size):
    head = "<HTML>\r\n<HEAD>\r\n<TITLE>Homepage von %s</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n" % rng.choice(NAMES)
    body = "<H1>Willkommen!</H1>\r\n"
    while len(head) + len(body) < size:
        body += "<P>%s</P>\r\n" % rng.choice(sentences).replace("ü", "&uuml;").replace("ä", "&auml;").replace("ö", "&ouml;")
    return (head + body).encode("cp1252", "replace")[:size]


def dbase_file(rng, records):
    fields = [("NAME", "C", 20), ("ORT", "C", 15), ("PLZ", "C", 5), ("BETRAG", "N", 10), ("DATUM", "D", 8)]
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack("<BBBBIHH20x", 3, 95, rng.randint(1, 12), rng.randint(1, 28), records,
                                header_length, record_length))
    for name, kind, width in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), kind.encode(), width, 2 if name == "BETRAG" else 0)
    out += b"\r"
    for _ in range(records):
        values = [rng.choice(NAMES) + " " + rng.choice(["Meier", "Schulz", "Becker", "Wagner"]), rng.choice(PLACES),
                  "%05d" % rng.randint(1000, 99999), "%10.2f" % (rng.random() * 5000),
                  "19%02d%02d%02d" % (rng.randint(90, 99), rng.randint(1, 12), rng.randint(1, 28))]
        out += b" " + b"".join(v.encode("cp850")[:f[2]].ljust(f[2]) for v, f in zip(values, fields))
    return bytes(out + b"\x1a")


def lotus_file(rng, cells):
    def record(kind, body):
        return struct.pack("<HH", kind, len(body)) + body
    out = record(0, struct.pack("<H", 0x0406)) + record(6, struct.pack("<BHHHH", 0, 0, 0, 7, cells // 8 + 1))
    for i in range(cells):
        column, row = i % 8, i // 8
        if row == 0 or column == 0:
            out += record(15, struct.pack("<BHH", 0xFF, column, row) + b"'" + rng.choice(NAMES).encode() + b"\0")
        else:
            out += record(14, struct.pack("<BHHd", 0xF2, column, row, round(rng.random() * 1000, 2)))
    return out + record(1, b"")


def bmp_pcx_tiff_gif(pngs, limit):
    """Pictures in the era's forms, by ImageMagick from the system's PNG pictures."""
    convert = shutil.which("convert")
    out = []
    if not convert:
        return out
    forms = [("bmp16", ["-colors", "16", "-type", "Palette"], "BMP3"),
             ("bmp256", ["-colors", "256", "-type", "Palette"], "BMP3"),
             ("bmp24", ["-type", "TrueColor"], "BMP3"),
             ("pcx", ["-colors", "256"], "PCX"),
             ("tiff", ["-compress", "none"], "TIFF"),
             ("gif87", [], "GIF87")]
    for kind, options, fmt in forms:
        made = 0
        for path in pngs:
            if made >= limit:
                break
            result = subprocess.run([convert, path, "-background", "white", "-flatten"] + options + [fmt + ":-"],
                                    capture_output=True)
            if result.returncode == 0 and 1024 <= len(result.stdout) <= 4 << 20:
                out.append((kind, result.stdout))
                made += 1
    return out


def wav8_files(rng, n):
    out = []
    for _ in range(n):
        buffer = io.BytesIO()
        with wave.open(buffer, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(1)
            rate = rng.choice([8000, 11025, 22050])
            w.setframerate(rate)
            f = rng.uniform(200, 900)
            frames = rng.randint(2000, 200000)
            w.writeframes(bytes(max(0, min(255, int(128 + 60 * math.sin(i * f / rate) + rng.gauss(0, 4))))
                                for i in range(frames)))
        out.append(("wav8", buffer.getvalue()))
    return out


def sox_files(rng, n):
    sox = shutil.which("sox")
    out = []
    if not sox:
        return out
    with tempfile.TemporaryDirectory() as d:
        for i in range(n):
            name = os.path.join(d, "%d.wav" % i)
            subprocess.run([sox, "-n", "-r", "11025", "-b", "8", "-c", "1", name, "synth", str(rng.uniform(0.2, 3)),
                            rng.choice(["sine", "square", "triangle"]), str(rng.randint(200, 1200)), "vol", "0.5"],
                           capture_output=True)
            if os.path.exists(name):
                out.append(("wav8", open(name, "rb").read()))
    return out


def midi_file(rng, notes):
    def variable(value):
        out = [value & 0x7F]
        while value > 0x7F:
            value >>= 7
            out.insert(0, (value & 0x7F) | 0x80)
        return bytes(out)
    track = bytearray(b"\x00\xff\x58\x04\x04\x02\x18\x08\x00\xff\x51\x03\x07\xa1\x20\x00\xc0" + bytes([rng.randint(0, 40)]))
    track += b"\x00\x90"
    for i in range(notes):
        note = rng.choice([60, 62, 64, 65, 67, 69, 71, 72])
        # Running status: the note-on status byte once, then pairs; velocity 0 ends a note.
        track += bytes([note, 0x60]) + variable(rng.choice([96, 192, 384])) + bytes([note, 0]) + b"\x00"
    track = track[:-1] + b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 192) + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)


def archive_files(rng, texts, n):
    out = []
    with tempfile.TemporaryDirectory() as d:
        for i in range(n):
            names = []
            for j in range(rng.randint(1, 3)):
                name = "BRIEF%d.TXT" % j
                with open(os.path.join(d, name), "wb") as f:
                    f.write(rng.choice(texts)[:rng.randint(300, 30000)])
                names.append(name)
            for kind, command in (("arj", ["arj", "a", "-y", "A.ARJ"]), ("zip", ["zip", "-q", "A.ZIP"])):
                if not shutil.which(command[0]):
                    continue
                archive = os.path.join(d, command[-1])
                if os.path.exists(archive):
                    os.remove(archive)
                subprocess.run(command + names, cwd=d, capture_output=True)
                if os.path.exists(archive):
                    out.append((kind, open(archive, "rb").read()))
            out.append(("gzip", gzip.compress(rng.choice(texts)[:rng.randint(300, 60000)], mtime=0)))
    return out


def mz_file(rng, size):
    """A DOS program: the MZ header, a relocation table, code and data with runs of zeros."""
    relocations = rng.randint(0, 40)
    header_paragraphs = (28 + 4 * relocations + 15) // 16
    body = bytearray()
    while len(body) < size - 16 * header_paragraphs:
        body += bytes(rng.randint(0, 255) for _ in range(rng.randint(10, 200)))
        body += b"\0" * rng.randint(0, 300)
        body += rng.choice([b"Fehler beim Lesen der Datei$", b"Bitte Diskette einlegen$", b"Copyright (C) 1991\0"])
    total = 16 * header_paragraphs + len(body)
    header = struct.pack("<2sHHHHHHHHHHHHH", b"MZ", total % 512, (total + 511) // 512, relocations,
                         header_paragraphs, 0x10, 0xFFFF, 0, 0x800, 0, 0, 0, 28, 0)
    header += b"".join(struct.pack("<HH", rng.randint(0, 0xFFF), rng.randint(0, 0x100)) for _ in range(relocations))
    return (header.ljust(16 * header_paragraphs, b"\0") + bytes(body))[:size]


def pe_file(rng, size):
    stub = mz_file(rng, 128)
    stub = stub[:60] + struct.pack("<I", 128) + stub[64:128]
    sections = 3
    header = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, sections, 0x30000000, 0, 0, 224, 0x010F)
    optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", 0x10B, 2, 50, 0x1000, 0x1000, 0, 0x1000, 0x1000, 0x2000,
                           0x400000, 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, 0x4000, 0x400, 0, 2, 0, 0x100000, 0x1000,
                           0x100000, 0x1000, 0, 16) + b"\0" * 128
    table = b"".join(struct.pack("<8sIIIIIIHHI", name, 0x1000, 0x1000 * (i + 1), 0x1000, 0x400 + 0x1000 * i, 0, 0, 0,
                                 0, 0x60000020) for i, name in enumerate([b".text", b".data", b".rsrc"]))
    out = bytearray(stub + header + optional + table)
    out = out.ljust(0x400, b"\0")
    while len(out) < size:
        out += bytes(rng.randint(0, 255) for _ in range(rng.randint(10, 100))) + b"\0" * rng.randint(0, 200)
    return bytes(out[:size])


def era_corpus(rng, pngs, texts, per_kind):
    """Every kind of the era, `per_kind` files of each (fewer where a tool is missing)."""
    sentences = german_prose()
    sizes = lambda: [rng.choice([100, 200, 300]) for _ in range(per_kind)] + \
                    [rng.randint(301, 2047) for _ in range(per_kind)] + \
                    [rng.randint(2048, 40000) for _ in range(per_kind)]
    items = text_files(rng, sentences, sizes())
    items += [("ini", ini_file(rng, s)) for s in sizes()[per_kind:]]
    items += [("bat", bat_file(rng, s)) for s in sizes()[:2 * per_kind]]
    items += [("rtf", rtf_file(rng, sentences, s)) for s in sizes()[per_kind:]]
    items += [("html", html_file(rng, sentences, s)) for s in sizes()[per_kind:]]
    items += [("dbase", dbase_file(rng, rng.choice([5, 40, 400]))) for _ in range(per_kind)]
    items += [("lotus", lotus_file(rng, rng.choice([40, 400, 3000]))) for _ in range(per_kind)]
    items += bmp_pcx_tiff_gif(pngs, per_kind)
    items += wav8_files(rng, (per_kind + 1) // 2) + sox_files(rng, per_kind // 2)
    items += [("midi", midi_file(rng, rng.choice([30, 300, 2000]))) for _ in range(per_kind)]
    items += archive_files(rng, texts, per_kind)
    items += [("lha", lha_file(rng, texts)) for _ in range(per_kind)]
    items += [("mz", mz_file(rng, rng.choice([2000, 9000, 60000]))) for _ in range(per_kind)]
    items += [("pe", pe_file(rng, rng.choice([6000, 30000, 200000]))) for _ in range(per_kind)]
    return items


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lha_file(rng, texts):
    """An LHA archive of stored members (-lh0-), level-0 headers with their checksum and CRC-16."""
    out = bytearray()
    for j in range(rng.randint(1, 3)):
        data = rng.choice(texts)[:rng.randint(300, 20000)]
        name = b"BRIEF%d.TXT" % j
        rest = b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x1A2B3C4D, 0x20, 0) + bytes([len(name)]) + name
        rest += struct.pack("<H", crc16(data))
        out += bytes([len(rest), sum(rest) & 0xFF]) + rest + data
    return bytes(out + b"\0")
