#!/usr/bin/env python3
"""Builds the recovery benchmark's corpus from the files of a Debian system.

  build_corpus.py DIR [--per-class N] [--seed S]

DIR/<type>/<size class>-<n>: structured types (text, source, markup, CSV,
SQLite, executables) as files and prefixes of 200 bytes, 1-4 KiB and 4 KiB to
4 MiB; compressed and binary formats (PDF, PNG, ZIP, ODF, DOCX, JPEG, GIF,
BMP, WAV) as whole files of 1-4 KiB and of 4 KiB to 4 MiB. What the system
lacks is made with the standard library (SQLite, ZIP, ODF, DOCX, PDF, WAV)
or ImageMagick's convert (JPEG, GIF, BMP from the system's PNG pictures).
The files of the 1990s (era_files.py) go to DIR/era-<kind>/<n>, each the size
it was made.
"""
import argparse
import io
import math
import os
import random
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import wave
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import era_files  # noqa: E402

SIZE_CLASSES = {"200B": (200, 200), "1-4KiB": (1024, 4095), "4KiB+": (4096, 4 << 20)}


def files_under(roots, suffixes=None, test=None, limit=4000):
    found = []
    for root in roots:
        for base, dirs, names in os.walk(root):
            dirs.sort()
            for name in sorted(names):
                path = os.path.join(base, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                if suffixes and not name.endswith(suffixes):
                    continue
                if test and not test(path):
                    continue
                found.append(path)
                if len(found) >= limit:
                    return found
    return found


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def read(path):
    with open(path, "rb") as f:
        return f.read()


def prefixes(rng, sources, per_class):
    """Structured data: prefixes of real files, in every size class."""
    out = []
    pool = [p for p in sources if os.path.getsize(p) >= 200]
    for cls, (low, high) in SIZE_CLASSES.items():
        candidates = [p for p in pool if os.path.getsize(p) >= low]
        for _ in range(per_class):
            if not candidates:
                break
            path = rng.choice(candidates)
            data = read(path)
            size = min(len(data), rng.randint(low, min(high, len(data))) if cls != "4KiB+" else
                       rng.choice([len(data), rng.randint(low, min(high, len(data)))]))
            out.append((cls, data[:size]))
    return out


def whole(rng, blobs, per_class):
    """Formats that need their whole file: by the class of their size."""
    out = []
    for cls, (low, high) in SIZE_CLASSES.items():
        if cls == "200B":
            continue
        fitting = [b for b in blobs if low <= len(b) <= high]
        rng.shuffle(fitting)
        out += [(cls, b) for b in fitting[:per_class]]
    return out


def csv_files(rng, n):
    words = read("/usr/share/common-licenses/GPL-3").decode().split()
    blobs = []
    for _ in range(n):
        rows = ["id,name,city,amount,date"]
        for i in range(rng.randint(10, 4000)):
            rows.append("%d,%s,%s,%.2f,2%03d-%02d-%02d" % (i, rng.choice(words).strip(",."), rng.choice(words).strip(",."),
                                                         rng.random() * 1000, rng.randint(0, 24), rng.randint(1, 12),
                                                         rng.randint(1, 28)))
        blobs.append("\n".join(rows).encode() + b"\n")
    return blobs


def sqlite_files(rng, n):
    words = read("/usr/share/common-licenses/GPL-3").decode().split()
    blobs = []
    for k in range(n):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "db.sqlite")
            db = sqlite3.connect(path)
            db.execute("create table notes (id integer primary key, title text, body text, amount real)")
            for i in range(rng.choice([3, 30, 300, 3000])):
                db.execute("insert into notes (title, body, amount) values (?, ?, ?)",
                           (rng.choice(words), " ".join(rng.choice(words) for _ in range(rng.randint(3, 40))),
                            rng.random() * 100))
            db.commit()
            db.close()
            blobs.append(read(path))
    return blobs


def zip_files(rng, texts, n, kind):
    blobs = []
    for _ in range(n):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
            if kind == "odt":
                z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text",
                           compress_type=zipfile.ZIP_STORED)
                z.writestr("content.xml", b"<?xml version=\"1.0\"?><office:document-content><office:text>" +
                           rng.choice(texts)[:rng.randint(500, 60000)] + b"</office:text></office:document-content>")
                z.writestr("META-INF/manifest.xml", b"<manifest:manifest/>")
            elif kind == "docx":
                z.writestr("[Content_Types].xml", b"<?xml version=\"1.0\"?><Types/>")
                z.writestr("word/document.xml", b"<w:document><w:body>" + rng.choice(texts)[:rng.randint(500, 60000)] +
                           b"</w:body></w:document>")
            else:
                for i in range(rng.randint(1, 4)):
                    z.writestr("file%d.txt" % i, rng.choice(texts)[:rng.randint(100, 100000)])
        blobs.append(buffer.getvalue())
    return blobs


def pdf_files(rng, texts, n):
    blobs = []
    for _ in range(n):
        text = rng.choice(texts)[:rng.randint(300, 200000)].decode("latin-1")
        lines = [l.replace("\\", "").replace("(", "").replace(")", "") for l in text.splitlines()[:3000]]
        content = "BT /F1 9 Tf 40 800 Td 11 TL " + " ".join("(%s) '" % l for l in lines) + " ET"
        stream = zlib.compress(content.encode("latin-1"))
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                   b"/Resources << /Font << /F1 5 0 R >> >> >>",
                   b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream + b"\nendstream",
                   b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, o in enumerate(objects):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
        out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
        out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
        blobs.append(bytes(out))
    return blobs


def wav_files(rng, n):
    blobs = []
    for _ in range(n):
        buffer = io.BytesIO()
        rate = rng.choice([8000, 22050, 44100])
        with wave.open(buffer, "wb") as w:
            w.setnchannels(rng.choice([1, 2]))
            w.setsampwidth(2)
            w.setframerate(rate)
            frames = rng.randint(500, 400000)
            f1, f2 = rng.uniform(100, 1000), rng.uniform(100, 3000)
            samples = (int(8000 * math.sin(i * f1 / rate) + 3000 * math.sin(i * f2 / rate) + rng.gauss(0, 300))
                       for i in range(frames * w.getnchannels()))
            w.writeframes(b"".join(struct.pack("<h", max(-32768, min(32767, s))) for s in samples))
        blobs.append(buffer.getvalue())
    return blobs


def converted(pngs, fmt, n):
    convert = shutil.which("convert")
    if not convert:
        return []
    blobs = []
    for path in pngs[:n]:
        result = subprocess.run([convert, path, fmt + ":-"], capture_output=True)
        if result.returncode == 0 and result.stdout:
            blobs.append(result.stdout)
    return blobs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--per-class", type=int, default=10)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--era", type=int, default=None, help="files of each kind of the 1990s (default: --per-class)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    n = args.per_class

    text = files_under(["/usr/share/doc", "/usr/share/common-licenses"],
                       test=lambda p: not p.endswith((".gz", ".html", ".pdf", ".png", ".jpg")) and
                       b"\0" not in read(p)[:4096])
    source = files_under(["/usr/include", "/usr/lib/python3/dist-packages"], suffixes=(".h", ".c", ".py"))
    markup = files_under(["/usr/share"], suffixes=(".html", ".xml", ".svg"))
    programs = files_under(["/usr/bin", "/usr/lib/x86_64-linux-gnu"], test=is_elf, limit=800)
    pngs = files_under(["/usr/share/icons", "/usr/share/pixmaps", "/usr/share/doc"], suffixes=(".png",))
    rng.shuffle(pngs)
    texts = [read(p) for p in rng.sample(text, min(len(text), 200))]
    zips = files_under(["/usr/share/java", "/usr/share"], suffixes=(".jar", ".zip"), limit=400)
    system_jpegs = [read(p) for p in files_under(["/usr/share", "/usr/lib"], suffixes=(".jpg", ".jpeg"))]

    corpus = {
        "text": prefixes(rng, text, n),
        "source": prefixes(rng, source, n),
        "markup": prefixes(rng, markup, n),
        "csv": prefixes(rng, [], 0) + [(c, b) for c, b in whole(rng, csv_files(rng, 6 * n), n)] +
               [("200B", b[:200]) for b in csv_files(rng, n)],
        "sqlite": whole(rng, sqlite_files(rng, 4 * n), n),
        "executable": prefixes(rng, programs, n),
        "pdf": whole(rng, pdf_files(rng, texts, 6 * n) + [read(p) for p in files_under(["/usr/share/doc"], (".pdf",))], n),
        "png": whole(rng, [read(p) for p in pngs[:40 * n]], n),
        "zip": whole(rng, zip_files(rng, texts, 4 * n, "zip") + [read(p) for p in zips[:10 * n]], n),
        "odt": whole(rng, zip_files(rng, texts, 3 * n, "odt"), n),
        "docx": whole(rng, zip_files(rng, texts, 3 * n, "docx"), n),
        "jpeg": whole(rng, system_jpegs + converted(pngs[40 * n:], "jpeg", 6 * n), n),
        "gif": whole(rng, converted(pngs[60 * n:], "gif", 6 * n), n),
        "bmp": whole(rng, converted(pngs[80 * n:], "bmp", 6 * n), n),
        "wav": whole(rng, wav_files(rng, 4 * n), n),
    }
    for kind, items in corpus.items():
        os.makedirs(os.path.join(args.dir, kind), exist_ok=True)
        for i, (cls, data) in enumerate(items):
            with open(os.path.join(args.dir, kind, "%s-%03d" % (cls, i)), "wb") as f:
                f.write(data)
        print("%-10s %d files" % (kind, len(items)), file=sys.stderr)
    era = {}
    for kind, data in era_files.era_corpus(rng, pngs[100 * n:], texts, args.era if args.era is not None else n):
        era.setdefault(kind, []).append(data)
    for kind, blobs in era.items():
        os.makedirs(os.path.join(args.dir, "era-" + kind), exist_ok=True)
        for i, data in enumerate(blobs):
            with open(os.path.join(args.dir, "era-" + kind, "%03d" % i), "wb") as f:
                f.write(data)
        print("era-%-6s %d files" % (kind, len(blobs)), file=sys.stderr)


main()
