#!/usr/bin/env bash
# Turns the raw figures of one bench/run into table.md (medians with min and
# max, ratios and goals, and the machine) and ratios.tsv for the chart.
#   summarise.sh RAW_DIR OUT_DIR
set -euo pipefail
raw=$1
out=$2

# "median min max" of every value of KEY in a key=value file.
stats() {
  grep -h "^$2=" "$1" 2>/dev/null | cut -d= -f2 | sort -g |
    awk '{ v[NR] = $1 } END {
      if (NR == 0) { print "- - -"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      print m, v[1], v[NR] }'
}

table=$out/table.md
ratios=$out/ratios.tsv
: >"$ratios"
{
  echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
    "$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1), $(uname -sr); $(date -u +%Y-%m-%d)"
  echo
  echo "| Figure | Launcher median (min–max) | Baseline median (min–max) | Ratio | Goal |"
  echo "|---|---|---|---|---|"
} >"$table"

# row LABEL UNIT SCALE GOAL KIND OURS_FILE OURS_KEY BASE_FILE BASE_KEY
# SCALE divides the raw values (1024 turns KiB into MiB); KIND is max or min.
row() {
  local label=$1 unit=$2 scale=$3 goal=$4 kind=$5
  read -r om omin omax <<<"$(stats "$6" "$7")"
  read -r bm bmin bmax <<<"$(stats "$8" "$9")"
  if [ "$om" = "-" ] || [ "$bm" = "-" ]; then
    echo "| $label | not measured | not measured | – | $kind $goal |" >>"$table"
    return
  fi
  awk -v l="$label" -v u="$unit" -v s="$scale" -v g="$goal" -v k="$kind" \
    -v om="$om" -v omin="$omin" -v omax="$omax" -v bm="$bm" -v bmin="$bmin" -v bmax="$bmax" \
    'BEGIN {
      r = (bm == 0) ? 0 : om / bm
      sign = (k == "max") ? "≤" : "≥"
      printf "| %s | %.1f %s (%.1f–%.1f) | %.1f %s (%.1f–%.1f) | %.3f | %s %s |\n",
        l, om / s, u, omin / s, omax / s, bm / s, u, bmin / s, bmax / s, r, sign, g
    }' >>"$table"
  awk -v l="$label" -v g="$goal" -v k="$kind" -v om="$om" -v bm="$bm" \
    'BEGIN { if (bm != 0) printf "%s\t%.4f\t%s\t%s\n", l, om / bm, g, k }' >>"$ratios"
}

# plain LABEL TEXT: a figure without a ratio.
plain() {
  echo "| $1 | $2 | | | $3 |" >>"$table"
}

row "Start to login screen" ms 1 1.05 max "$raw/launcher.txt" ready_ms "$raw/minimal.txt" ready_ms
row "Memory at login, process tree" MiB 1024 1.10 max \
  "$raw/launcher.txt" login_tree_kib "$raw/minimal.txt" login_tree_kib
row "Memory at login, own process" MiB 1024 - max \
  "$raw/launcher.txt" login_self_kib "$raw/minimal.txt" login_self_kib
row "Memory while playing, process tree" MiB 1024 1.15 max \
  "$raw/launcher.txt" game_tree_kib "$raw/minimal-game.txt" game_tree_kib
row "Memory while playing, own process" MiB 1024 - max \
  "$raw/launcher.txt" game_self_kib "$raw/minimal-game.txt" game_self_kib
row "UI thread wakeups/s at login (10 s idle)" /s 1 - max \
  "$raw/launcher.txt" login_wakeups_per_s "$raw/minimal.txt" login_wakeups_per_s
row "UI thread wakeups/s while playing (10 s idle)" /s 1 - max \
  "$raw/launcher.txt" game_wakeups_per_s "$raw/minimal-game.txt" game_wakeups_per_s

# Own process above the minimal program's, at login: the goal is 15 MiB.
read -r selfm _ _ <<<"$(stats "$raw/launcher.txt" login_self_kib)"
read -r basem _ _ <<<"$(stats "$raw/minimal.txt" login_self_kib)"
if [ "$selfm" != "-" ] && [ "$basem" != "-" ]; then
  plain "Own process above the minimal program at login" \
    "$(awk -v a="$selfm" -v b="$basem" 'BEGIN { printf "%+.1f MiB", (a - b) / 1024 }')" "≤ +15 MiB"
fi

if [ -s "$raw/paint.csv" ]; then
  # Google Benchmark CSV: name,iterations,real_time,cpu_time,time_unit,...
  median_of() { grep "^\"$1_median\"" "$raw/paint.csv" | cut -d, -f3; }
  full=$(median_of "BM_FullRepaint")
  hover=$(median_of "BM_HoverRepaint")
  copy=$(median_of "BM_SurfaceCopy")
  if [ -n "$full" ] && [ -n "$copy" ]; then
    awk -v f="$full" -v h="$hover" -v c="$copy" 'BEGIN {
      printf "| Full repaint of the login window | %.1f µs | copy of the surface %.1f µs | %.3f | ≤ 3 |\n", f / 1000, c / 1000, f / c
      if (h != "") printf "| Hover repaint of one button | %.1f µs | copy of the surface %.1f µs | %.3f | |\n", h / 1000, c / 1000, h / c
    }' >>"$table"
    awk -v f="$full" -v c="$copy" 'BEGIN { printf "Full repaint vs copy\t%.4f\t3\tmax\n", f / c }' >>"$ratios"
  fi
  allocs=$(grep -o '"BM_FullRepaint_median".*' "$raw/paint.csv" | grep -o 'allocations[^,]*' | head -1 || true)
  [ -z "$allocs" ] || plain "Heap allocations per repaint" "$allocs" "0"
fi

if [ -s "$raw/shutdown.txt" ]; then
  read -r sm smin smax <<<"$(stats "$raw/shutdown.txt" shutdown_ms_median) $(stats "$raw/shutdown.txt" shutdown_ms_min | cut -d' ' -f1) $(stats "$raw/shutdown.txt" shutdown_ms_max | cut -d' ' -f1)"
  plain "Gone after closing with two slow downloads" "$sm ms ($smin–$smax)" "≤ 200 ms"
fi

for size in 1m 1g; do
  file=$raw/download-$size.txt
  [ -s "$file" ] || continue
  line=$(grep '^median downloader' "$file" || true)
  peak=$(grep '^peak resident memory' "$file" || true)
  ratio=$(sed -n 's/.*ratio \([0-9.]*\).*/\1/p' <<<"$line")
  [ -n "$ratio" ] || continue
  echo "| Download throughput, $size | ${line#median } | ${peak#peak resident memory: } | $ratio | ≥ 0.95 |" >>"$table"
  printf "Download throughput, %s\t%s\t0.95\tmin\n" "$size" "$ratio" >>"$ratios"
done
