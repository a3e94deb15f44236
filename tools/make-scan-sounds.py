#!/usr/bin/env python3
"""Writes the three short scan sounds into skin/sounds/ (16-bit mono WAV).

stored.wav     one bright rising two-note chirp: the invoice is in
duplicate.wav  two low equal beeps: it was there already
refused.wav    a falling buzz: the scan could not be read or stored
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def tone(freq, seconds, volume=0.45, shape="sine"):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        # Short fade in and out: no click at either end.
        env = min(1.0, i / (RATE * 0.005), (n - i) / (RATE * 0.012))
        phase = 2 * math.pi * freq * t
        if shape == "square":
            v = 0.6 * (1.0 if math.sin(phase) >= 0 else -1.0)
        else:
            v = math.sin(phase)
        out.append(volume * env * v)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(str(path), "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "skin" / "sounds"
    folder.mkdir(parents=True, exist_ok=True)
    write(folder / "stored.wav", tone(1318.5, 0.07) + tone(1760.0, 0.11))
    write(folder / "duplicate.wav", tone(523.3, 0.12) + silence(0.06) + tone(523.3, 0.12))
    write(folder / "refused.wav", tone(220.0, 0.16, 0.35, "square") + tone(164.8, 0.22, 0.35, "square"))


if __name__ == "__main__":
    main()
