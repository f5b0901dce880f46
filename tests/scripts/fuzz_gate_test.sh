#!/usr/bin/env bash
# The fuzzing step of the test command fails the run when a harness fails, names the harness and
# prints its failing input, and leaves nothing in the work tree.
#   fuzz_gate_test.sh <source folder>
set -euo pipefail
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Stand-ins for harnesses: one that passes, one that finds a crash as libFuzzer reports one (an
# input written under -artifact_prefix, exit 1), one that dies without writing anything.
mkdir "$tmp/bin"
cat >"$tmp/bin/fuzz_ini" <<'HARNESS'
#!/usr/bin/env bash
echo "stat::number_of_executed_units: 12"
HARNESS
cat >"$tmp/bin/fuzz_vcard" <<'HARNESS'
#!/usr/bin/env bash
for a; do case "$a" in -artifact_prefix=*) prefix=${a#-artifact_prefix=} ;; esac; done
printf 'BEGIN:VCARD\r\n\0\xff' >"${prefix}crash-0123"
echo "check failed: a text reads back" >&2
exit 1
HARNESS
cat >"$tmp/bin/fuzz_photo" <<'HARNESS'
#!/usr/bin/env bash
echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow" >&2
exit 77
HARNESS
chmod +x "$tmp/bin/"*
before=$(git -C "$src" status --porcelain --ignored)

FUZZ_BIN="$tmp/bin" FUZZ_SECONDS=1 "$src/scripts/fuzz" ini >"$tmp/pass.log" 2>&1 ||
  fail "a passing harness failed the run: $(cat "$tmp/pass.log")"

status=0
FUZZ_BIN="$tmp/bin" FUZZ_SECONDS=1 "$src/scripts/fuzz" ini vcard photo >"$tmp/fail.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "a failing harness let the run pass"
grep -q "FAILED: fuzz_vcard" "$tmp/fail.log" || fail "the failing harness is not named"
grep -q "FAILED: fuzz_photo" "$tmp/fail.log" || fail "a harness that died is not named"
grep -q "FAILED: fuzz_ini" "$tmp/fail.log" && fail "a passing harness is named as failed"
grep -q "check failed: a text reads back" "$tmp/fail.log" || fail "the harness's message is not shown"
printf 'BEGIN:VCARD\r\n\0\xff' | base64 -w 76 >"$tmp/expected"
grep -qxF "$(cat "$tmp/expected")" "$tmp/fail.log" || fail "the failing input is not printed: $(cat "$tmp/fail.log")"
[ "$(git -C "$src" status --porcelain --ignored)" = "$before" ] || fail "the run left files in the work tree"
echo "fuzz gate: 1 passed, 0 failed"
