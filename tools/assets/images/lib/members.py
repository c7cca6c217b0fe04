"""The seven members of the band and the nine cards: colours, hair, instruments.

Everything that makes a member recognisable lives here, so the standing
pictures, thumbnails, chibis and story pictures all agree.
"""

SKIN = {"base": "#ffe7da", "shade": "#f6c3b3", "line": "#b9766a", "blush": "#ff8fa3"}

ATTR = {
    "cool": {"c": "#2f8cff", "d": "#1547a8", "l": "#8fd0ff"},
    "happy": {"c": "#ff9d1c", "d": "#d0530f", "l": "#ffe07a"},
    "shiny": {"c": "#ff4fa0", "d": "#b3186a", "l": "#ffb3de"},
    "glam": {"c": "#a24dff", "d": "#5a1bb0", "l": "#dcb3ff"},
}

RARITY = {
    1: {"frame": ["#d9dde6", "#8b93a7", "#eef1f6"], "gem": "#9aa3b8"},
    2: {"frame": ["#c7ecff", "#4f8fc4", "#f0fbff"], "gem": "#58b8ff"},
    3: {"frame": ["#fff0a8", "#d99a1c", "#fffbe0"], "gem": "#ffc531"},
    4: {"frame": ["#ffd1f4", "#8f4dff", "#fff5c8"], "gem": "#ff5ed2"},
}

MEMBERS = {
    # Reded: the lead singer. Crimson hair with a side tail and an antenna lock.
    "reded": {
        "name": "Reded Zuvaduve", "vn": "ake",
        "hair": "#ee3b4f", "hair_shade": "#b01f3c", "hair_light": "#ff9a94", "hair_line": "#6e1027",
        "eye": "#ffa51f", "eye_dark": "#b3470c",
        "style": "bob", "side_tail": "left", "ahoge": True,
        "bangs": [(-92, 2), (-66, 16), (-38, 4), (-12, 20), (14, 6), (40, 18), (66, 6), (92, 8)],
        "notch": -40, "locks": 58,
        "acc": "star_clip", "acc_col": "#ffd23f",
        "colour": "#ff4a5f", "ribbon": "#ff3d5a", "instrument": "mic",
    },
    # Darozo: guitarist, proud and prickly. Long indigo twin tails.
    "darozo": {
        "name": "Darozo Dadurada", "vn": "say",
        "hair": "#5a4bb5", "hair_shade": "#33287a", "hair_light": "#a99cf0", "hair_line": "#1d1547",
        "eye": "#1fc7b6", "eye_dark": "#0b6b70",
        "style": "twintails", "ahoge": False,
        "bangs": [(-94, 12), (-70, 22), (-44, 10), (-20, 26), (4, 14), (30, 24), (56, 10), (80, 20), (96, 6)],
        "notch": -38, "locks": 90,
        "acc": "tail_ribbons", "acc_col": "#1b1b2e",
        "colour": "#6e5cff", "ribbon": "#5b4bd6", "instrument": "guitar",
    },
    # Ziv: drummer, loud and cheerful. Short blonde bob with a blue pin.
    "ziv": {
        "name": "Ziv Irudareraz", "vn": "amy",
        "hair": "#ffd45e", "hair_shade": "#e09a2a", "hair_light": "#fff3b8", "hair_line": "#8a5310",
        "eye": "#3aa2ff", "eye_dark": "#1450a8",
        "style": "short", "ahoge": False,
        "bangs": [(-94, 4), (-70, 14), (-46, 2), (-22, 16), (6, 0), (34, 14), (60, -2), (84, 10), (98, -6)],
        "notch": -44, "locks": 30,
        "acc": "pins", "acc_col": "#3a8dff",
        "colour": "#ffc23a", "ribbon": "#ff9d1c", "instrument": "sticks",
    },
    # Roriva: bassist, calm, quietly a fan of romance stories. Mint waves, glasses.
    "roriva": {
        "name": "Roriva Zidurov", "vn": "chi",
        "hair": "#58caa6", "hair_shade": "#2b8f7c", "hair_light": "#b6f2dc", "hair_line": "#15524a",
        "eye": "#a066e0", "eye_dark": "#4f2594",
        "style": "wavy", "ahoge": False,
        "bangs": [(-92, 14), (-62, 26), (-30, 12), (0, 28), (30, 12), (62, 26), (92, 14)],
        "notch": -34, "locks": 120,
        "acc": "glasses", "acc_col": "#5b3a7a",
        "colour": "#3ccf9e", "ribbon": "#2fb58a", "instrument": "bass",
    },
    # Zuvado: keyboardist, sunny and bouncy. Pink hair in two buns.
    "zuvado": {
        "name": "Zuvado Duzera", "vn": "kon",
        "hair": "#ff8fc8", "hair_shade": "#d9539a", "hair_light": "#ffd3ea", "hair_line": "#8a1f58",
        "eye": "#3fcf66", "eye_dark": "#137a3a",
        "style": "buns", "ahoge": True,
        "bangs": [(-90, 8), (-64, 20), (-36, 6), (-8, 18), (20, 4), (48, 18), (74, 6), (94, 14)],
        "notch": -40, "locks": 70,
        "acc": "bun_ribbons", "acc_col": "#ffffff",
        "colour": "#ff6fb8", "ribbon": "#ff5aa8", "instrument": "keytar",
    },
    # Duvid: the band's DJ and sampler, sharp-tongued. Silver hair, low tail, headphones.
    "duvid": {
        "name": "Duvid Izovur", "vn": "nao",
        "hair": "#d6d4ee", "hair_shade": "#8f8cbd", "hair_light": "#ffffff", "hair_line": "#4a4677",
        "eye": "#e0345c", "eye_dark": "#7a0f2c",
        "style": "low_tail", "ahoge": False,
        "bangs": [(-96, 20), (-74, 30), (-50, 18), (-26, 34), (-2, 22), (24, 8), (50, 16), (76, 4), (96, 2)],
        "notch": -40, "locks": 84,
        "acc": "headphones", "acc_col": "#2d2b44",
        "colour": "#9d8cff", "ribbon": "#3b3861", "instrument": "headphones",
    },
    # Satanya: a guest from nowhere in particular. Black and crimson, little horns.
    "satanya": {
        "name": "Satanya", "vn": "sat",
        "hair": "#2b2136", "hair_shade": "#140e1c", "hair_light": "#7d5a96", "hair_line": "#07040b",
        "eye": "#ff2d4a", "eye_dark": "#8a0018",
        "style": "spiky_long", "ahoge": False, "tips": "#e0163c",
        "bangs": [(-96, 6), (-72, 24), (-46, 6), (-20, 28), (6, 8), (32, 26), (58, 4), (82, 22), (98, 2)],
        "notch": -42, "locks": 130,
        "acc": "horns", "acc_col": "#3a1020",
        "colour": "#c0163c", "ribbon": "#c0163c", "instrument": "vguitar",
    },
}

# The nine cards, in catalogue order.
CARDS = [
    {"id": "reded_schoolday", "member": "reded", "stars": 1, "attr": "shiny",
     "title": "School Days", "outfit": "uniform", "pose": "wave", "expr": "smile", "scene": "classroom"},
    {"id": "reded_live", "member": "reded", "stars": 3, "attr": "happy",
     "title": "Energic Vocalist", "outfit": "live_reded", "pose": "mic", "expr": "shout", "scene": "stage"},
    {"id": "darozo_schoolday", "member": "darozo", "stars": 1, "attr": "cool",
     "title": "School Days", "outfit": "uniform", "pose": "hip", "expr": "tsun", "scene": "corridor"},
    {"id": "dud_schoolday", "member": "ziv", "stars": 2, "attr": "happy",
     "title": "School Days", "outfit": "uniform", "pose": "sticks", "expr": "grin", "scene": "music_room"},
    {"id": "voduva_schoolday", "member": "roriva", "stars": 2, "attr": "happy",
     "title": "School Days", "outfit": "uniform", "pose": "bass", "expr": "calm", "scene": "music_room"},
    {"id": "vavoda_schoolday", "member": "zuvado", "stars": 2, "attr": "happy",
     "title": "School Days", "outfit": "uniform", "pose": "keytar", "expr": "happy", "scene": "road"},
    {"id": "devoz_schoolday", "member": "duvid", "stars": 2, "attr": "happy",
     "title": "School Days", "outfit": "uniform", "pose": "phones", "expr": "smirk", "scene": "classroom"},
    {"id": "darozo_live", "member": "darozo", "stars": 3, "attr": "happy",
     "title": "Tsundere Guitarrist", "outfit": "live_darozo", "pose": "guitar", "expr": "tsun_blush", "scene": "stage"},
    {"id": "satanya_highwaytohell", "member": "satanya", "stars": 4, "attr": "glam",
     "title": "Highway to Hell", "outfit": "live_satanya", "pose": "vguitar", "expr": "evil", "scene": "hell_stage"},
]
