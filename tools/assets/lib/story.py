"""The story event's chapter files under res/story/story1/: two scripts per chapter (English and
Spanish, parallel line by line) and the chapter's tables of speakers, pictures and sounds.

check_story(res) returns (passed items, failures, warnings); each failure is (item, reason) with
the item naming the file and line.
"""

import math
import os

STORY_DIR = "story/story1"
LANGUAGES = ("en", "es")
# Script lines per language of each chapter.
CHAPTER_LINES = {1: 42, 2: 135, 3: 88, 4: 127, 5: 153, 6: 113, 7: 177}
ALL_SEVEN = ("ake", "say", "nao", "prof", "kon", "chi", "dud")
CHAPTER_SPEAKERS = {1: ("ake",), 2: ("ake", "say", "nao", "prof"), 3: ("ake", "say", "nao"),
                    4: ALL_SEVEN, 5: ALL_SEVEN, 6: ALL_SEVEN, 7: ALL_SEVEN}
# The display names of each speaker, English then Spanish.
SPEAKER_NAMES = {"ake": ("Reded", "Reded"), "say": ("Darozo", "Darozo"), "nao": ("Devoz", "Devoz"),
                 "prof": ("Professor", "Profesor"), "kon": ("Vavoda", "Vavoda"), "chi": ("Voduva", "Voduva"),
                 "dud": ("Dud", "Dud")}
COMMANDS = {"say": 2, "scene_bg": 1, "sprite_char": 2, "focus": 1, "screen_shake": 0, "fade_in": 0,
            "fade_out": 0, "play_bgm": 1, "stop_bgm": 0, "play_sfx": 1, "stop_sfx": 0}
SLOTS = ("char1", "char2", "char3")
NONE = "-"
MAX_TEXT = 160
# Say lines make two fifths to a half of a script, give or take a line (chapter 1 has 22 of 42).
SAY_SHARE = (2 / 5, 1 / 2)
SAY_SLACK = 1


def unescape(field):
    """The text with \\n and \\\\ undone; None when another escape is used."""
    out = []
    i = 0
    while i < len(field):
        c = field[i]
        if c == "\\":
            if i + 1 < len(field) and field[i + 1] in "n\\":
                out.append("\n" if field[i + 1] == "n" else "\\")
                i += 2
                continue
            return None
        out.append(c)
        i += 1
    return "".join(out)


def read_rows(data):
    """Rows (line number, fields) of a story file's bytes, and the problems (line, reason) of its form."""
    problems = []
    if data.startswith(b"\xef\xbb\xbf"):
        problems.append((1, "starts with a byte-order mark"))
        data = data[3:]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as exc:
        return [], [(0, f"is not UTF-8 (byte {exc.start})")]
    rows = []
    for number, line in enumerate(text.split("\n"), start=1):
        if line.endswith("\r"):
            problems.append((number, "ends with CR; use LF line ends"))
            line = line[:-1]
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        for f in fields:
            if unescape(f) is None:
                problems.append((number, "uses an escape other than \\n and \\\\"))
                break
        rows.append((number, fields))
    return rows, problems


class ChapterCheck:
    def __init__(self, res, chapter):
        self.res = res
        self.chapter = chapter
        self.fails = []
        self.speakers = {}
        self.images = {}   # key -> "bg" or "char"
        self.sounds = set()

    def fail(self, rel, line, reason):
        self.fails.append((f"{rel}:{line}" if line else rel, reason))

    def read(self, rel):
        path = os.path.join(self.res, rel)
        if not os.path.isfile(path):
            self.fail(rel, 0, "is missing")
            return None
        with open(path, "rb") as f:
            rows, problems = read_rows(f.read())
        for line, reason in problems:
            self.fail(rel, line, reason)
        return rows

    def check_tables(self, rel):
        rows = self.read(rel)
        if rows is None:
            return False
        for line, f in rows:
            kind = f[0]
            if kind == "speaker" and len(f) == 4:
                table, key = self.speakers, f[1]
                names = SPEAKER_NAMES.get(key)
                if names and (f[2], f[3]) != names:
                    self.fail(rel, line, f"speaker {key} is named {f[2]!r}/{f[3]!r}, "
                                         f"the story names it {names[0]!r}/{names[1]!r}")
                value = (f[2], f[3])
            elif kind == "image" and len(f) == 4 and f[2] in ("bg", "char"):
                table, key, value = self.images, f[1], f[2]
                self.check_resource(rel, line, f[3], (".png",) if f[2] == "char" else (".jpg", ".jpeg", ".png"))
            elif kind == "sound" and len(f) == 3:
                table, key, value = None, f[1], None
                if key in self.sounds:
                    self.fail(rel, line, f"names the sound {key!r} twice")
                self.sounds.add(key)
                self.check_resource(rel, line, f[2], (".ogg", ".wav"))
                continue
            else:
                self.fail(rel, line, "is not a speaker (4 fields), image (4 fields, bg or char) or sound (3 fields) row")
                continue
            if key in table:
                self.fail(rel, line, f"names the {kind} {key!r} twice")
            table[key] = value
        wanted = set(CHAPTER_SPEAKERS[self.chapter])
        if set(self.speakers) != wanted:
            extra = sorted(set(self.speakers) - wanted)
            lacking = sorted(wanted - set(self.speakers))
            self.fail(rel, 0, "speakers differ from the chapter's: " +
                      ", ".join(([f"extra {', '.join(extra)}"] if extra else []) +
                                ([f"lacking {', '.join(lacking)}"] if lacking else [])))
        if self.chapter == 1 and any(v == "char" for v in self.images.values()):
            self.fail(rel, 0, "chapter 1 shows no character pictures")
        return True

    def check_resource(self, rel, line, path, extensions):
        if not path.lower().endswith(extensions):
            self.fail(rel, line, f"{path} is not a {'/'.join(extensions)} file")
        if ".." in path.split("/") or path.startswith("/") or not os.path.isfile(os.path.join(self.res, path)):
            self.fail(rel, line, f"{path} is not in the resources")

    def check_script(self, rel):
        rows = self.read(rel)
        if rows is None:
            return None
        for line, f in rows:
            cmd, args = f[0], f[1:]
            if cmd not in COMMANDS:
                self.fail(rel, line, f"unknown command {cmd!r}")
                continue
            if len(args) != COMMANDS[cmd]:
                self.fail(rel, line, f"{cmd} takes {COMMANDS[cmd]} arguments, has {len(args)}")
                continue
            self.check_arguments(rel, line, cmd, args)
        expected = CHAPTER_LINES[self.chapter]
        if len(rows) != expected:
            self.fail(rel, 0, f"has {len(rows)} script lines, chapter {self.chapter} has {expected}")
        self.check_form(rel, rows)
        return rows

    def check_arguments(self, rel, line, cmd, args):
        if cmd == "say":
            if args[0] != NONE and args[0] not in self.speakers:
                self.fail(rel, line, f"speaker {args[0]!r} is not in the chapter's table")
            text = unescape(args[1]) or ""
            if not text.strip():
                self.fail(rel, line, "says nothing")
            elif len(text) > MAX_TEXT:
                self.fail(rel, line, f"text has {len(text)} characters, at most {MAX_TEXT}")
        elif cmd == "scene_bg":
            if self.images.get(args[0]) != "bg":
                self.fail(rel, line, f"background {args[0]!r} is not in the chapter's table")
        elif cmd == "sprite_char":
            if args[0] != NONE and self.images.get(args[0]) != "char":
                self.fail(rel, line, f"character picture {args[0]!r} is not in the chapter's table")
            if args[1] not in SLOTS:
                self.fail(rel, line, f"slot {args[1]!r} is none of {', '.join(SLOTS)}")
        elif cmd == "focus":
            if args[0] not in SLOTS:
                self.fail(rel, line, f"slot {args[0]!r} is none of {', '.join(SLOTS)}")
        elif cmd in ("play_bgm", "play_sfx"):
            if args[0] not in self.sounds:
                self.fail(rel, line, f"sound {args[0]!r} is not in the chapter's table")

    def check_form(self, rel, rows):
        if not rows:
            return
        commands = [f[0] for _line, f in rows]
        says = commands.count("say")
        low = math.floor(len(rows) * SAY_SHARE[0]) - SAY_SLACK
        high = math.ceil(len(rows) * SAY_SHARE[1]) + SAY_SLACK
        if not low <= says <= high:
            self.fail(rel, 0, f"{says} of {len(rows)} lines are say lines; they make two fifths to a half")
        pictures = commands.count("sprite_char") + commands.count("focus")
        if self.chapter == 1 and pictures:
            self.fail(rel, 0, "chapter 1 shows no character pictures")
        elif self.chapter > 1 and pictures * 2 <= len(rows) - says:
            self.fail(rel, 0, f"{pictures} of the {len(rows) - says} lines that are not say lines are "
                              "sprite_char or focus; they make most of them")
        covered = False
        first_bg = True
        for line, f in rows:
            if f[0] == "fade_in":
                covered = True
            elif f[0] == "fade_out":
                covered = False
            elif f[0] == "scene_bg":
                if not first_bg and not covered:
                    self.fail(rel, line, "changes the background outside fade_in ... fade_out")
                first_bg = False
        if commands[-1] != "fade_in":
            self.fail(rel, rows[-1][0], "the script ends with fade_in")

    def check_parallel(self, rels, scripts):
        en, es = scripts
        for (line_en, f_en), (line_es, f_es) in zip(en, es):
            same = f_en[:2] == f_es[:2] if f_en[0] == "say" else f_en == f_es
            if not same or len(f_en) != len(f_es):
                self.fail(rels[1], line_es, f"is not parallel to {os.path.basename(rels[0])}:{line_en}: only "
                                            "the texts of say lines may differ")
                return

    def run(self):
        base = f"{STORY_DIR}/chapter{self.chapter}"
        if not self.check_tables(base + ".tables.tsv"):
            return
        rels = [f"{base}.{lang}.tsv" for lang in LANGUAGES]
        scripts = [self.check_script(rel) for rel in rels]
        if all(s is not None for s in scripts):
            self.check_parallel(rels, scripts)


def check_story(res):
    passed, fails, warnings = [], [], []
    if not os.path.isdir(os.path.join(res, STORY_DIR)):
        warnings.append((STORY_DIR, "holds no chapters yet"))
        return passed, fails, warnings
    for chapter in sorted(CHAPTER_LINES):
        c = ChapterCheck(res, chapter)
        c.run()
        if c.fails:
            fails.extend(c.fails)
        else:
            passed.append(f"{STORY_DIR}/chapter{chapter}")
    return passed, fails, warnings
