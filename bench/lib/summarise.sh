#!/usr/bin/env bash
# Turns the raw figures of one bench/run into table.md (medians with min and
# max, ratios and goals, and the machine) and ratios.tsv for the chart.
#   summarise.sh RAW_DIR OUT_DIR
set -euo pipefail
raw=$1
out=$2

# "median min max" of a list of numbers on standard input, "- - -" for none.
median_min_max() {
  sort -g | awk '{ v[NR] = $1 } END {
      if (NR == 0) { print "- - -"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      print m, v[1], v[NR] }'
}

# Every value of KEY in a key=value file.
stats() {
  grep -h "^$2=" "$1" 2>/dev/null | cut -d= -f2 | median_min_max
}

# Every repetition of one benchmark in a Google Benchmark CSV file, column
# COLUMN (by its header name); the aggregate lines (_mean, _median) are left out.
bench_stats() {
  [ -s "$1" ] || { echo "- - -"; return; }
  awk -F, -v name="\"$2\"" -v column="$3" '
    /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); if ($i == column) c = i }; next }
    c && $1 == name { print $c }' "$1" | median_min_max
}

# Rates per round of one client in a download_bench log.
download_stats() {
  [ -s "$1" ] || { echo "- - -"; return; }
  awk -v client="$2" '$1 == "round" && $3 == client && $7 == "MiB/s" { print $6 }' "$1" |
    median_min_max
}

# Largest peak resident memory of one client in a download_bench log, KiB.
download_peak() {
  [ -s "$1" ] || { echo "- - -"; return; }
  awk -v client="$2" '$1 == "round" && $3 == client { print $(NF - 1) }' "$1" | median_min_max
}

table=$out/table.md
ratios=$out/ratios.tsv
: >"$ratios"
load=$(cut -d' ' -f1-3 /proc/loadavg)
{
  echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
    "$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1), $(uname -sr);" \
    "load average at the end $load; $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo
  echo "| Figure | Launcher median (min–max) | Baseline median (min–max) | Ratio | Goal |"
  echo "|---|---|---|---|---|"
} >"$table"

# add_row LABEL UNIT SCALE GOAL KIND "OURS" "BASE" [BASE_NAME] [RATIO]
# OURS and BASE are "median min max"; SCALE divides them (1024 turns KiB into
# MiB). KIND is max (the ratio must stay at or below GOAL) or min (reach it);
# a GOAL that is not a number is only written down, and - means none. BASE_NAME goes before the baseline's figure.
# RATIO, when given, is the ratio to show instead of the medians' ratio.
add_row() {
  local label=$1 unit=$2 scale=$3 goal=$4 kind=$5 name=${8:-} paired=${9:-}
  [ "$paired" != "-" ] || paired=
  read -r om omin omax <<<"$6"
  read -r bm bmin bmax <<<"$7"
  if [ "$om" = "-" ] || [ "$bm" = "-" ]; then
    echo "| $label | not measured | not measured | – | $goal |" >>"$table"
    return
  fi
  awk -v l="$label" -v u="$unit" -v s="$scale" -v g="$goal" -v k="$kind" -v n="$name" \
    -v om="$om" -v omin="$omin" -v omax="$omax" -v bm="$bm" -v bmin="$bmin" -v bmax="$bmax" -v pr="$paired" \
    'function fig(m, lo, hi) {
       f = (m / s >= 100) ? "%.0f" : (m / s >= 10) ? "%.1f" : "%.2f"
       if (lo == hi) return sprintf(f " %s", m / s, u)
       return sprintf(f " %s (" f "–" f ")", m / s, u, lo / s, hi / s)
     }
     BEGIN {
      ratio = (pr != "") ? sprintf("%.3f", pr) : (bm == 0) ? "–" : sprintf("%.3f", om / bm)
      goal = (g == "-") ? "–" : (g !~ /^[0-9.]+$/) ? g : ((k == "max") ? "≤ " : "≥ ") g
      printf "| %s | %s | %s%s | %s | %s |\n", l, fig(om, omin, omax), n, fig(bm, bmin, bmax),
        ratio, goal
    }' >>"$table"
  if [[ $goal =~ ^[0-9.]+$ ]]; then
    awk -v l="$label" -v g="$goal" -v k="$kind" -v om="$om" -v bm="$bm" -v pr="$paired" \
      'BEGIN { r = (pr != "") ? pr : (bm != 0) ? om / bm : ""
               if (r != "") printf "%s\t%.4f\t%s\t%s\n", l, r, g, k }' >>"$ratios"
  fi
}

# The median over the runs of each run's own ratio: the launcher's figure
# against the minimal program's taken right after it. What the rest of the
# machine shares with both (library pages other programs map too, the
# load) moves between runs far more than within one, and the medians of
# the two columns can come from runs under different conditions.
paired_ratio() {
  paste -d' ' <(grep -h "^$2=" "$1" 2>/dev/null | cut -d= -f2) \
    <(grep -h "^$4=" "$3" 2>/dev/null | cut -d= -f2) |
    awk 'NF == 2 && $2 != 0 { print $1 / $2 }' | median_min_max | cut -d' ' -f1
}

# row LABEL UNIT SCALE GOAL KIND OURS_FILE OURS_KEY BASE_FILE BASE_KEY
row() {
  add_row "$1" "$2" "$3" "$4" "$5" "$(stats "$6" "$7")" "$(stats "$8" "$9")" "" \
    "$(paired_ratio "$6" "$7" "$8" "$9")"
}

# The start row from the pairs taken for it alone, when there are any.
if [ -s "$raw/start-launcher.txt" ]; then
  row "Start to login screen ($(grep -c '^ready_ms=' "$raw/start-launcher.txt") pairs)" ms 1 1.05 max \
    "$raw/start-launcher.txt" ready_ms "$raw/start-minimal.txt" ready_ms
else
  row "Start to login screen" ms 1 1.05 max "$raw/launcher.txt" ready_ms "$raw/minimal.txt" ready_ms
fi
row "Memory at login, process tree" MiB 1024 1.05 max \
  "$raw/launcher.txt" login_tree_kib "$raw/minimal.txt" login_tree_kib
row "Memory at login, own process" MiB 1024 - max \
  "$raw/launcher.txt" login_self_kib "$raw/minimal.txt" login_self_kib
row "Memory while playing, process tree" MiB 1024 1.08 max \
  "$raw/launcher.txt" game_tree_kib "$raw/minimal-game.txt" game_tree_kib
row "Memory while playing, own process" MiB 1024 - max \
  "$raw/launcher.txt" game_self_kib "$raw/minimal-game.txt" game_self_kib
row "UI thread wakeups at login (10 s idle)" /s 1 "none of ours" max \
  "$raw/launcher.txt" login_wakeups_per_s "$raw/minimal.txt" login_wakeups_per_s
row "UI thread wakeups while playing (10 s idle)" /s 1 "none of ours" max \
  "$raw/launcher.txt" game_wakeups_per_s "$raw/minimal-game.txt" game_wakeups_per_s

# Own process above the minimal program's, at login, per run: the goal is
# at most 10 MiB more. The baseline column is the goal itself.
above=$(paste -d' ' <(grep -h '^login_self_kib=' "$raw/launcher.txt" 2>/dev/null | cut -d= -f2) \
  <(grep -h '^login_self_kib=' "$raw/minimal.txt" 2>/dev/null | cut -d= -f2) |
  awk 'NF == 2 { print $1 - $2 }' | median_min_max)
if [ "$above" != "- - -" ]; then
  read -r am amin amax <<<"$above"
  awk -v m="$am" -v lo="$amin" -v hi="$amax" 'BEGIN {
    printf "| Own process above the minimal program at login | %+.1f MiB (%+.1f–%+.1f) | limit 10 MiB | %.3f | ≤ 1 |\n",
      m / 1024, lo / 1024, hi / 1024, m / 10240 }' >>"$table"
  awk -v m="$am" 'BEGIN { printf "Own process above minimal, of 10 MiB\t%.4f\t1\tmax\n", m / 10240 }' \
    >>"$ratios"
fi

paint=$raw/paint.csv
copy=$(bench_stats "$paint" BM_SurfaceCopy cpu_time)
add_row "Full repaint of the login window" µs 1 2 max "$(bench_stats "$paint" BM_FullRepaint cpu_time)" \
  "$copy" "copy "
add_row "Hover repaint of one button" µs 1 - max "$(bench_stats "$paint" BM_HoverRepaint cpu_time)" \
  "$copy" "copy "
full_allocs=$(bench_stats "$paint" BM_FullRepaint allocs)
hover_allocs=$(bench_stats "$paint" BM_HoverRepaint allocs)
if [ "$full_allocs" != "- - -" ]; then
  echo "| Heap allocations per repaint | full $(cut -d' ' -f1 <<<"$full_allocs"), hover $(cut -d' ' -f1 <<<"$hover_allocs") | copy $(bench_stats "$paint" BM_SurfaceCopy allocs | cut -d' ' -f1) | – | 0 |" >>"$table"
fi

# The time to be gone has an absolute goal: the baseline column is the limit.
if [ -s "$raw/shutdown.txt" ]; then
  add_row "Gone after closing with two slow downloads" ms 1 1 max \
    "$(sed -n 's/^round [0-9]*: \([0-9.]*\) ms$/\1/p' "$raw/shutdown.txt" | median_min_max)" \
    "200 200 200" "limit "
fi

for size in 1m 1g; do
  file=$raw/download-$size.txt
  add_row "Download throughput, $size" MiB/s 1 1.0 min "$(download_stats "$file" downloader)" \
    "$(download_stats "$file" curl)" "curl "
  add_row "Download peak memory, $size" MiB 1024 flat max "$(download_peak "$file" downloader)" \
    "$(download_peak "$file" curl)" "curl "
done

# Where the memory goes while playing: each process of both trees, in start
# order.
breakdown() {
  grep -ho '^game_process_[^=]*' "$1" 2>/dev/null | sort -u | while read -r key; do
    read -r m lo hi <<<"$(stats "$1" "$key")"
    name=${key#game_process_}
    awk -v p="$2" -v n="${name%_kib}" -v m="$m" -v lo="$lo" -v hi="$hi" \
      'BEGIN { printf "| %s | %s | %.1f MiB (%.1f–%.1f) |\n", p, n, m / 1024, lo / 1024, hi / 1024 }'
  done
}
parts=$(breakdown "$raw/launcher.txt" launcher; breakdown "$raw/minimal-game.txt" minimal)
if [ -n "$parts" ]; then
  {
    echo
    echo "While playing, by process (proportional set size, median (min–max)):"
    echo
    echo "| Program | Process (name_Nth) | PSS |"
    echo "|---|---|---|"
    echo "$parts"
  } >>"$table"
fi
