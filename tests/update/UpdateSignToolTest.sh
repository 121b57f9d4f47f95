#!/bin/sh
# kelvo-update-sign as an operator uses it: a key pair, a signature that
# verifies, and one that no longer does once a byte changed. The secret key
# is readable by its owner only and never replaced by a second keygen.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

public=$("$tool" keygen "$work/operator.key")
echo "$public" | grep -Eq '^[0-9a-f]{64}$' || fail "public key is not 64 hex digits: $public"
[ "$(stat -c %a "$work/operator.key")" = 600 ] || fail "secret key is readable by others"
[ "$("$tool" public "$work/operator.key")" = "$public" ] || fail "public key not derived again"
if "$tool" keygen "$work/operator.key" >/dev/null 2>&1; then fail "keygen replaced a key"; fi

printf '#!/bin/sh\necho installing\n' > "$work/kelvo_vhld.exe"
"$tool" sign "$work/operator.key" "$work/kelvo_vhld.exe"
[ "$(stat -c %s "$work/kelvo_vhld.exe.sig")" = 64 ] || fail "signature is not 64 bytes"
"$tool" verify "$public" "$work/kelvo_vhld.exe" || fail "a fresh signature does not verify"

printf 'x' >> "$work/kelvo_vhld.exe"
if "$tool" verify "$public" "$work/kelvo_vhld.exe" 2>/dev/null; then fail "a changed file verifies"; fi
if "$tool" sign "$work/missing.key" "$work/kelvo_vhld.exe" 2>/dev/null; then fail "signed without a key"; fi
status=0
"$tool" >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "a wrong command line gave $status, not 2"
echo "ok"
