"""Voicings shared by the compositions, for Song.follow()."""

from music import P


def power(low=P("E2"), high=P("D#3"), octave=True):
    def voice(ch, c):
        r = ch.bass + 12 * ((low - ch.bass) // 12 + 1)
        if r - 12 >= low:
            r -= 12
        while r > high:
            r -= 12
        return [r, r + 7, r + 12] if octave else [r, r + 7]
    return voice


def triad(center=64, count=None):
    def voice(ch, c):
        return ch.voicing(center, count)
    return voice


def bass(low=P("E1"), high=P("D#2")):
    """'R'/'r' root, 'O'/'o' octave up, 'F'/'f' fifth, 'T'/'t' third, 'L' root an octave below
    (when in range), 'A' the note a semitone under the next chord's root is not
    known here, so approach notes are written as fixed melodies instead."""
    def voice(ch, c):
        r = ch.bass_note(low, high)
        k = c.lower()
        if k == "o":
            return [r + 12]
        if k == "f":
            return [r + 7 if r + 7 <= high + 5 else r - 5]
        if k == "t":
            third = 3 if 3 in ch.intervals else 4
            return [r + third]
        if k == "s":  # seventh
            sev = 10 if 10 in ch.intervals else 11 if 11 in ch.intervals else 10
            return [r + sev]
        return [r]
    return voice


def arp(center=64, order=(0, 1, 2, 1)):
    """Arpeggio: each note-start character steps through the chord tones."""
    state = {"i": 0}

    def voice(ch, c):
        notes = ch.voicing(center, 4)
        if c in "0123456789":
            return [notes[int(c) % len(notes)]]
        n = notes[order[state["i"] % len(order)] % len(notes)]
        state["i"] += 1
        return [n]
    return voice
