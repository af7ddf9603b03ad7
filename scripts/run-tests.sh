#!/usr/bin/env bash
# Builds and runs every test: a normal Release build, then a build under AddressSanitizer and
# UndefinedBehaviorSanitizer that halts on the first report, then the threaded tests under
# ThreadSanitizer, then each libFuzzer target for
# TVF_FUZZ_SECONDS (default 60) on its seed corpus. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${TVF_FUZZ_SECONDS:-60}

echo "== Release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
# -O1 with line tables only: readable reports, and the build stays well inside CI's time on two
# cores.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTVF_BUILD_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== ThreadSanitizer build and the threaded tests (label thread)"
tsan="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DTVF_BUILD_BENCHMARKS=OFF
# Only the labelled tests (test names are their executables' target names) and what they need.
mapfile -t tsan_targets < <(ctest --test-dir build-tsan -N -L thread | sed -n 's/^ *Test *#[0-9]*: *//p')
if [ ${#tsan_targets[@]} -gt 0 ]; then
    cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L thread
fi

if [ -f fuzz/CMakeLists.txt ]; then
    echo "== libFuzzer targets, ${fuzz_seconds} s each, side by side"
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DTVF_BUILD_FUZZERS=ON -DTVF_BUILD_TESTS=OFF -DTVF_BUILD_BENCHMARKS=OFF -DTVF_BUILD_GUI=OFF
    cmake --build build-fuzz -j "$jobs" --target tvf_fuzzers
    # The fuzzers run side by side: each gets its full time, and the wall time stays that of one.
    pids=() names=()
    for fuzzer in build-fuzz/fuzz/fuzz_*; do
        name=$(basename "$fuzzer")
        corpus="build-fuzz/corpus-$name"
        rm -rf "$corpus"
        mkdir -p "$corpus"
        cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/" 2>/dev/null || true
        # Seeds that live in ../shared (reference files we may not copy into the repository):
        # fuzz/corpus/<name>.shared lists them as globs relative to that folder, one a line.
        if [ -f "fuzz/corpus/${name#fuzz_}.shared" ] && [ -d ../shared ]; then
            while read -r pattern; do
                [ -n "$pattern" ] || continue
                for seed in ../shared/$pattern; do
                    [ -f "$seed" ] && cp "$seed" "$corpus/$(echo "$seed" | tr '/' '_')"
                done
            done < "fuzz/corpus/${name#fuzz_}.shared"
        fi
        echo "-- $name"
        ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$corpus" \
            > "build-fuzz/$name.log" 2>&1 &
        pids+=($!) names+=("$name")
    done
    failed=0
    for i in "${!pids[@]}"; do
        if wait "${pids[$i]}"; then
            echo "-- ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/${names[$i]}.log" || echo done)"
        else
            echo "-- ${names[$i]} FAILED"
            tail -n 60 "build-fuzz/${names[$i]}.log"
            failed=1
        fi
    done
    [ "$failed" -eq 0 ] || exit 1
fi
echo "All tests passed."
