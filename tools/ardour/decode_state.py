#!/usr/bin/env python3
"""Decode the plug-in state Ardour stores for the Saffrel plug-in.

LV2: plugins/<id>/<state-dir>/state.ttl holds <uri:StateString> "<n>.<chars>", a JUCE
MemoryBlock::toBase64Encoding string (JUCE's own 6-bit alphabet, bits packed LSB first).
VST3: the session XML holds the component state as standard base64 inside the
Processor node; JUCE's VST3 wrapper wraps the same chunk.

The chunk is JUCE's copyXmlToBinary format: "VC2!", uint32 LE length, UTF-8 XML.

usage: decode_state.py FILE [--shape] [--keys k1,k2,...]
  FILE   a state.ttl, a raw chunk, or a text file holding a JUCE base64 string
prints "key<TAB>value" for the active program / channel, or the XML shape with --shape.
"""
import base64
import re
import struct
import sys
import xml.etree.ElementTree as ET

JUCE_B64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_b64_decode(text):
    size_str, _, body = text.partition(".")
    size = int(size_str)
    out = bytearray(size)
    pos = 0
    for ch in body:
        v = JUCE_B64.find(ch)
        if v < 0:
            continue
        for i in range(6):
            bit = pos + i
            if bit // 8 >= size:
                break
            if (v >> i) & 1:
                out[bit // 8] |= 1 << (bit % 8)
        pos += 6
    return bytes(out)


def chunk_to_xml(chunk):
    i = chunk.find(b"VC2!")
    if i < 0:
        raise ValueError("no JUCE XML chunk (VC2!) found")
    (n,) = struct.unpack("<I", chunk[i + 4:i + 8])
    return ET.fromstring(chunk[i + 8:i + 8 + n].rstrip(b"\0").decode("utf-8"))


def load(path):
    data = open(path, "rb").read()
    if data.startswith(b"VC2!") or b"VC2!" in data[:64]:
        return chunk_to_xml(data)
    text = data.decode("utf-8", "replace")
    m = re.search(r'StateString>\s*"(\d+\.[^"]*)"', text)
    if m:
        return chunk_to_xml(juce_b64_decode(m.group(1)))
    m = re.search(r"(\d+\.[.A-Za-z0-9+]{16,})", text)
    if m:
        return chunk_to_xml(juce_b64_decode(m.group(1)))
    # standard base64 (e.g. a VST3 chunk pulled out of a session file)
    raw = base64.b64decode(re.sub(r"\s+", "", text))
    return chunk_to_xml(raw)


def active_values(root):
    props = root.find("Properties")
    active = props.get("activePreset")
    preset = None
    for p in props.findall("Preset"):
        if p.get("preset") == active:
            preset = p
    if preset is None:
        raise ValueError("activePreset %s not found" % active)
    ch = preset.get("activeChannel")
    chan = [c for c in preset.findall("Channel") if c.get("channel") == ch][0]
    vals = {"activePreset": active, "activeChannel": ch}
    for v in chan:
        vals[v.get("property")] = (v.text or "")
    return vals


def shape(root, depth=0, seen=None):
    seen = seen if seen is not None else {}
    key = (depth, root.tag)
    seen[key] = seen.get(key, 0) + 1
    if seen[key] > 2:
        return
    attrs = " ".join('%s="%s"' % kv for kv in root.attrib.items())
    print("  " * depth + "<%s %s>%s" % (root.tag, attrs, (root.text or "").strip()[:40]))
    for c in list(root)[:3]:
        shape(c, depth + 1, seen)
    if len(root) > 3:
        print("  " * (depth + 1) + "... %d children" % len(root))


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    root = load(args[0])
    if "--shape" in args:
        shape(root)
        return 0
    vals = active_values(root)
    keys = None
    if "--keys" in args:
        keys = args[args.index("--keys") + 1].split(",")
    for k in (keys or vals.keys()):
        print("%s\t%s" % (k, vals.get(k, "?")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
