#!/bin/sh
# Fetches the corpus of real public repositories the analyser's reading is scored on, both
# halves (repos.txt, the training half, and check.txt, the check half), each at the commit its
# ground truth was written for, as plain files outside the repository.
# Usage: bench/analysis/corpus/fetch.sh [dir]   (default: $CORPUS_DIR or /work/corpus)
# With CORPUS_MIRRORS=<folder>, a bare copy at <folder>/<owner>+<name>/repo is used instead of
# cloning from GitHub. Files the copy lacks (large blobs left out of a snapshot) are skipped.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-${CORPUS_DIR:-/work/corpus}}
mirrors=${CORPUS_MIRRORS:-}
mkdir -p "$dir"
cat "$here/repos.txt" "$here/check.txt" | grep -v '^#' | while read -r name repo commit _; do
  [ -n "$name" ] || continue
  out="$dir/$name"
  if [ -f "$out/.corpus-commit" ] && [ "$(cat "$out/.corpus-commit")" = "$commit" ]; then
    continue
  fi
  git_dir="$mirrors/$(echo "$repo" | tr / +)/repo"
  if [ -z "$mirrors" ] || [ ! -d "$git_dir" ]; then
    git_dir="$dir/.git-$name"
    if [ ! -d "$git_dir" ]; then
      git clone --quiet --bare --filter=blob:limit=4m "https://github.com/$repo" "$git_dir"
    fi
    git --git-dir="$git_dir" cat-file -e "$commit^{commit}" 2>/dev/null ||
      git --git-dir="$git_dir" fetch --quiet origin "$commit"
  fi
  rm -rf "$out"
  mkdir -p "$out"
  # Every blob of the commit that the copy holds, written under its path.
  git --git-dir="$git_dir" ls-tree -r -z "$commit" |
    tr '\0' '\n' | awk -F '\t' '$1 ~ / blob / { split($1, a, " "); print a[3] "\t" $2 }' |
    while IFS="$(printf '\t')" read -r blob path; do
      git --git-dir="$git_dir" cat-file -e "$blob" 2>/dev/null || continue
      mkdir -p "$out/$(dirname "$path")"
      git --git-dir="$git_dir" cat-file blob "$blob" >"$out/$path"
    done
  echo "$commit" >"$out/.corpus-commit"
  echo "fetched $name at $commit"
done
echo "$dir"
