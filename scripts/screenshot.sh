#!/usr/bin/env bash
# Builds the station, starts it under Xvfb on its virtual scanner, finds and initialises the
# device, captures a right thumb and saves a PNG of each page into docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target tavolaf-test tvsens05
out=${1:-docs/screenshots}
TVSENS_VIRTUAL_SEED=${TVSENS_VIRTUAL_SEED:-7} \
    xvfb-run -a -s "-screen 0 1280x900x24" build/bin/tavolaf-test --screenshots "$out"
