# Sourced by the image benches, which set OURS (a quillmere-process-photo), WORK (a scratch
# directory) and PRESET (the default preset).
#
# bomb FILE [PRESET [LABEL [SIZED]]]: runs the whole pipeline on FILE and prints one line of the
# table: LABEL, the bytes of SIZED (default FILE), wall time, peak RSS and the outcome. A photo
# that goes through is given the estimate of what its processing holds (--estimate) and is a
# miss when its peak passes that; a refused one must fail from its header and is a miss above
# 64 MiB. BOMB_TIMEOUT (seconds, default none) stops a run, a miss too. Misses are counted in
# $misses.
misses=${misses:-0}
REFUSED_KIB=$((64 * 1024))

bomb_header() {
  printf '%-30s %12s %10s %10s  %s\n' "$1" bytes "wall ms" "peak MiB" result
}

# logo FILE: PRESET with FILE as its logo.
logo() {
  echo "$PRESET" | sed "s|{\"kind\":\"text\",\"text\":\"Quillmere Studio\"}|{\"kind\":\"logo\",\"path\":\"$1\"}|"
}

bomb() {
  file=$1
  preset=${2:-$PRESET}
  label=${3:-$(basename "$file")}
  sized=${4:-$file}
  rm -f "$WORK/rss"
  start=$(date +%s%N)
  status=0
  timeout "${BOMB_TIMEOUT:-0}" /usr/bin/time -f %M -o "$WORK/rss" "$OURS" "$file" "$preset" "$WORK/o.jpg" "$WORK/t.jpg" \
    >"$WORK/out" 2>&1 || status=$?
  end=$(date +%s%N)
  peak_kib=$(tail -n 1 "$WORK/rss" 2>/dev/null | grep -E '^[0-9]+$' || echo 0)
  if [ "$status" = 0 ]; then
    estimate=$("$OURS" "$file" "$preset" "$WORK/o.jpg" "$WORK/t.jpg" --estimate)
    verdict=""
    if [ "$peak_kib" -gt $((estimate / 1024)) ]; then verdict="; MISS"; misses=$((misses + 1)); fi
    echo "decoded; estimate $((estimate / 1048576)) MiB$verdict" >"$WORK/out"
  elif [ "$status" = 124 ]; then
    echo "stopped after $BOMB_TIMEOUT s; MISS" >"$WORK/out"
    misses=$((misses + 1))
  elif [ "$peak_kib" -gt "$REFUSED_KIB" ]; then
    echo "MISS: refused after holding more than $((REFUSED_KIB / 1024)) MiB: $(head -c 100 "$WORK/out")" >"$WORK/out"
    misses=$((misses + 1))
  fi
  printf '%-30s %12s %10s %10.1f  %s\n' "$label" "$(wc -c <"$sized")" "$(( (end - start) / 1000000 ))" \
    "$(echo "$peak_kib / 1024" | bc -l)" "$(head -c 140 "$WORK/out")"
}
