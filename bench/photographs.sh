#!/bin/sh
# Times effects on photographs as whole processes (read, effect, write a
# JPEG of quality 95), ours (quill_process_photo) against ImageMagick's
# convert with the filter a user reaches for (-paint 4 for the paintings,
# -charcoal 2 for the sketches, -median 3 for cartoon 1), on the same
# photograph with the same number of threads, run alternately; prints a
# Markdown table of the lower wall time of the runs of each, with the CPU
# time (user + system, every thread) of that run.
#
#   bench/photographs.sh [-b BUILD] [-t THREADS] [-r RUNS] [-s "1 12"] [-p "coffee ..."] [-e "7 4 ..."]
#
# The photographs are skimage's (python3-skimage), scaled to 1 and 12
# megapixels with the program's own bilinear resampling. Without them the
# script says so and times the PhotoLike stand-in instead (see README.md:
# it understates what several effects cost on a photograph). Without
# convert it times ours alone.
set -eu

build=build
threads=7
runs=2
sizes="1 12"
photos="coffee astronaut chelsea"
effects="4 7 15 27 28 16 17 0 1"
while getopts b:t:r:s:p:e: option; do
  case $option in
    b) build=$OPTARG ;;
    t) threads=$OPTARG ;;
    r) runs=$OPTARG ;;
    s) sizes=$OPTARG ;;
    p) photos=$OPTARG ;;
    e) effects=$OPTARG ;;
    *) exit 2 ;;
  esac
done

ours=$build/bench/quill_process_photo
[ -x "$ours" ] || { echo "no $ours: cmake --build $build --target quill_process_photo" >&2; exit 1; }
data=${QUILL_PHOTOGRAPHS:-/usr/lib/python3/dist-packages/skimage/data}
work=$(mktemp -d /tmp/quill-photographs-XXXXXX)
trap 'rm -rf "$work"' EXIT
peer=$(command -v convert || true)
[ -n "$peer" ] || echo "No ImageMagick convert: ours alone." >&2

# Both limited alike: our pool's size, ImageMagick's OpenMP threads.
export QUILL_THREADS=$threads MAGICK_THREAD_LIMIT=$threads OMP_NUM_THREADS=$threads

name_of() {
  case $1 in
    0) echo "Pencil sketch 1" ;; 1) echo "Pencil sketch 2" ;; 3) echo "Pen & Ink sketch 1" ;;
    4) echo "Painting 1" ;; 5) echo "Painting 2" ;; 7) echo "Painting 4" ;; 15) echo "Painting 7" ;;
    16) echo "Oil pastel sketch" ;; 17) echo "Cartoon 1" ;; 20) echo "Painting 8" ;;
    27) echo "Painting 9" ;; 28) echo "Painting 10" ;; 30) echo "Painting 11" ;; *) echo "Effect $1" ;;
  esac
}
peer_of() {
  case $1 in
    0 | 1 | 2 | 3 | 21 | 23 | 24) echo "-charcoal 2" ;;
    17) echo "-median 3" ;;
    *) echo "-paint 4" ;;
  esac
}

# The photographs: name, size in megapixels, file.
list=$work/list
: >"$list"
for photo in $photos; do
  [ -r "$data/$photo.png" ] || continue
  for mp in $sizes; do
    # 3:2 photographs at 1224 x 816 and 4240 x 2828, square ones at 1024 and 3464.
    case $photo in astronaut) w=$((mp == 1 ? 1024 : 3464)); h=$w ;; *) w=$((mp == 1 ? 1224 : 4240)); h=$((mp == 1 ? 816 : 2828)) ;; esac
    "$ours" --resize $w $h "$data/$photo.png" "$work/$photo-$mp.jpg"
    echo "$photo $mp $work/$photo-$mp.jpg ${w}x$h" >>"$list"
  done
done
if [ ! -s "$list" ]; then
  echo "No photograph under $data: timing the PhotoLike stand-in, which understates photographs." >&2
  for mp in $sizes; do
    w=$((mp == 1 ? 1224 : 4240)); h=$((mp == 1 ? 816 : 2828))
    "$ours" --stand-in $w $h "$work/stand-in-$mp.jpg"
    echo "stand-in $mp $work/stand-in-$mp.jpg ${w}x$h" >>"$list"
  done
fi

# time_one OUT COMMAND...: "wall cpu" of one run, in seconds.
time_one() {
  out=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$work/time"
  rm -f "$out"
}
# lower PREVIOUS NEW: the run with the lower wall time.
lower() {
  if [ -z "$1" ]; then echo "$2"; else echo "$1 $2" | awk '{ if ($3 < $1) print $3, $4; else print $1, $2 }'; fi
}

echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); $threads threads each; the lower of $runs runs, run alternately."
echo
echo "| effect | photograph | ours: wall (CPU) | ImageMagick | theirs: wall (CPU) | ours / theirs | threads |"
echo "|---|---|---|---|---|---|---|"
while read -r photo mp file size; do
  for effect in $effects; do
    op=$(peer_of "$effect")
    best_ours="" best_peer=""
    i=0
    while [ $i -lt "$runs" ]; do
      best_ours=$(lower "$best_ours" "$(time_one "$work/ours.jpg" "$ours" "$file" "$effect" "$work/ours.jpg")")
      if [ -n "$peer" ]; then
        # shellcheck disable=SC2086
        best_peer=$(lower "$best_peer" "$(time_one "$work/peer.jpg" "$peer" "$file" $op -quality 95 "$work/peer.jpg")")
      fi
      i=$((i + 1))
    done
    set -- $best_ours
    ow=$1 oc=$2
    if [ -n "$best_peer" ]; then
      set -- $best_peer
      pw=$1 pc=$2
      ratio=$(echo "$ow $pw" | awk '{ printf "%.2f", $1 / $2 }')
      echo "| $(name_of "$effect") | $photo, $mp MP ($size) | $ow s ($oc s) | \`$op\` | $pw s ($pc s) | $ratio | $threads |"
    else
      echo "| $(name_of "$effect") | $photo, $mp MP ($size) | $ow s ($oc s) | - | - | - | $threads |"
    fi
  done
done <"$list"
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
