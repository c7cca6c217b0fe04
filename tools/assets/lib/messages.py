"""Reader of the message table res/translations/messages.tsv, with the rules the game relies on.

The table is UTF-8 without a byte-order mark, LF line ends, header `key<TAB>en<TAB>es`, one key
per line, `#` comments and blank lines ignored. In texts `\\n`, `\\t` and `\\\\` are the only
escapes; `%s`, `%d` and `%%` are the only placeholders, and both languages of a key carry the
same ones in the same order, because the game fills them by position.
"""

import re

HEADER = "key\ten\tes"
LANGUAGES = ("en", "es")
_ESCAPES = {"n": "\n", "t": "\t", "\\": "\\"}
_PLACEHOLDER = re.compile(r"%(.?)", re.S)


def unescape(text):
    """Return (text with escapes resolved, list of problems)."""
    out = []
    problems = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "\\":
            if i + 1 >= len(text):
                problems.append("ends with a lone backslash (write \\\\ for a backslash)")
                break
            nxt = text[i + 1]
            if nxt not in _ESCAPES:
                problems.append(f"unknown escape \\{nxt} (only \\n, \\t and \\\\ exist)")
                out.append(nxt)
            else:
                out.append(_ESCAPES[nxt])
            i += 2
            continue
        out.append(ch)
        i += 1
    return "".join(out), problems


def placeholders(text):
    """Return (list of placeholders in order, list of problems) for an unescaped text."""
    found = []
    problems = []
    for m in _PLACEHOLDER.finditer(text):
        kind = m.group(1)
        if kind in ("s", "d", "%"):
            found.append("%" + kind)
        else:
            shown = "end of text" if kind == "" else repr(kind)
            problems.append(f"stray % before {shown} (placeholders are %s, %d and %%)")
    return found, problems


def parse(data):
    """Parse the raw bytes of a table. Return (entries, problems): entries maps key to
    {"en": text, "es": text, "line": n} with escapes resolved; problems is a list of
    (line number or None, reason)."""
    problems = []
    entries = {}
    if data.startswith(b"\xef\xbb\xbf"):
        problems.append((1, "starts with a UTF-8 byte-order mark"))
        data = data[3:]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as exc:
        line = data[:exc.start].count(b"\n") + 1
        return entries, problems + [(line, f"not valid UTF-8 at byte {exc.start}")]
    if "\r" in text:
        problems.append((text[:text.index("\r")].count("\n") + 1, "has a CR character: line ends must be LF"))
        text = text.replace("\r", "")
    if text and not text.endswith("\n"):
        problems.append((text.count("\n") + 1, "last line has no line end"))
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != HEADER:
        problems.append((1, "first line must be the header key<TAB>en<TAB>es"))
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 3:
            problems.append((number, f"has {len(fields)} tab-separated fields, expected 3 "
                             "(key, English, Spanish)"))
            continue
        key = fields[0]
        if not key or key != key.strip() or " " in key:
            problems.append((number, f"key {key!r} is empty or holds spaces"))
            continue
        if key in entries:
            problems.append((number, f"key {key} is a duplicate of line {entries[key]['line']}"))
            continue
        entry = {"line": number}
        marks = {}
        for lang, raw in zip(LANGUAGES, fields[1:]):
            value, escape_problems = unescape(raw)
            for p in escape_problems:
                problems.append((number, f"{key} ({lang}) {p}"))
            if not value.strip():
                problems.append((number, f"{key} has no {lang} text"))
            elif value != value.strip(" "):
                problems.append((number, f"{key} ({lang}) starts or ends with a space"))
            found, ph_problems = placeholders(value)
            for p in ph_problems:
                problems.append((number, f"{key} ({lang}) has a {p}"))
            marks[lang] = found
            entry[lang] = value
        if marks["en"] != marks["es"]:
            problems.append((number, f"{key} placeholders differ: en {' '.join(marks['en']) or 'none'}"
                             f", es {' '.join(marks['es']) or 'none'}"))
        entries[key] = entry
    return entries, problems
