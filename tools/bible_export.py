#!/usr/bin/python3
# Builds the two built-in Bibles, assets/bibles/web.tsv.gz and kjv.tsv.gz, from Debian's SWORD
# modules (packages sword-text-web, sword-text-kjv and python3-sword; needed only here, never by
# the build). Each file is one gzip member named "web.tsv" / "kjv.tsv" holding lines
# "book<TAB>chapter<TAB>verse<TAB>text" (book 0-65), one per verse, in canonical order, with no
# line feed after the last line.
#
# Usage: /usr/bin/python3 tools/bible_export.py [OUTPUT_FOLDER]   (default: assets/bibles)
#
# Nothing is written unless both texts pass every check below: the exact verse counts, canonical
# order, clean text (no markup, no pilcrow, no words glued where a footnote was, no glossary after
# Revelation 22:21) and known sample verses.
import collections
import gzip
import html
import os
import re
import sys

import Sword

# OSIS book ids of the 66 books in canonical order; index = book number 0-65.
OSIS_66 = ("Gen Exod Lev Num Deut Josh Judg Ruth 1Sam 2Sam 1Kgs 2Kgs 1Chr 2Chr Ezra Neh Esth Job Ps "
           "Prov Eccl Song Isa Jer Lam Ezek Dan Hos Joel Amos Obad Jonah Mic Nah Hab Zeph Hag Zech "
           "Mal Matt Mark Luke John Acts Rom 1Cor 2Cor Gal Eph Phil Col 1Thess 2Thess 1Tim 2Tim "
           "Titus Phlm Heb Jas 1Pet 2Pet 1John 2John 3John Jude Rev").split()
assert len(OSIS_66) == 66
BOOKNUM = {b: i for i, b in enumerate(OSIS_66)}

TRANSLATIONS = (
    # module, member / file stem, expected verses, needs typographic quotes
    ("engWEB2015eb", "web", 31098, True),
    ("engKJV2006eb", "kjv", 31102, False),
)

SAMPLES = {
    "web": {
        (0, 1, 1): "In the beginning, God created the heavens and the earth.",
        (42, 3, 16): "For God so loved the world, that he gave his only born Son, that whoever "
                     "believes in him should not perish, but have eternal life.",
        (18, 23, 1): "Yahweh is my shepherd; I shall lack nothing.",
        (44, 14, 24): None,  # present (split back out of 14:23)
        (44, 14, 26): None,
    },
    "kjv": {
        (0, 1, 1): "In the beginning God created the heaven and the earth.",
        (42, 3, 16): "For God so loved the world, that he gave his only begotten Son, that "
                     "whosoever believeth in him should not perish, but have everlasting life.",
        (18, 23, 1): "The LORD is my shepherd; I shall not want.",
    },
}

# Elements dropped together with their content: footnotes, cross references and headings
# (Psalm titles included).
DROP_WITH_CONTENT = ("note", "title")
GAP = "\x00"  # marks where dropped content stood, so the words around it are not glued


def clean_osis(raw, stats):
    s = raw
    # Material appended after the end of a book (the WEB's Revelation 22:21 carries the glossary).
    m = re.search(r'<div\b(?=[^>]*\btype="(?:book|glossary)")(?=[^>]*\beID=)[^>]*/>', s)
    if m:
        stats["cut after book end"] += 1
        s = s[:m.start()]
    m = re.search(r'<div\b[^>]*\btype="glossary"', s)
    if m:
        stats["cut at glossary"] += 1
        s = s[:m.start()]
    for tag in DROP_WITH_CONTENT:
        pat = re.compile(r"<%s\b[^>]*?(?<!/)>((?:(?!<%s\b).)*?)</%s>" % (tag, tag, tag), re.S)
        while True:
            s2 = pat.sub(GAP, s)
            if s2 == s:
                break
            s = s2
        s = re.sub(r"<%s\b[^>]*/>" % tag, GAP, s)
    # Two word or quote elements that touch stand for words with a space between them.
    s = re.sub(r"</(w|q)>(?=<(w|q)\b)", " ", s)
    # Line, paragraph and division boundaries become spaces; other tags vanish, keeping their text.
    s = re.sub(r"<(l|lg|lb|p|div|milestone|br)\b[^>]*>|</(l|lg|p|div)>", " ", s)
    s = re.sub(r"<[^>]+>", "", s)

    def join(m):
        stats["space where a note was"] += 1
        return m.group(1) + " " + m.group(2)

    s = re.sub(r"([\w,;:.!?)\u201d\u2019])\x00+([\w\u201c\u2018(])", join, s)
    s = s.replace(GAP, "")
    if "&" in s:
        s = html.unescape(s)
    s2 = re.sub(r"\\[a-z]+[0-9]*\*?\s?", "", s)  # USFM residue such as "\nd " in the KJV
    if s2 != s:
        stats["usfm residue removed"] += 1
        s = s2
    if "\u00b6" in s:
        stats["pilcrow removed"] += 1
        s = s.replace("\u00b6", " ")
    s = re.sub(r"\s+", " ", s).strip()
    s2 = re.sub("\u201d(?=[A-Za-z])", "\u201d ", s)
    if s2 != s:
        stats["space after closing quote"] += 1
        s = s2
    # A letter straight after , ; : ! ? (or after a full stop ending a word) lost its space.
    s2 = re.sub(r"(?<=[a-z][,;:!?.])(?=[A-Za-z\u201c\u2018])", " ", s)
    if s2 != s:
        stats["space after punctuation"] += 1
        s = s2
    s2 = re.sub(r" ([?!,;:.])(?=$|[\s\u201d\u2019])", r"\1", s)
    if s2 != s:
        stats["space before punctuation removed"] += 1
        s = s2
    return s


def split_romans_14_23(text):
    # The WEB has the doxology as Romans 14:24-26; the module's versification lacks those verses
    # and merged them into 14:23. Split them back at the WEB's verse starts.
    a, rest = text.split(" Now to him who is able", 1)
    v24, rest = ("Now to him who is able" + rest).split(" but now is revealed", 1)
    v25, v26 = ("but now is revealed" + rest).split(" to the only wise God", 1)
    return [a, v24, v25, "to the only wise God" + v26]


def export(module_name, stats):
    mgr = Sword.SWMgr()
    mod = mgr.getModule(module_name)
    if mod is None:
        sys.exit("SWORD module %s is not installed (apt-get install sword-text-web "
                 "sword-text-kjv python3-sword)" % module_name)
    vk = Sword.VerseKey()
    vk.setVersificationSystem(mod.getConfigEntry("Versification"))
    vk.setIntros(False)
    vk.setAutoNormalize(True)
    verses = []
    vk.setPosition(Sword.SW_POSITION(1))  # top
    while vk.popError() in ("", "\x00"):
        book = vk.getOSISRef().split(".")[0]
        if book in BOOKNUM:
            mod.setKey(vk)
            text = clean_osis(mod.getRawEntry(), stats)
            b, c, v = BOOKNUM[book], vk.getChapter(), vk.getVerse()
            if (b, c, v) == (44, 14, 23) and "Now to him who is able" in text:
                stats["Romans 14:23 split"] += 1
                for i, part in enumerate(split_romans_14_23(text)):
                    verses.append((b, c, 23 + i, part.strip()))
            elif text:
                verses.append((b, c, v, text))
            else:
                stats["empty slot skipped"] += 1
        vk.increment(1)
    return verses


BAD_CHARS = set("<>{}\\&\u00b6\t\r\n\x00")
GLUED = (
    (re.compile(r"[a-z][A-Z]"), "lower-case letter straight before a capital"),
    (re.compile(r"[,;:!?][A-Za-z\u201c\u2018]"), "no space after punctuation"),
    (re.compile(r"[a-z]{2}\.[A-Za-z]"), "no space after a full stop"),
    (re.compile(r" [,;:!?.]"), "space before punctuation"),
    (re.compile(r"  "), "double space"),
)


def check(stem, expected, typographic, verses):
    problems = []
    if len(verses) != expected:
        problems.append("%d verses, expected exactly %d" % (len(verses), expected))
    keys = [(b, c, v) for b, c, v, _ in verses]
    if any(k2 <= k1 for k1, k2 in zip(keys, keys[1:])):
        problems.append("verses are not in strictly increasing (book, chapter, verse) order")
    books = {b for b, _, _ in keys}
    if books != set(range(66)):
        problems.append("books present: %d, expected all 66" % len(books))
    chapters = collections.defaultdict(int)
    for b, c, _ in keys:
        chapters[b] = max(chapters[b], c)
    for b, want in ((18, 150), (65, 22), (64, 1)):
        if chapters[b] != want:
            problems.append("%s has %d chapters, expected %d" % (OSIS_66[b], chapters[b], want))
    john3 = [v for b, c, v in keys if (b, c) == (42, 3)]
    if john3 != list(range(1, 37)):
        problems.append("John 3 is not verses 1 to 36")
    quotes = 0
    for b, c, v, t in verses:
        where = "%s %d:%d" % (OSIS_66[b], c, v)
        bad = BAD_CHARS.intersection(t)
        if not t or t != t.strip():
            problems.append("%s: empty or untrimmed text" % where)
        if bad:
            problems.append("%s: markup or control characters %r" % (where, sorted(bad)))
        if len(t) > 1000:
            problems.append("%s: %d characters (glossary or heading left in?)" % (where, len(t)))
        for pat, what in GLUED:
            m = pat.search(t)
            if m:
                problems.append("%s: %s near %r" % (where, what, t[max(0, m.start() - 12):m.end() + 12]))
        if typographic and ('"' in t or "'" in t):
            problems.append("%s: straight quotation mark" % where)
        quotes += sum(t.count(ch) for ch in "\u201c\u201d\u2018\u2019")
    if typographic and quotes < 10000:
        problems.append("only %d typographic quotation marks" % quotes)
    text_of = {(b, c, v): t for b, c, v, t in verses}
    for key, want in SAMPLES[stem].items():
        got = text_of.get(key)
        if got is None or (want is not None and got != want):
            problems.append("sample %s %d:%d is %r" % (OSIS_66[key[0]], key[1], key[2], got))
    if not text_of.get((65, 22, 21), "").endswith("Amen."):
        problems.append("Revelation 22:21 does not end the text: %r" % text_of.get((65, 22, 21)))
    return problems


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "assets", "bibles")
    results = []
    failed = False
    for module_name, stem, expected, typographic in TRANSLATIONS:
        stats = collections.Counter()
        verses = export(module_name, stats)
        problems = check(stem, expected, typographic, verses)
        print("%s (%s): %d verses; %s" % (stem, module_name, len(verses), dict(stats)))
        for p in problems[:50]:
            print("  PROBLEM: " + p)
        if len(problems) > 50:
            print("  ... and %d more problems" % (len(problems) - 50))
        failed = failed or bool(problems)
        results.append((stem, verses))
    if failed:
        sys.exit("Nothing written: the texts did not pass the checks above.")
    os.makedirs(out_dir, exist_ok=True)
    for stem, verses in results:
        body = "\n".join("%d\t%d\t%d\t%s" % v for v in verses).encode("utf-8")
        path = os.path.join(out_dir, stem + ".tsv.gz")
        tmp = path + ".tmp"
        with open(tmp, "wb") as raw:
            # The member keeps its file name; a fixed time stamp keeps the output reproducible.
            with gzip.GzipFile(filename=stem + ".tsv", mode="wb", compresslevel=9, fileobj=raw,
                               mtime=0) as gz:
                gz.write(body)
        os.replace(tmp, path)
        print("wrote %s (%d bytes of text)" % (path, len(body)))


main()
