#!/bin/sh
# MakeSignedFiles.sh OUT PROGRAM NSIS-SCRIPT ICON VERSION
# Throwaway code-signing material for the signature tests, made afresh on
# every run: a root certificate, two signers below it and one signing
# itself, and copies of the Windows program PROGRAM signed, changed after
# signing, cut short, unsigned, signed by the other signer and self-signed.
# The signers' thumbprints go into OUT/*.sha1 and OUT/*.sha256. Last, an
# installer of the signed program made the way a build with a signing
# certificate makes it (NSIS-SCRIPT signs its uninstaller and itself).
set -eu
out=$1 program=$2 script=$3 icon=$4 version=$5
here=$(cd "$(dirname "$0")" && pwd)
sign=$here/../../packaging/windows/sign-authenticode.sh
rm -rf "$out"
mkdir -p "$out"
cd "$out"

subject() { printf '/CN=%s/O=kelvoVarnhold tests' "$1"; }
cat >signer.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 2 \
  -subj "$(subject 'Test Root')" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
for who in signer other; do
  openssl req -newkey rsa:2048 -nodes -keyout $who.key -out $who.csr -subj "$(subject "Test $who")" 2>/dev/null
  openssl x509 -req -in $who.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
    -extfile signer.ext -out $who.cert 2>/dev/null
  cat $who.cert root.pem >$who.pem
done
openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 2 \
  -subj "$(subject 'Test self')" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
for who in signer other self; do
  cert=$who.cert
  [ -f "$cert" ] || cert=$who.pem
  openssl x509 -in "$cert" -noout -fingerprint -sha1 | sed 's/.*=//' >$who.sha1
  openssl x509 -in "$cert" -noout -fingerprint -sha256 | sed 's/.*=//' >$who.sha256
done

signed_by() {
  cp "$program" "$2"
  sh "$sign" osslsigncode "$1.pem" "$1.key" "" "" "$2"
}
signed_by signer signed.exe
signed_by other other.exe
signed_by self self.exe
cp "$program" unsigned.exe
# One byte in the middle of the program, inside what the signature covers.
cp signed.exe changed.exe
size=$(wc -c <changed.exe)
offset=$((size / 2))
byte=$(od -An -tu1 -j $offset -N1 changed.exe | tr -d ' ')
printf "\\$(printf %03o $(((byte + 1) % 256)))" | dd of=changed.exe bs=1 seek=$offset conv=notrunc 2>/dev/null
# A download that broke off shortly before its end.
head -c $((size - 200)) signed.exe >truncated.exe
# An error page saved under the installer's name.
printf '<html><body>404 Not Found</body></html>\n' >page.exe

printf '#!/bin/sh\nexec sh "%s" osslsigncode "%s" "%s" "" "" "$1"\n' \
  "$sign" "$out/signer.pem" "$out/signer.key" >sign-file.sh
makensis -V1 -INPUTCHARSET UTF8 -WX "-DKELVO_LAUNCHER_EXE=$out/signed.exe" "-DKELVO_ICON=$icon" \
  "-DKELVO_VERSION_DOTTED=$version" "-DKELVO_OUTFILE=$out/signed-installer.exe" \
  "-DKELVO_SIGN_COMMAND=sh \"$out/sign-file.sh\"" "$script" >makensis.log
