# Shared by the run benchmarks (sourced): the time a command takes to show the program's window.
bench_dir=$(mktemp -d)
trap 'rm -rf "$bench_dir"' EXIT

# Seconds from starting the command to the "window shown" line of a fresh observation log, with a
# fresh home folder; then the command's whole process group is ended. Fails when it ends first.
to_window() {
  log="$bench_dir/log"
  home="$bench_dir/home"
  rm -rf "$home"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  : >"$log"
  start=$(date +%s.%N)
  HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    BRINDLECOTE_TEST_LOG="$log" setsid "$@" >"$bench_dir/out" 2>&1 &
  pid=$!
  until grep -q "window shown" "$log"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "bench: $* ended before showing the window" >&2
      cat "$bench_dir/out" >&2
      return 1
    fi
    sleep 0.02
  done
  end=$(date +%s.%N)
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
