#!/bin/sh
# sign-authenticode.sh OSSLSIGNCODE CERT KEY PASSWORD-FILE TIMESTAMP-URL FILE
# Gives the Windows program FILE an Authenticode signature (SHA-256) made
# with CERT: a PEM certificate with its chain and the PEM private key KEY,
# or a PKCS#12 file (.p12/.pfx) and KEY empty. PASSWORD-FILE and
# TIMESTAMP-URL may be empty. FILE is replaced only once it is signed.
set -eu
[ $# -eq 6 ] || { echo "usage: $0 OSSLSIGNCODE CERT KEY PASSWORD-FILE TIMESTAMP-URL FILE" >&2; exit 2; }
tool=$1 cert=$2 key=$3 password=$4 timestamp=$5 file=$6

set -- sign -h sha256 -n kelvoVarnhold
case $cert in
  *.p12 | *.pfx) set -- "$@" -pkcs12 "$cert" ;;
  *) set -- "$@" -certs "$cert" -key "$key" ;;
esac
[ -z "$password" ] || set -- "$@" -readpass "$password"
[ -z "$timestamp" ] || set -- "$@" -ts "$timestamp"

signed="$file.signing"
rm -f "$signed"
if ! "$tool" "$@" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
  cat "$signed.log" >&2
  rm -f "$signed" "$signed.log"
  echo "sign-authenticode: signing $file failed" >&2
  exit 1
fi
rm -f "$signed.log"
mv "$signed" "$file"
