#!/usr/bin/env python3
"""Renders a fixed table of settings through two builds of saffrel-host and
compares the output files byte for byte.

    tools/compare_renders.py OLD_HOST NEW_HOST [--tolerance X] [--keep DIR]

The table covers the six amplifier models at 44100 and 96000 Hz, each with the
built-in cabinets, with a user impulse response and with no convolution at all
(both cabinets off, no response), plus the twice-rate path, the three bus
layouts, the limiter, odd block sizes, a tempo-free tremolo and the 44100 Hz
user response with "autoResample" on. For a pair that differs it prints the
largest difference of any sample, as a fraction of full scale, and at the end
the largest of all. A render that convolves (a cabinet on or a response
loaded) may differ by up to X (default 0: not at all); one without convolution
must be bit-identical. A pair that differs is rendered again (up to three
times) before it counts, because builds that plan FFTW's transforms by timing
them can round the convolution's last bits differently from one run to the
next. Exits with 1 when any render differs beyond what it may, or fails."""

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
            table.append((f"{model}-{rate}-noConvolution", rate, amp + ["--set", "cabOn1=0", "--set", "cabOn2=0"]))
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


def convolves(args):
    """Whether a render runs a convolver: a cabinet slot on (both are by default) or a response."""
    return "--ir" in args or not ("cabOn1=0" in args and "cabOn2=0" in args)


def float_samples(path):
    """The samples of a 32-bit float WAV file as the host writes it (tag 3, or extensible with float)."""
    data = read(path)
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a RIFF/WAVE file")
    position, tag, bits, samples = 12, None, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, bits = struct.unpack("<H", body[:2])[0], struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE and len(body) >= 26:
                tag = struct.unpack("<H", body[24:26])[0]
        elif chunk == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if tag != 3 or bits != 32 or samples is None:
        raise ValueError(f"{path} is not 32-bit float audio")
    return struct.unpack(f"<{len(samples) // 4}f", samples[:len(samples) // 4 * 4])


def largest_difference(old_path, new_path):
    """The largest difference of any sample as a fraction of full scale (infinite for other lengths)."""
    old, new = float_samples(old_path), float_samples(new_path)
    if len(old) != len(new):
        return math.inf
    return max((abs(a - b) for a, b in zip(old, new)), default=0.0)


def render(host, source, out, args, ir_path):
    args = [ir_path if a == "@IR@" else a for a in args]
    result = subprocess.run([host, "render", source, out] + args, capture_output=True, text=True)
    return result.returncode == 0, result.stderr.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old_host")
    parser.add_argument("new_host")
    parser.add_argument("--tolerance", type=float, default=0.0,
                        help="the largest difference (of full scale) allowed where a render convolves")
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
    identical = 0
    largest = (0.0, None)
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
        # A build that times FFTW's plans can round the longer partitions
        # differently from one run to the next on a busy machine. A difference
        # is rendered again before it counts.
        while not same and retried < RETRIES:
            retried += 1
            render(options.old_host, inputs[rate], old_out, args, ir_path)
            render(options.new_host, inputs[rate], new_out, args, ir_path)
            same = read(old_out) == read(new_out)
        size = os.path.getsize(new_out)
        note = f", after {retried} more render{'s' if retried > 1 else ''}" if retried and same else ""
        if same:
            identical += 1
            print(f"{'identical':10} {name} ({size} bytes{note})")
            continue
        difference = largest_difference(old_out, new_out)
        allowed = options.tolerance if convolves(args) else 0.0
        within = difference <= allowed
        if difference > largest[0]:
            largest = (difference, name)
        kind = "convolving" if convolves(args) else "no convolution"
        print(f"{'within' if within else 'DIFFERENT':10} {name} ({kind}, largest difference {difference:.3g} of full scale)")
        failures += 0 if within else 1

    print(f"{identical} of {len(table)} renders bit-identical")
    if largest[1] is not None:
        print(f"largest difference {largest[0]:.3g} of full scale, in {largest[1]}")
    if not options.keep:
        for entry in os.listdir(folder):
            os.remove(os.path.join(folder, entry))
        os.rmdir(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
