#!/usr/bin/env python3
"""Print the comparison table from the lines saffrel_in_ardour.lua wrote.

usage: saffrel_report.py OUT.tsv DEFAULTS.tsv DSP.ttl FORMAT
  DEFAULTS.tsv  output of `saffrel-host params` (index, name, default, value, text); may be empty
  DSP.ttl       the LV2 dsp.ttl, used to turn stored choice indices into 0..1 values; may be missing
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import decode_state  # noqa: E402

KEYS = ["bypass", "ampType", "ampGain", "cabType1", "outputVol"]
PHASES = ["after_load", "after_set", "after_preset", "after_reset", "after_reload"]


def read_tsv(path):
    rows = []
    if os.path.exists(path):
        for line in open(path, encoding="utf-8", errors="replace"):
            line = line.rstrip("\n")
            if line:
                rows.append(line.split("\t"))
    return rows


def scale_points(ttl):
    """name -> list of rdf:value of its scale points, in file order"""
    pts = {}
    if not ttl or not os.path.exists(ttl):
        return pts
    text = open(ttl, encoding="utf-8").read()
    for m in re.finditer(r"^plug:(\w+)\n(.*?)\s\.\n", text, re.S | re.M):
        vals = [float(v) for v in re.findall(r"rdf:value\s+([-0-9.eE]+)", m.group(2))]
        if vals:
            pts[m.group(1)] = vals
    return pts


def state_to_unit(name, raw, pts):
    """stored value -> the 0..1 value the host sees for it"""
    if raw in ("true", "false"):
        return 1.0 if raw == "true" else 0.0
    try:
        v = float(raw)
    except ValueError:
        return None
    sp = pts.get(name)
    if sp and len(sp) > 2 and v == int(v) and 0 <= int(v) < len(sp):
        return sp[int(v)]
    return v


def plugin_state(snapshot):
    """decode the plug-in's own state stored in an Ardour snapshot file"""
    text = open(snapshot, encoding="utf-8", errors="replace").read()
    m = re.search(r'<Processor id="(\d+)" name="Corvanta Saffrel"[^>]*type="(lv2|vst3)"', text)
    if not m:
        return None, "no Saffrel processor in snapshot"
    pid, kind = m.group(1), m.group(2)
    if kind == "lv2":
        sd = re.search(r'<lv2 [^>]*state-dir="([^"]+)"', text)
        if not sd:
            return None, "no lv2 state-dir in snapshot"
        path = os.path.join(os.path.dirname(snapshot), "plugins", pid, sd.group(1), "state.ttl")
        return decode_state.active_values(decode_state.load(path)), path
    ch = re.search(r"<chunk>([^<]+)</chunk>", text)
    if not ch:
        return None, "no vst3 chunk in snapshot"
    import base64
    raw = base64.b64decode(ch.group(1))
    return decode_state.active_values(decode_state.chunk_to_xml(raw)), snapshot + " <chunk>"


def fmt(v):
    if v is None:
        return "-"
    if isinstance(v, float):
        return "%.4g" % v
    return str(v)


def main():
    out, defaults_path, ttl, form = sys.argv[1:5]
    rows = read_tsv(out)
    pts = scale_points(ttl)
    defaults = {}
    for r in read_tsv(defaults_path):
        if len(r) >= 3 and r[0].isdigit():
            defaults[r[1]] = float(r[2])

    controls = [r for r in rows if r[0] == "CONTROL"]
    params = [r for r in controls if r[3] in defaults or (not defaults and r[1] == "property")]
    others = [r for r in controls if r not in params]
    values = {}
    for r in rows:
        if r[0] == "VALUE":
            values[(r[1], r[3])] = float(r[4])
    saved = {r[1]: r[2] for r in rows if r[0] == "SAVED"}

    print("== %s: how Ardour exposes the plug-in" % form)
    kinds = sorted(set(r[1] for r in params))
    print("%d of the plug-in's parameters appear as Ardour controls of kind %s" % (len(params), "/".join(kinds) or "-"))
    if defaults:
        missing = [n for n in defaults if n not in [r[3] for r in params]]
        print("plug-in parameters Ardour does not list: %s" % (", ".join(missing) or "none"))
    for r in others:
        print("other control: kind=%s id=%s name=%s normal=%s" % (r[1], r[2], r[3], r[6]))
    for r in rows:
        if r[0] in ("SET", "SET_FAILED", "LOADPRESET", "LOADPRESET_FAILED", "PRESET_LOOKUP", "RESET",
                    "RELOADED", "RELOAD_FAILED", "LASTPRESET", "ERROR"):
            print("step: " + " ".join(r))
    npresets = len([r for r in rows if r[0] == "PRESET"])
    print("presets listed by Ardour's PluginInfo: %d" % npresets)

    if defaults:
        bad = []
        for r in params:
            if abs(float(r[6]) - defaults[r[3]]) > 1e-4:
                bad.append("%s(ardour %s, plug-in %s)" % (r[3], r[6], defaults[r[3]]))
        print("Ardour's default ('normal') vs plug-in default: %d of %d differ %s"
              % (len(bad), len(params), ("- " + ", ".join(bad)) if bad else ""))

    states = {}
    for ph in PHASES:
        if ph in saved and os.path.exists(saved[ph]):
            try:
                states[ph] = plugin_state(saved[ph])
            except Exception as e:  # report, do not hide
                states[ph] = (None, "decode failed: %s" % e)

    print()
    print("== %s: Ardour's value vs the plug-in's own state (0..1; stored value in brackets)" % form)
    head = "%-13s %-10s %10s %18s %6s" % ("phase", "param", "Ardour", "plug-in state", "same")
    print(head)
    print("-" * len(head))
    for ph in PHASES:
        if ph not in saved:
            continue
        st, src = states.get(ph, (None, "no snapshot"))
        for k in KEYS:
            a = values.get((ph, k))
            s_raw = st.get(k) if st else None
            s = state_to_unit(k, s_raw, pts) if s_raw is not None else None
            same = "-" if a is None or s is None else ("yes" if abs(a - s) < 1e-3 else "NO")
            print("%-13s %-10s %10s %18s %6s" % (ph, k, fmt(a), "%s [%s]" % (fmt(s), s_raw), same))
        if st:
            allk = [r[3] for r in params]
            diff = []
            for k in allk:
                a = values.get((ph, k))
                s = state_to_unit(k, st[k], pts) if k in st else None
                if a is None or s is None or abs(a - s) >= 1e-3:
                    diff.append(k)
            print("%-13s %d of %d parameters differ; program %s; state: %s" % (
                "", len(diff), len(allk), st.get("activePreset"), src))
            if diff and len(diff) < len(allk):
                print("%-13s differ: %s" % ("", ", ".join(diff)))
        else:
            print("%-13s plug-in state not available: %s" % ("", src))
    return 0


if __name__ == "__main__":
    sys.exit(main())
