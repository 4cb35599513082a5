#!/usr/bin/env python3
"""Writes text_model_tables.inc: the model of short text the recovery uses.

A character model of order 3 over classes of bytes (the letters folded to one
case, the umlauts and sharp s of code pages 1252, 850 and 437 as one letter
each, digits, spaces, line ends and a few kinds of punctuation), learnt from
German and English texts a Debian system holds: the manual pages in German and
English, the licences, and word lists where installed (wngerman, wamerican).
Beside the prose, lines of commands and settings, as batch files, INI files
and CONFIG.SYS hold them: the shell scripts and configuration files of the
system, half of them in capitals as DOS wrote its commands. The texts are
written in the era's code pages and line ends (CRLF and LF), those of DOS
with a closing Ctrl-Z, as they are learnt. Beside it, the cost of each byte
within its class, after a capital letter and after anything else: a line of
capitals goes on in capitals.
Run by hand when the model is to change; its output is part of the source.
  make_text_model.py ROOT > analysis/text_model_tables.inc
"""
import glob
import gzip
import math
import os
import random
import re
import sys

CODE_PAGES = ["cp1252", "cp850", "cp437"]
UMLAUTS = {"ä": 0, "ö": 1, "ü": 2, "ß": 3}
PUNCT = "-:;!?'\"()"
LETTERS = 26
SPACE, LF, CR, DIGIT, DOT, COMMA, MARK, SYMBOL, CONTROL, HIGH = range(LETTERS + 4, LETTERS + 14)
CLASSES = LETTERS + 14


def class_map():
    """Every byte's class; a byte that is an umlaut in one of the code pages counts as that umlaut."""
    classes = [CONTROL] * 256
    for b in range(256):
        c = chr(b)
        if b in (0x20, 0x09):
            classes[b] = SPACE
        elif b == 0x0A:
            classes[b] = LF
        elif b == 0x0D:
            classes[b] = CR
        elif c.isascii() and c.isalpha():
            classes[b] = ord(c.lower()) - ord("a")
        elif c.isdigit():
            classes[b] = DIGIT
        elif c == ".":
            classes[b] = DOT
        elif c == ",":
            classes[b] = COMMA
        elif c in PUNCT:
            classes[b] = MARK
        elif 0x20 < b < 0x7F:
            classes[b] = SYMBOL
        elif b >= 0x80:
            classes[b] = HIGH
    for letter, index in UMLAUTS.items():
        for page in CODE_PAGES:
            for form in {letter, letter.upper()} - {"SS"}:
                encoded = form.encode(page, "ignore")
                if len(encoded) == 1:
                    classes[encoded[0]] = LETTERS + index
    return classes


def texts(root):
    """Plain text of the manual pages and licences, German first."""
    pages = sorted(glob.glob(os.path.join(root, "usr/share/man/de/man*/*.gz")))
    english = sorted(glob.glob(os.path.join(root, "usr/share/man/man[1-8]/*.gz")))
    rng = random.Random(1)
    rng.shuffle(english)
    for path in pages + english[:len(pages)]:
        try:
            roff = gzip.open(path).read().decode("utf-8", "replace")
        except (OSError, EOFError):
            continue
        lines = [re.sub(r"\\f[A-Z]|\\\(..|\\[-&e|^ ]|\\\*\(..|\\", "", l) for l in roff.splitlines()
                 if not l.startswith((".", "'", '\\"'))]
        yield "\n".join(l for l in lines if l.strip())
    for path in sorted(glob.glob(os.path.join(root, "usr/share/common-licenses/*"))):
        if os.path.isfile(path):
            yield open(path, encoding="utf-8", errors="replace").read()
    for text in command_lines(root, rng):
        yield text
    for path in ("usr/share/dict/ngerman", "usr/share/dict/american-english"):
        full = os.path.join(root, path)
        if os.path.exists(full):
            words = open(full, encoding="utf-8", errors="replace").read().split()
            rng.shuffle(words)
            yield " ".join(words[:200000])


def is_text(data):
    return b"\0" not in data and sum(32 <= b < 127 or b in (9, 10, 13) for b in data) >= 0.97 * len(data)


def command_lines(root, rng):
    """Shell scripts and configuration files, as many bytes as the prose has at most; half in capitals."""
    paths = sorted(glob.glob(os.path.join(root, "etc/**/*"), recursive=True))
    paths += sorted(glob.glob(os.path.join(root, "usr/bin/*"))) + sorted(glob.glob(os.path.join(root, "usr/sbin/*")))
    rng.shuffle(paths)
    budget = 4 << 20
    for path in paths:
        if budget <= 0:
            return
        if os.path.islink(path) or not os.path.isfile(path) or os.path.getsize(path) > 64 << 10:
            continue
        try:
            data = open(path, "rb").read()
        except OSError:
            continue
        if not data or not is_text(data) or (path.startswith(os.path.join(root, "usr")) and not data.startswith(b"#!")):
            continue
        text = data.decode("ascii", "replace")
        budget -= len(text)
        yield text.upper() if rng.random() < 0.5 else text


def upper_map():
    """The capitals of the era's code pages: a letter after one of them is likely a capital too."""
    upper = [0] * 256
    for b in range(256):
        if 0x41 <= b <= 0x5A:
            upper[b] = 1
    for letter in "ÄÖÜ":
        for page in CODE_PAGES:
            encoded = letter.encode(page, "ignore")
            if len(encoded) == 1:
                upper[encoded[0]] = 1
    return upper


def in_class_costs(within, classes):
    class_total = [0.0] * CLASSES
    for byte in range(256):
        class_total[classes[byte]] += within[byte]
    return ",".join(str(min(255, round(-8 * math.log2(within[b] / class_total[classes[b]])))) for b in range(256))


def main():
    classes = class_map()
    upper = upper_map()
    tri = [1.0] * (CLASSES ** 3)
    within = [[0.5] * 256, [0.5] * 256]  # after anything else, after a capital
    for n, text in enumerate(texts(sys.argv[1])):
        page = CODE_PAGES[n % len(CODE_PAGES)]
        if n % 2 == 0:
            text = text.replace("\n", "\r\n")
        if page != "cp1252":
            text += "\x1a"  # the end of a text as DOS editors marked it
        data = text.encode(page, "replace")
        a = b = LF
        previous = 0x0A
        for byte in data:
            c = classes[byte]
            tri[(a * CLASSES + b) * CLASSES + c] += 1.0
            within[upper[previous]][byte] += 1.0
            a, b = b, c
            previous = byte
    print("// Generated by make_text_model.py; -log2 of the probabilities, times 8.")
    print("constexpr int kTextClasses = %d;" % CLASSES)
    print("constexpr uint8_t kTextClassOfByte[256] = {")
    print(",".join(str(c) for c in classes))
    print("};")
    print("constexpr uint8_t kTextIsCapital[256] = {")
    print(",".join(str(u) for u in upper))
    print("};")
    print("constexpr uint8_t kTextByteInClassCost[2][256] = {{")
    print(in_class_costs(within[0], classes))
    print("}, {")
    print(in_class_costs(within[1], classes))
    print("}};")
    print("constexpr uint8_t kTextTrigramCost[%d] = {" % CLASSES ** 3)
    rows = []
    for context in range(CLASSES * CLASSES):
        counts = tri[context * CLASSES:(context + 1) * CLASSES]
        total = sum(counts)
        rows.append(",".join(str(min(255, round(-8 * math.log2(x / total)))) for x in counts))
    print(",\n".join(rows))
    print("};")


main()
