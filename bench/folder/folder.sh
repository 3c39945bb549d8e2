#!/bin/bash
# Folder and Git commands against the tools a user would otherwise run, side by side in one run:
#   folder_tree on a generated tree of 60,000 entries with nested .gitignore files, against
#     `rg --files --hidden` and `git ls-files -co --exclude-standard` on the same tree;
#   git_log pages, git_churn 60 and git_commit against the bare git commands they run (started
#     the way our git runner starts them, with the same time limit, and from the shell);
#   folder_read of 800 files of 100 KB against `cat` of the same files.
# Each pair runs interleaved REPEAT times (default 9); the figures are medians, and the ratio
# is ours over the reference (below 1: we are faster). The git rows through the same spawner
# have a goal (at most 1.10 times the bare git runs): the script prints it on each of those rows
# and exits with status 1 when one misses it. Fixtures live in a temporary folder
# outside the checkout. Builds the driver first (default preset, benchmarks on) unless BIN
# names one already built.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${BIN:-}" ]; then
  cmake --preset default -DBRINDLECOTE_BENCH=ON >/dev/null
  cmake --build --preset default -j 3 --target bench_folder
  BIN=build/bench/folder/bench_folder
fi
REPEAT=${REPEAT:-9}
RUNS=${RUNS:-10}
[ -x "$BIN" ] || { echo "$BIN is not a program"; exit 1; }
command -v rg >/dev/null || { echo "ripgrep (rg) is needed"; exit 1; }
TMP=$(mktemp -d /tmp/brindlecote-bench-XXXXXX)
trap 'rm -rf "$TMP"' EXIT
export HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config" GIT_CONFIG_NOSYSTEM=1
mkdir -p "$XDG_CONFIG_HOME"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
MISSED=0
# time_pair NAME "our command" "reference command" [GOAL]: prints medians in ms and the ratio,
# and with GOAL whether the ratio is at most GOAL (a miss makes the script's status 1).
time_pair() {
  local name=$1 ours=$2 ref=$3 goal=${4:-} a b t
  : >"$TMP/a"; : >"$TMP/b"
  for _ in $(seq "$REPEAT"); do
    t=$(now); eval "$ours" >/dev/null; a=$(( $(now) - t )); echo "$a" >>"$TMP/a"
    t=$(now); eval "$ref" >/dev/null; b=$(( $(now) - t )); echo "$b" >>"$TMP/b"
  done
  a=$(median <"$TMP/a"); b=$(median <"$TMP/b")
  awk -v n="$name" -v a="$a" -v b="$b" -v g="$goal" 'BEGIN {
    printf "%-44s ours %8.1f ms  reference %8.1f ms  ratio %.2f", n, a/1e6, b/1e6, a/b
    if (g != "") printf "  goal <= %.2f %s", g, (a/b <= g ? "met" : "MISSED")
    printf "\n"
    exit (g != "" && a/b > g)
  }' || MISSED=1
}

echo "generating fixtures in $TMP"
# The tree: 20 top folders x 10 subfolders, each with files, a .gitignore and an ignored
# build folder; about 60,000 entries on disk.
TREE="$TMP/tree"
mkdir -p "$TREE"
git init -q "$TREE"
printf 'node_modules/\n*.tmp\n' >"$TREE/.gitignore"
for i in $(seq -w 1 20); do
  for j in $(seq -w 1 10); do
    d="$TREE/m$i/s$j"
    mkdir -p "$d/build" "$d/src"
    printf 'build/\n*.log\n!keep.log\n' >"$d/.gitignore"
    (cd "$d/src" && touch $(seq -f 'f%g.ts' 1 200) $(seq -f 'n%g.log' 1 40) keep.log)
    (cd "$d/build" && touch $(seq -f 'o%g.js' 1 40))
    (cd "$d" && touch $(seq -f 't%g.tmp' 1 12))
  done
done
mkdir -p "$TREE/node_modules/pkg" && touch "$TREE/node_modules/pkg/"{a,b,c}.js
echo "tree entries on disk: $(find "$TREE" -path "$TREE/.git" -prune -o -print | wc -l)," \
  "listed by folder_tree: $("$BIN" tree "$TREE" | grep -o '"path"' | wc -l)"

# In the application the walk runs in a process that is already up, so the main rows repeat it
# in one driver process; the references are started each time (ripgrep's own start is about a
# millisecond). The rows after them count the driver's start too (it loads the whole app
# library, window toolkit included).
time_pair "folder_tree vs rg --files --hidden (x$RUNS)" "'$BIN' -n $RUNS tree '$TREE'" \
  "for _ in \$(seq $RUNS); do rg --files --hidden '$TREE'; done"
time_pair "folder_tree vs git ls-files -co (x$RUNS)" "'$BIN' -n $RUNS tree '$TREE'" \
  "for _ in \$(seq $RUNS); do git -C '$TREE' ls-files -co --exclude-standard; done"
time_pair "folder_tree vs rg, once, with driver start" "'$BIN' tree '$TREE'" \
  "rg --files --hidden '$TREE'"
time_pair "folder_tree vs git ls-files, once, with driver start" "'$BIN' tree '$TREE'" \
  "git -C '$TREE' ls-files -co --exclude-standard"

# The history: 3,000 commits, each changing three files, for log pages and churn.
REPO="$TMP/repo"
git init -q -b main "$REPO"
awk 'BEGIN {
  for (c = 1; c <= 3000; c++) {
    print "commit refs/heads/main"
    printf "author Ana <ana@example.com> %d +0000\n", 1700000000 + c
    printf "committer Ana <ana@example.com> %d +0000\n", 1700000000 + c
    msg = sprintf("change %d: a headline\n\nwith a body line", c)
    printf "data %d\n%s\n", length(msg), msg
    split(sprintf("%d %d %d", c % 37, c % 11 + 100, c % 5 + 200), f, " ")
    for (k = 1; k <= 3; k++) {
      body = ""
      for (l = 1; l <= c % 7 + 1; l++) body = body sprintf("line %d of commit %d\n", l, c)
      printf "M 100644 inline src/file%d.ts\ndata %d\n%s\n", f[k], length(body), body
    }
  }
}' | git -C "$REPO" fast-import --quiet
FMT='--format=%H%x1f%an%x1f%aI%x1f%P%x1f%B%x1e'
CHURN="log -n 60 --numstat --format=%x1e -z --no-merges -M --no-textconv --no-ext-diff --submodule=short --"
# The four runs of a commit's detail: its record, the changed names, the line counts, the patch.
SHA=$(git -C "$REPO" rev-parse HEAD~1500)
SHOW="show --format= --no-textconv --no-ext-diff --submodule=short --diff-merges=first-parent"
DETAIL="show -s --format=%H%x1f%an%x1f%aI%x1f%P%x1f%B $SHA -- :: $SHOW --name-status -z -M $SHA --"
DETAIL="$DETAIL :: $SHOW --numstat -z -M $SHA -- :: $SHOW --patch -M --no-color $SHA --"
gitp() { echo "git -C '$REPO' -c core.quotepath=off --no-pager"; }
# The reference of the git measures is the bare git command that the command runs, started by
# our driver as our git runner starts it (same command line, environment and process start)
# with its output written unparsed: the ratio is what parsing and answering add to the git
# work. Each side repeats its work RUNS times in one process so that the driver's own start
# (a C++ program's dynamic loading, a few ms here) weighs little. The arguments are those the
# commands pass (src/git/commands.cpp, src/git/history.cpp). Check first that the reference is
# the very command a shell would run.
cmp -s <("$BIN" git "$REPO" log "$FMT" -n 41 --skip 1960 --) \
  <(eval "$(gitp) log '$FMT' -n 41 --skip 1960 --") || { echo "reference differs from git log"; exit 1; }
cmp -s <("$BIN" git "$REPO" $CHURN) <(eval "$(gitp) $CHURN") ||
  { echo "reference differs from git log --numstat"; exit 1; }
pages="log '$FMT' -n 41 --skip 0 --"
for p in 40 80 120 160; do pages="$pages :: log '$FMT' -n 41 --skip $p --"; done
"$BIN" commit "$REPO" "$SHA" | grep -q '"patch":"' || { echo "git_commit gave no patch"; exit 1; }
time_pair "git_log pages 1-5 vs the five git runs (x$RUNS)" "'$BIN' -n $RUNS log '$REPO' 1 5" \
  "'$BIN' -n $RUNS git '$REPO' $pages" 1.10
time_pair "git_log page 50 vs its git run (x$RUNS)" "'$BIN' -n $RUNS log '$REPO' 50 50" \
  "'$BIN' -n $RUNS git '$REPO' log '$FMT' -n 41 --skip 1960 --" 1.10
time_pair "git_churn 60 vs its git run (x$RUNS)" "'$BIN' -n $RUNS churn '$REPO' 60" \
  "'$BIN' -n $RUNS git '$REPO' $CHURN" 1.10
time_pair "git_commit vs its four git runs (x$RUNS)" "'$BIN' -n $RUNS commit '$REPO' $SHA" \
  "'$BIN' -n $RUNS git '$REPO' $DETAIL" 1.10
# Once each against git started from the shell: these also count our driver's own start.
time_pair "git_log page 50 vs git log from the shell" "'$BIN' log '$REPO' 50 50" \
  "$(gitp) log '$FMT' -n 41 --skip 1960 --"
time_pair "git_churn 60 vs git log --numstat from the shell" "'$BIN' churn '$REPO' 60" \
  "$(gitp) $CHURN"

# 800 text files of 100 KB.
READ="$TMP/read"
mkdir -p "$READ/src"
line=$(printf 'const valor = "texto de exemplo";   // comentário com acento\n')
python3 - "$READ/src" <<'PY' 2>/dev/null || for i in $(seq 1 800); do yes "$line" | head -c 102400 >"$READ/src/f$i.ts"; done
import sys
linha = 'const valor = "texto de exemplo";\t// comentário com acento\n'.encode()
bloco = (linha * (102400 // len(linha) + 1))[:102400]
for i in range(1, 801):
    open(f"{sys.argv[1]}/f{i}.ts", "wb").write(bloco)
PY
(cd "$READ" && ls src | sed 's|^|src/|' >"$TMP/paths")
time_pair "folder_read 800 x 100 KB vs cat" "'$BIN' read '$READ' '$TMP/paths'" \
  "(cd '$READ' && cat \$(cat '$TMP/paths'))"
[ "$MISSED" = 0 ] || { echo "a goal was missed"; exit 1; }
