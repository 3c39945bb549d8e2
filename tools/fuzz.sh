#!/bin/sh
# Builds the fuzz target with clang 16 (libFuzzer, ASan, UBSan) in build-fuzz/ and runs it for
# FUZZ_SECONDS (default 30) over the seeds in tests/fuzz/seeds plus the corpus it grew before.
# A crash ends the run with a non-zero status; libFuzzer leaves the input as build-fuzz/crash-*.
# GCC 12's <expected> needs the C++20 concepts level that clang 16 implements but does not
# announce, hence the __cpp_concepts definition.
set -eu
cd "$(dirname "$0")/.."
SECS=${FUZZ_SECONDS:-30}
SAN="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g -O1"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DBRINDLECOTE_FUZZ=ON -DBRINDLECOTE_DESKTOP=OFF \
  "-DCMAKE_C_FLAGS=$SAN" \
  "-DCMAKE_CXX_FLAGS=$SAN -D__cpp_concepts=202002L -Wno-builtin-macro-redefined" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
cmake --build build-fuzz -j "${JOBS:-3}" --target company_fuzz
mkdir -p build-fuzz/corpus
cd build-fuzz
./tests/fuzz/company_fuzz -max_total_time="$SECS" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -print_final_stats=1 corpus ../tests/fuzz/seeds
