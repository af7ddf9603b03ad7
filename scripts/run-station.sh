#!/usr/bin/env bash
# Builds the project and starts the station on its built-in virtual scanner.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
if [ -x build/bin/tavolaf-test ]; then
    exec build/bin/tavolaf-test "$@"
fi
exec build/bin/tavolaf help
