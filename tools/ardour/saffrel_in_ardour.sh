#!/bin/bash
# Load the Saffrel LV2 or VST3 bundle into Debian's Ardour 7 headless (luasession,
# "None (Dummy)" backend) and print what Ardour holds for its parameters versus what
# the plug-in itself holds (its saved state), after load / a set / a preset / a reset
# and after reopening the session.
#
# usage: saffrel_in_ardour.sh BUNDLE.lv2|BUNDLE.vst3 [--set KEY=VALUE] [--program K]
#                             [--host PATH/saffrel-host] [--ttl PATH/dsp.ttl] [--keep DIR]
#   --host  prints the plug-in's own defaults next to Ardour's (default: the build's, build/release/tools/host/saffrel-host)
#   --ttl   LV2 dsp.ttl used to map stored choice indices to 0..1 (default: the bundle's,
#           or the sibling LV2 bundle for a VST3 bundle)
#   --keep  keep the temporary HOME/session/logs in DIR (default: a mktemp folder, kept)
# exit status: 0 ok, 2 usage, 3 Ardour not installed, 4 Ardour run failed
set -u

die() { echo "saffrel_in_ardour: $*" >&2; exit "${2:-2}"; }

here=$(cd "$(dirname "$0")" && pwd)
bundle="" set_kv="ampGain=0.8" program=3 host="$here/../../build/release/tools/host/saffrel-host" ttl="" keep=""
while [ $# -gt 0 ]; do
	case "$1" in
		--set) set_kv="$2"; shift 2 ;;
		--program) program="$2"; shift 2 ;;
		--host) host="$2"; shift 2 ;;
		--ttl) ttl="$2"; shift 2 ;;
		--keep) keep="$2"; shift 2 ;;
		-h|--help) sed -n 2,14p "$0"; exit 0 ;;
		*) [ -z "$bundle" ] || die "more than one bundle given"; bundle="$1"; shift ;;
	esac
done
[ -n "$bundle" ] || die "no bundle given (usage: $0 BUNDLE.lv2|BUNDLE.vst3)"
[ -d "$bundle" ] || die "not a directory: $bundle"
bundle=$(cd "$bundle" && pwd)

luabin=$(command -v ardour7-lua || true)
[ -n "$luabin" ] || [ ! -x /usr/lib/ardour7/luasession ] || luabin=/usr/lib/ardour7/luasession
[ -n "$luabin" ] || die "Ardour 7 is not installed (no ardour7-lua). Install it with:
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ardour" 3
command -v python3 >/dev/null || die "python3 is needed to decode the plug-in state" 3

case "$bundle" in
	*.lv2) fmt=LV2 ;;
	*.vst3) fmt=VST3 ;;
	*) die "bundle must end in .lv2 or .vst3: $bundle" ;;
esac

work=${keep:-$(mktemp -d "${TMPDIR:-/tmp}/saffrel-ardour.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work/home" "$work/plugins" "$work/session" "$work/out.tsv"
mkdir -p "$work/home/.config/ardour7" "$work/plugins"
# a fresh HOME: no ~/.lv2, ~/.vst3, plug-in cache or Ardour preferences from the user.
# The dummy backend is hidden from the backend list unless this option is off.
cat > "$work/home/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF
# copy the bundle so a rebuild during the run cannot change it, and so the search
# path holds only this bundle
cp -a "$bundle" "$work/plugins/"
copied="$work/plugins/$(basename "$bundle")"

export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
export SAFFREL_FORMAT=$fmt SAFFREL_SESSDIR="$work/session" SAFFREL_OUT="$work/out.tsv"
export SAFFREL_SET_KEY="${set_kv%%=*}" SAFFREL_SET_VALUE="${set_kv#*=}" SAFFREL_PROGRAM=$program
if [ $fmt = LV2 ]; then
	export LV2_PATH="$work/plugins"
	unset VST3_PATH
	# the plug-in subject is the one typed lv2:Plugin in the manifest
	uri=$(awk '/^<[^>]*>$/ {s=$0} /a lv2:Plugin/ {gsub(/[<>]/,"",s); print s; exit}' "$copied/manifest.ttl")
	[ -n "$uri" ] || die "no lv2:Plugin found in $copied/manifest.ttl"
	export SAFFREL_ID="$uri"
	[ -n "$ttl" ] || ttl="$copied/dsp.ttl"
else
	export VST3_PATH="$work/plugins" LV2_PATH="$work/empty-lv2"
	mkdir -p "$LV2_PATH"
	export SAFFREL_ID=""
	[ -n "$ttl" ] || ttl="$(dirname "$bundle")/../LV2/$(basename "$bundle" .vst3).lv2/dsp.ttl"
	# luasession only reads the VST3 cache; Ardour's scanner writes it (the GUI runs
	# this on its plug-in scan)
	LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$copied" \
		> "$work/vst3-scan.log" 2>&1 || die "ardour-vst3-scanner failed, see $work/vst3-scan.log" 4
fi

echo "# work folder: $work"
echo "# bundle: $bundle ($fmt), copied to $copied"
ls -l --time-style=full-iso "$bundle" | sed 's/^/#   /'
timeout 120 "$luabin" "$here/saffrel_in_ardour.lua" > "$work/ardour.log" 2>&1
rc=$?
if [ $rc -ne 0 ] || ! grep -q '^DONE' "$work/out.tsv" 2>/dev/null; then
	echo "# Ardour run failed (exit $rc); last lines of $work/ardour.log:" >&2
	tail -20 "$work/ardour.log" >&2
	grep '^ERROR' "$work/out.tsv" >&2 2>/dev/null
	exit 4
fi
echo "# Ardour's messages (luasession):"
grep -v '^\s*$' "$work/ardour.log" | sed 's/^/#   /'

defaults="$work/defaults.tsv"
if [ -x "$host" ]; then "$host" params > "$defaults" 2>/dev/null || : > "$defaults"; else : > "$defaults"; fi
python3 "$here/saffrel_report.py" "$work/out.tsv" "$defaults" "$ttl" "$fmt"
