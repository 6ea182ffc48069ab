#!/usr/bin/env bash
# Configures a small project through cmake/PatchedJuce.cmake against a made-up
# framework prefix and patch folder in a temporary folder: a framework file
# changed after a first configure makes the next one lay the copy out again,
# and a hunk that no longer applies exactly where it says (moved by a line, or
# with a line of its context changed) stops the configure, naming the patch
# and the file.
#   tests/patched-juce-configure.sh [SOURCE-FOLDER [CMAKE]]
set -euo pipefail
source_dir="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cmake="${2:-cmake}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
modules="$prefix/share/juce/modules"
config="$prefix/lib/cmake/JUCE-7.0.5"
mkdir -p "$modules/juce_core/text" "$config" "$work/patches" "$work/project"

cat > "$config/JUCEConfig.cmake" <<EOF
set(JUCE_MODULES_DIR "$modules")
EOF
cat > "$config/JUCEConfigVersion.cmake" <<'EOF'
set(PACKAGE_VERSION "7.0.5")
set(PACKAGE_VERSION_COMPATIBLE TRUE)
set(PACKAGE_VERSION_EXACT TRUE)
EOF
printf 'one\ntwo\nthree\nfour\nfive\nsix\nseven\n' > "$modules/juce_core/text/juce_String.cpp"
printf '#pragma once\n' > "$modules/juce_core/juce_core.h"
cat > "$work/patches/0001-juce_core-a-fix.patch" <<'EOF'
A fix to the made-up framework.

--- a/juce_core/text/juce_String.cpp
+++ b/juce_core/text/juce_String.cpp
@@ -2,5 +2,5 @@
 two
 three
-four
+FOUR
 five
 six
EOF
cat > "$work/project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.22)
project(PatchedJuceCheck NONE)
set(SAFFREL_JUCE_PATCHES_DIR "$work/patches")
include("$source_dir/cmake/PatchedJuce.cmake")
EOF

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
copy="$work/build/juce/modules/juce_core/text/juce_String.cpp"
configure() { "$cmake" -S "$work/project" -B "$work/build" "-DCMAKE_PREFIX_PATH=$prefix" > "$work/out" 2>&1; }
applied() { grep -q "JUCE: applied 0001-juce_core-a-fix.patch" "$work/out"; }

configure || fail "the first configure failed: $(cat "$work/out")"
applied || fail "the first configure applied no patch"
grep -qx FOUR "$copy" || fail "the copy is not patched"

configure || fail "a second configure failed"
applied && fail "a configure with nothing changed laid the copy out again"

# A framework file other than juce_core.h changes, as an update of the package
# leaves it: same name, other bytes.
printf 'one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\n' > "$modules/juce_core/text/juce_String.cpp"
touch -d '+2 seconds' "$modules/juce_core/text/juce_String.cpp"
configure || fail "the configure after a framework change failed: $(cat "$work/out")"
applied || fail "a changed framework file did not lay the copy out again"
grep -qx eight "$copy" || fail "the copy does not hold the changed framework file"
grep -qx FOUR "$copy" || fail "the changed framework file is not patched"

# A new framework file, and a change to the package's configuration.
printf 'new\n' > "$modules/juce_core/text/juce_New.h"
configure || fail "the configure after a new framework file failed"
applied || fail "a new framework file did not lay the copy out again"
[[ -f "$work/build/juce/modules/juce_core/text/juce_New.h" ]] || fail "the copy lacks the new framework file"
echo '# another build of the package' >> "$config/JUCEConfigVersion.cmake"
configure || fail "the configure after a package change failed"
applied || fail "a changed package configuration did not lay the copy out again"

# expect_misfit WHAT FRAMEWORK-FILE-TEXT HUNK-MESSAGE: with the framework file
# so, the configure stops and names the patch, the file and the hunk.
expect_misfit() {
    printf '%b' "$2" > "$modules/juce_core/text/juce_String.cpp"
    if configure; then
        fail "a hunk $1 was applied"
    elif ! grep -q "0001-juce_core-a-fix.patch does not apply exactly" "$work/out" ||
         ! grep -qF "juce_core/text/juce_String.cpp: $3" "$work/out"; then
        fail "the message for a hunk $1 names neither the patch nor the file: $(cat "$work/out")"
    fi
}
# A line more above the hunk: patch would apply it a line lower.
expect_misfit "that moved by a line" 'zero\none\ntwo\nthree\nfour\nfive\nsix\nseven\n' \
    "Hunk #1 succeeded at 3 (offset 1 line)"
# A line of the hunk's context changed: patch's default fuzz would apply it.
expect_misfit "whose context changed" 'one\ntwo\nthree\nfour\nfive\nSIX\nseven\n' "Hunk #1 FAILED"

# Put right, the framework configures again.
printf 'one\ntwo\nthree\nfour\nfive\nsix\nseven\n' > "$modules/juce_core/text/juce_String.cpp"
configure || fail "the configure after the framework was put right failed"
applied || fail "the put-right framework was not laid out again"

if ((failures > 0)); then
    exit 1
fi
echo "PatchedJuce configure checks passed"
