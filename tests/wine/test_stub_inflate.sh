#!/usr/bin/env bash
# The decoder as the stub ships it (tools/inflate_probe.exe, built with the
# stub's code options, its fast rounds in i386 assembly) against zlib: zlib's
# streams of several kinds, levels, strategies and window sizes, and fixed
# blocks that reach the whole 32 KB back, each decodes to its sample; the
# same streams with bits flipped or cut short decode, as far as they go, to
# what zlib gives.
source "$(dirname "$0")/lib.sh"
wine_test_init tools/inflate_probe.exe

"$WINE_RUN" "$TOOLS/inflate_probe.exe" </dev/null >"$TEST_TMP/transcript" 2>"$TEST_TMP/wine.log"
DRIVE_EXIT=$?
expect_exit 0
grep -q "^[0-9]* streams, 0 wrong" "$TEST_TMP/transcript" || fail "$(cat "$TEST_TMP/transcript")"
pass
