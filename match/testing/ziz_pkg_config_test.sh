#!/usr/bin/env bash
# Installs libziz (library, header, pkg-config file) into a scratch prefix and builds and runs
# a C program against it through pkg-config, as another project would.
# Arguments: build folder, C source, C compiler, C flags of the build (sanitizers included).
set -euo pipefail
build=$1 source=$2 cc=$3 cflags=${4:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --component ziz --prefix "$prefix" > /dev/null
pc=$(find "$prefix" -name ziz.pc)
[ -n "$pc" ] || { echo "ziz.pc was not installed"; exit 1; }
export PKG_CONFIG_PATH=$(dirname "$pc")
# shellcheck disable=SC2046,SC2086
"$cc" $cflags -std=c99 -Wall -Wextra -Werror "$source" $(pkg-config --cflags --libs ziz) \
    -o "$prefix/client"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir ziz) "$prefix/client"
