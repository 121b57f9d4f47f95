#!/bin/sh
# Writes the Windows resource script for the files resources.gresource.xml
# lists, so both backends compile the same committed pictures, menus and
# strings: generate-rc.sh <res folder> <output folder> <manifest> <version>
# Pictures and bitmaps are included as they are; each icon's PNG images are
# packed into an .ico; menus and the string table become native MENU and
# STRINGTABLE resources and are kept as text too, for the neutral readers.
set -eu
src=$1
out=$2
manifest=$3
version=$4
export LC_ALL=C
mkdir -p "$out"
rc="$out/resources.rc.new"
rm -f "$out/icons.list"

# Little-endian 16- and 32-bit numbers as raw bytes, through octal escapes
# (the only kind every printf knows), which must sit in the format itself.
# shellcheck disable=SC2059
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# An .ico of PNG images: <ico> <size>:<file>... (sizes of 256 are stored as 0).
make_icon() {
  ico=$1
  shift
  {
    le16 0; le16 1; le16 $#
    offset=$((6 + 16 * $#))
    for entry in "$@"; do
      size=${entry%%:*}
      file=${entry#*:}
      length=$(wc -c <"$file")
      byte=$((size >= 256 ? 0 : size))
      # shellcheck disable=SC2059
      printf "\\$(printf %03o $byte)\\$(printf %03o $byte)\\000\\000"
      le16 1; le16 32; le32 "$length"; le32 "$offset"
      offset=$((offset + length))
    done
    for entry in "$@"; do
      cat "${entry#*:}"
    done
  } >"$ico.new"
  mv "$ico.new" "$ico"
}

# A string inside an .rc string literal: the table's "\n" and "\\" escapes
# mean the same in the .rc, a quote is doubled, and any other backslash
# stands for the character after it, as the neutral reader takes it.
rc_quote_table='
function rcquote(text,    out, i, c, n) {
  out = ""
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (c == "\\" && i < length(text)) {
      n = substr(text, ++i, 1)
      if (n == "n") out = out "\\n"
      else if (n == "\\") out = out "\\\\"
      else if (n == "\"") out = out "\"\""
      else out = out n
    } else if (c == "\\") out = out "\\\\"
    else if (c == "\"") out = out "\"\""
    else out = out c
  }
  return "\"" out "\""
}'
# Menu texts have no escapes of their own.
rc_quote_plain='
function rcquote(text,    out, i, c) {
  out = ""
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (c == "\\") out = out "\\\\"
    else if (c == "\"") out = out "\"\""
    else out = out c
  }
  return "\"" out "\""
}'

menu_block() {
  awk -v id="$1" "$rc_quote_plain"'
    { sub(/\r$/, "") }
    /^ *$/ || /^ *#/ { next }
    {
      match($0, /^ */); depth = RLENGTH / 2
      line = substr($0, RLENGTH + 1)
      while (open > depth) { printf "%*sEND\n", 2 * open, ""; open-- }
      word = line; sub(/ .*/, "", word)
      rest = substr(line, length(word) + 2)
      indent = 2 * (depth + 1)
      if (word == "popup") {
        printf "%*sPOPUP %s\n%*sBEGIN\n", indent, "", rcquote(rest), indent, ""
        open = depth + 1
      } else if (word == "item") {
        item = rest; sub(/ .*/, "", item)
        printf "%*sMENUITEM %s, %s\n", indent, "", rcquote(substr(rest, length(item) + 2)), item
      } else if (word == "separator") {
        printf "%*sMENUITEM SEPARATOR\n", indent, ""
      }
    }
    BEGIN { printf "%s MENU\nBEGIN\n", id; open = 0 }
    END { while (open > 0) { printf "%*sEND\n", 2 * open, ""; open-- }; print "END" }
  ' "$2"
}

string_block() {
  awk "$rc_quote_table"'
    { sub(/\r$/, "") }
    /^#/ || /^$/ { next }
    {
      id = $0; sub(/ .*/, "", id)
      if (id !~ /^[0-9]+$/ || id + 0 < 1 || id + 0 > 65535 || seen[id + 0]++) next
      text = index($0, " ") ? substr($0, index($0, " ") + 1) : ""
      printf "  %d, %s\n", id, rcquote(text)
    }
    BEGIN { print "STRINGTABLE\nBEGIN" }
    END { print "END" }
  ' "$1"
}

{
  echo "// Generated from resources.gresource.xml by res/win32/generate-rc.sh."
  echo "#pragma code_page(65001)"
  echo "1 24 \"$manifest\""
  # The launcher's own version number, shown in the file's properties and
  # read by installers.
  cat <<VERSION
1 VERSIONINFO
FILEVERSION $version,0,0,0
PRODUCTVERSION $version,0,0,0
FILEOS 0x40004
FILETYPE 0x1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "080404b0"
    BEGIN
      VALUE "CompanyName", "The kelvoVarnhold developers"
      VALUE "FileDescription", "kelvoVarnhold"
      VALUE "FileVersion", "$version"
      VALUE "ProductName", "kelvoVarnhold"
      VALUE "ProductVersion", "$version"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x804, 1200
  END
END
VERSION
  sed -n 's|.*<file alias="\([^"]*\)">\([^<]*\)</file>.*|\1 \2|p' "$src/resources.gresource.xml" |
  while read -r alias file; do
    path="$src/$file"
    case $alias in
      PNG/*) echo "${alias#PNG/} PNG \"$path\"" ;;
      BITMAP/*) echo "${alias#BITMAP/} BITMAP \"$path\"" ;;
      MENU/*)
        echo "${alias#MENU/} MENUTEXT \"$path\""
        menu_block "${alias#MENU/}" "$path" ;;
      STRING/table)
        echo "1 STRINGS \"$path\""
        string_block "$path" ;;
      ICON/*) echo "$alias $file" >>"$out/icons.list" ;;
    esac
  done
} >"$rc"

# Icons: one .ico per id, images smallest first.
if [ -f "$out/icons.list" ]; then
  for id in $(sed 's|ICON/\([0-9]*\)/.*|\1|' "$out/icons.list" | sort -un); do
    entries=$(sed -n "s|^ICON/$id/\\([0-9]*\\) \\(.*\\)|\\1:$src/\\2|p" "$out/icons.list" | sort -n)
    # shellcheck disable=SC2086
    make_icon "$out/icon-$id.ico" $entries
    echo "$id ICON \"$out/icon-$id.ico\"" >>"$rc"
  done
  rm -f "$out/icons.list"
fi
mv "$rc" "$out/resources.rc"
