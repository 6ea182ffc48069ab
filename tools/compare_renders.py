#!/usr/bin/env python3
"""Renders a fixed table of settings through two builds of saffrel-host and
compares the output files byte for byte.

    tools/compare_renders.py OLD_HOST NEW_HOST [--keep DIR]

The table covers the six amplifier models at 44100 and 96000 Hz, each with the
built-in cabinets and again with a user impulse response, plus the twice-rate
path, the three bus layouts, the limiter, odd block sizes, a tempo-free tremolo
and the 44100 Hz user response with "autoResample" on. A pair that differs is
rendered again (up to three times) before it counts, because FFTW's timed
planning can change the last bits of a render from one run to the next. Exits
with 1 when any render differs or fails."""

import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave


def write_pcm16(path, rate, channels, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for frame in frames:
            for v in frame:
                data += struct.pack("<h", max(-32767, min(32767, int(round(v * 32767.0)))))
        w.writeframes(bytes(data))


def guitar_phrase(rate, seconds=1.2):
    """Three decaying notes, the second channel a little detuned."""
    frames = []
    notes = [(0.0, 110.0), (0.4, 146.83), (0.8, 196.0)]
    for i in range(int(rate * seconds)):
        t = i / rate
        left = right = 0.0
        for start, f in notes:
            if t >= start:
                d = t - start
                env = math.exp(-4.0 * d)
                left += 0.5 * env * sum(math.sin(2 * math.pi * f * k * d) / k for k in (1, 2, 3))
                right += 0.5 * env * sum(math.sin(2 * math.pi * 1.003 * f * k * d) / k for k in (1, 2, 3))
        frames.append((0.4 * left, 0.4 * right))
    return frames


def user_response(rate):
    """A short stereo room-like response."""
    frames = []
    for i in range(2000):
        decay = math.exp(-i / 300.0)
        frames.append((decay * math.cos(0.05 * i) * (1.0 if i % 7 else 0.6),
                       decay * math.sin(0.03 * i + 0.5)))
    frames[0] = (1.0, 0.8)
    return frames


MODELS = [("YselClean", 0.0, 0.0), ("YselLead", 0.0, 1.0), ("DornClean", 0.5, 0.0),
          ("DornLead", 0.5, 1.0), ("TarqClean", 1.0, 0.0), ("TarqLead", 1.0, 1.0)]


def settings_table():
    """(name, input rate, extra arguments) for every render."""
    table = []
    for rate in (44100, 96000):
        for model, amp_type, channel in MODELS:
            amp = ["--set", f"ampType={amp_type}", "--set", f"ampChannel={channel}", "--set", "ampGain=0.7"]
            table.append((f"{model}-{rate}-cabinet", rate, amp + ["--set", "cabIrType=1"]))
            table.append((f"{model}-{rate}-userIr", rate,
                          amp + ["--set", "cabOn1=0", "--set", "cabOn2=0", "--ir", "@IR@"]))
        table.append((f"twiceRate-{rate}", rate, ["--set", "hiq=1", "--set", "ampGain=0.9"]))
        table.append((f"mono-1x1-{rate}", rate, ["--layout", "1x1"]))
        table.append((f"mono-1x2-{rate}", rate, ["--layout", "1x2", "--set", "cabIrType=1"]))
        table.append((f"limiter-{rate}", rate, ["--set", "limiterOn=1", "--set", "outputVol=1", "--set", "ampGain=1"]))
        table.append((f"block-97-{rate}", rate, ["--block", "97", "--set", "fxDepth=0.8", "--set", "fxSpeed=0.6"]))
        table.append((f"block-4096-{rate}", rate, ["--block", "4096", "--set", "gateOn=1", "--set", "gateThr=0.3"]))
        table.append((f"ampOff-stereoIn-{rate}", rate, ["--set", "ampOn=0", "--set", "inChannel=1", "--ir", "@IR@"]))
        table.append((f"autoResample-userIr-{rate}", rate,
                      ["--set", "cabOn1=0", "--set", "cabOn2=0", "--set", "autoResample=1", "--ir", "@IR@"]))
    return table


RETRIES = 3


def read(path):
    with open(path, "rb") as f:
        return f.read()


def render(host, source, out, args, ir_path):
    args = [ir_path if a == "@IR@" else a for a in args]
    result = subprocess.run([host, "render", source, out] + args, capture_output=True, text=True)
    return result.returncode == 0, result.stderr.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old_host")
    parser.add_argument("new_host")
    parser.add_argument("--keep", help="write the inputs and renders here instead of a temporary folder")
    options = parser.parse_args()

    folder = options.keep or tempfile.mkdtemp(prefix="saffrel-compare-")
    os.makedirs(folder, exist_ok=True)
    inputs = {}
    for rate in (44100, 96000):
        inputs[rate] = os.path.join(folder, f"phrase-{rate}.wav")
        write_pcm16(inputs[rate], rate, 2, guitar_phrase(rate))
    ir_path = os.path.join(folder, "response.wav")
    write_pcm16(ir_path, 44100, 2, user_response(44100))

    table = settings_table()
    failures = 0
    for name, rate, args in table:
        old_out = os.path.join(folder, f"{name}.old.wav")
        new_out = os.path.join(folder, f"{name}.new.wav")
        ok_old, err_old = render(options.old_host, inputs[rate], old_out, args, ir_path)
        ok_new, err_new = render(options.new_host, inputs[rate], new_out, args, ir_path)
        if not (ok_old and ok_new):
            print(f"FAILED     {name}: {err_old or err_new}")
            failures += 1
            continue
        same = read(old_out) == read(new_out)
        retried = 0
        # FFTW plans its transforms by timing them, so a build can round the
        # longer partitions differently from one run to the next on a busy
        # machine. A difference is rendered again before it counts.
        while not same and retried < RETRIES:
            retried += 1
            render(options.old_host, inputs[rate], old_out, args, ir_path)
            render(options.new_host, inputs[rate], new_out, args, ir_path)
            same = read(old_out) == read(new_out)
        size = os.path.getsize(new_out)
        note = f", after {retried} more render{'s' if retried > 1 else ''}" if retried and same else ""
        print(f"{'identical' if same else 'DIFFERENT':10} {name} ({size} bytes{note})")
        failures += 0 if same else 1

    print(f"{len(table) - failures} of {len(table)} renders bit-identical")
    if not options.keep:
        for entry in os.listdir(folder):
            os.remove(os.path.join(folder, entry))
        os.rmdir(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
