#!/usr/bin/env bash
# Builds the benchmarks and the plot program, runs every benchmark briefly and times whole plots
# of the A0 sample; prints a markdown table on standard output (build output goes to stderr).
#   KERVO_BUILD_DIR  build tree (default: build/ of the repository)
#   KERVO_MIN_TIME   seconds each benchmark case runs at least (default 0.2)
#   KERVO_PLOT_RUNS  runs of each plot, the fastest kept (default 3)
#   KERVO_PLOT       plot program to time (default: Vendrak/kervo-plot of the build tree; the
#                    series program Vendrak/kervo-plot-14 plots the same default deliverable
#                    and builds without the other seven series)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KERVO_BUILD_DIR:-$root/build}
min_time=${KERVO_MIN_TIME:-0.2}
benches=(pictor_bench bench_rendering_library band_bench raster_bench draw_bench)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >&2
ninja -C "$build" "${benches[@]}" >&2
plot_program=${KERVO_PLOT:-$build/Vendrak/kervo-plot}
plot_built=yes
# A0 roll paper is a size of printer variants 1 and 2; the shipped configuration is variant 0.
a0_page=(--set Device_ID=1 --media A0_Roll_Paper_Portrait --rotate)
ninja -C "$build" "Vendrak/$(basename "$plot_program")" >&2 || plot_built=no

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
     "load average $(cut -d' ' -f1-3 /proc/loadavg) at $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "| benchmark | time per iteration | rate |"
echo "|---|---|---|"
for b in "${benches[@]}"; do
  (cd "$build/bench" && "./$b" --benchmark_min_time="$min_time" --benchmark_format=json \
      --benchmark_out="$work/$b.json" >/dev/null 2>"$work/$b.err") ||
    echo "| $b | failed: $(tail -n1 "$work/$b.err") | |"
  [ -s "$work/$b.json" ] && python3 "$root/bench/table.py" "$work/$b.json"
done

# One whole plot, KERVO_PLOT_RUNS times (default 3), the fastest kept: wall and processor time
# (user and system) and peak resident memory of the process, from /usr/bin/time -v. On a shared
# machine other work slows single runs by a third or more; the fastest run is the plot's own cost.
plot() {
  local label=$1 drawing=$2
  shift 2
  if [ "$plot_built" = no ]; then
    echo "| $label | kervo-plot did not build | | | |"
    return
  fi
  local best="" line="" run status
  for ((run = 0; run < ${KERVO_PLOT_RUNS:-3}; ++run)); do
    status=0
    /usr/bin/time -v -o "$work/time.txt" "$plot_program" --quiet "${a0_page[@]}" \
        --output "$work/out.prn" "$@" "$drawing" 2>"$work/plot.err" || status=$?
    if [ "$status" -ne 0 ]; then
      echo "| $label | failed (exit $status): $(grep -v '^Command' "$work/plot.err" | tail -n1) | | | |"
      return
    fi
    local wall rss cpu
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.2f s", t }' "$work/time.txt")
    local seconds
    seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }' <<<"$wall")
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
      line="| $label | $wall | $cpu | $((rss / 1024)) MB | $(stat -c %s "$work/out.prn") bytes |"
    fi
  done
  echo "$line"
}

# An A0 sheet with nothing on it but a dot in two corners: the page is A0 and almost nothing is drawn.
point() { printf '0\nPOINT\n8\n0\n10\n%s\n20\n%s\n30\n0.0\n' "$1" "$2"; }
{ printf '0\nSECTION\n2\nENTITIES\n'; point 0.0 0.0; point 1189.0 841.0; printf '0\nENDSEC\n0\nEOF\n'; } >"$work/empty.dxf"

sample=$root/samples/bench/a0_bench.dxf
echo
echo "| end to end (kervo-plot, A0) | wall | processor | peak resident | printer data |"
echo "|---|---|---|---|---|"
plot "A0 sample, 720 dpi, true colour" "$sample" --resolution 720 --color truecolor
plot "A0 sample, 720 dpi, palette" "$sample" --resolution 720 --color palette
plot "A0 sample, 720 dpi, bitonal" "$sample" --resolution 720 --color bitonal
plot "A0 sample, 360 dpi, true colour" "$sample" --resolution 360 --color truecolor
plot "empty A0 page, 720 dpi, true colour" "$work/empty.dxf" --resolution 720 --color truecolor

# ---- Peer: a general page-description interpreter rendering the same A0 drawing ----------------
# The drawing with one pen for every line, as DXF for kervo-plot and as PostScript for Debian's
# ghostscript (installed here when missing; a benchmark-only dependency). Both write their printer
# data to a file; each figure is the fastest of KERVO_PLOT_RUNS runs, all in this one run.
if ! command -v gs >/dev/null 2>&1; then
  sudo_=""; [ "$(id -u)" -ne 0 ] && sudo_=sudo
  { $sudo_ apt-get update && $sudo_ apt-get install -y ghostscript; } >&2 || true
fi

# best_of COMMAND...: sets best_s (wall seconds), best_line (wall, processor, peak resident).
best_of() {
  best_s="" best_line=""
  local run status wall rss cpu seconds
  for ((run = 0; run < ${KERVO_PLOT_RUNS:-3}; ++run)); do
    status=0
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/peer.err" || status=$?
    if [ "$status" -ne 0 ]; then
      best_s="" best_line="failed (exit $status): $(grep -v '^Command' "$work/peer.err" | tail -n1) | | "
      return
    fi
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ { t += $2 } END { printf "%.2f s", t }' "$work/time.txt")
    seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }' <<<"$wall")
    if [ -z "$best_s" ] || awk -v a="$seconds" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$seconds
      best_line="$wall | $cpu | $((rss / 1024)) MB"
    fi
  done
}

ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }' || echo "-"; }

echo
echo "| peer (A0, one pen) | wall | processor | peak resident | kervo-plot / gs stcolor | kervo-plot / gs ppmraw |"
echo "|---|---|---|---|---|---|"
gs_ok=yes
command -v gs >/dev/null 2>&1 || gs_ok=no
for pen in 25 70; do
  dxf=$root/samples/bench/a0_pen$pen.dxf ps=$root/samples/bench/a0_pen$pen.ps
  for res in 720 360; do
    declare -A gs_s=()
    if [ "$gs_ok" = yes ]; then
      for device in stcolor ppmraw; do
        [ "$res" = 360 ] && [ "$device" = ppmraw ] && continue
        best_of gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=$device -r$res -sOutputFile="$work/gs.out" "$ps"
        gs_s[$device]=$best_s
        echo "| 0.${pen} mm pen, $res dpi: gs $device | $best_line | | |"
        rm -f "$work/gs.out"
      done
    fi
    colors=(truecolor palette bitonal)
    [ "$res" = 360 ] && colors=(truecolor)
    for color in "${colors[@]}"; do
      if [ "$plot_built" = no ]; then
        echo "| 0.${pen} mm pen, $res dpi, $color: kervo-plot did not build | | | | | |"
        continue
      fi
      best_of "$plot_program" --quiet "${a0_page[@]}" --output "$work/out.prn" \
          --resolution $res --color $color "$dxf"
      echo "| 0.${pen} mm pen, $res dpi, $color: kervo-plot | $best_line | $(ratio "$best_s" "${gs_s[stcolor]:-}") |" \
           "$(ratio "$best_s" "${gs_s[ppmraw]:-}") |"
    done
    unset gs_s
  done
done
[ "$gs_ok" = yes ] || echo "(ghostscript is not installed: no peer figures)"

# ---- Fills: one page-sized fill, many times over -------------------------------------------------
# A block of one SOLID covering an A4 page inserted 10 x 10 at one place against inserted once, and
# PostScript filling the same page 100 times against once (bench/make_cases.py writes both); the
# cost of one fill is (t100 - t1) / 99 of the fastest runs, beside gs ppmraw's in the same run.
python3 "$root/bench/make_cases.py" fills 1 "$work/fills1.dxf" "$work/fills1.ps"
python3 "$root/bench/make_cases.py" fills 100 "$work/fills100.dxf" "$work/fills100.ps"
per_fill() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 99 * 1000 }'; }
fill_ratio() { [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }' || echo "-"; }
echo
echo "| fills (A4, 360 dpi) | 1 fill | 100 fills | one fill | kervo-plot / gs ppmraw |"
echo "|---|---|---|---|---|"
gs_fill=""
if [ "$gs_ok" = yes ]; then
  best_of gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r360 -sOutputFile="$work/gs.out" "$work/fills1.ps"
  gs1=$best_s
  best_of gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r360 -sOutputFile="$work/gs.out" "$work/fills100.ps"
  gs100=$best_s
  rm -f "$work/gs.out"
  if [ -n "$gs1" ] && [ -n "$gs100" ]; then
    gs_fill=$(per_fill "$gs1" "$gs100")
    echo "| gs ppmraw | $gs1 s | $gs100 s | $gs_fill ms | |"
  else
    echo "| gs ppmraw | failed | | | |"
  fi
fi
for color in truecolor palette bitonal; do
  if [ "$plot_built" = no ]; then
    echo "| kervo-plot, $color: did not build | | | | |"
    continue
  fi
  fill_page=(--quiet --media A4_Roll_Paper_Portrait --resolution 360 --color $color --output "$work/out.prn")
  best_of "$plot_program" "${fill_page[@]}" "$work/fills1.dxf"
  t1=$best_s
  best_of "$plot_program" "${fill_page[@]}" "$work/fills100.dxf"
  t100=$best_s
  if [ -z "$t1" ] || [ -z "$t100" ]; then
    echo "| kervo-plot, $color | failed | | | |"
    continue
  fi
  one=$(per_fill "$t1" "$t100")
  echo "| kervo-plot, $color | $t1 s | $t100 s | $one ms | $(fill_ratio "$one" "$gs_fill") |"
done

# ---- Large drawings: many short lines, as a big site plan or map has them ----------------------
# Random lines of up to 7 mm on A0, in the default pen (0.25 mm in the PostScript), turned to lie
# along the portrait A0 page at the size gs draws them on a page of their extents (a landscape
# drawing fitted unturned would be drawn at 0.71 of it); samples/make_samples.py --bench writes them
# (not kept in git). Memory per line: the growth of the peak from 900,000 to 1,500,000 lines at one
# resolution.
lines_dir=$root/samples/bench
if [ ! -f "$lines_dir/lines_900k.dxf" ] || [ ! -f "$lines_dir/lines_900k.ps" ] || [ ! -f "$lines_dir/lines_1500k.dxf" ]; then
  python3 "$root/samples/make_samples.py" --bench >&2
fi
large_page=(--set Device_ID=1 --media A0_Roll_Paper_Portrait --rotate --color truecolor)
echo
echo "| large drawing (A0, default pen) | wall | processor | peak resident | kervo-plot / gs stcolor | kervo-plot / gs ppmraw |"
echo "|---|---|---|---|---|---|"
for res in 360 720; do
  declare -A gs_s=()
  if [ "$gs_ok" = yes ]; then
    for device in stcolor ppmraw; do
      best_of gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=$device -r$res -sOutputFile="$work/gs.out" "$lines_dir/lines_900k.ps"
      gs_s[$device]=$best_s
      echo "| 900,000 lines, $res dpi: gs $device | $best_line | | |"
      rm -f "$work/gs.out"
    done
  fi
  declare -A peak=()
  for count in 900 1500; do
    if [ "$plot_built" = no ]; then
      echo "| ${count}k lines, $res dpi: kervo-plot did not build | | | | | |"
      continue
    fi
    best_of "$plot_program" --quiet "${large_page[@]}" --output "$work/out.prn" --resolution $res \
        "$lines_dir/lines_${count}k.dxf"
    peak[$count]=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    if [ "$count" = 900 ]; then
      echo "| 900,000 lines, $res dpi: kervo-plot | $best_line | $(ratio "$best_s" "${gs_s[stcolor]:-}") |" \
           "$(ratio "$best_s" "${gs_s[ppmraw]:-}") |"
    else
      echo "| 1,500,000 lines, $res dpi: kervo-plot | $best_line | | |"
    fi
  done
  if [ -n "${peak[900]:-}" ] && [ -n "${peak[1500]:-}" ]; then
    echo "| memory per line at $res dpi (peaks of the last runs) | | | $(( (peak[1500] - peak[900]) * 1024 / 600000 )) bytes | | |"
  fi
  unset gs_s peak
done
