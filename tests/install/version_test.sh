#!/usr/bin/env bash
# Sources that are no git checkout (a release tarball) still build a version line that names
# the project's version, never "unknown". The line has a date only when SOURCE_DATE_EPOCH gives
# one, as its UTC day, so that two builds of the same sources make the same binaries.
#   version_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
version=$(sed -n 's/^project(zeltir VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }

# The header that the launcher and zeltir-cmos take their line from, written by a build in the
# environment given ($@) of sources configured without git.
header="$build/generated/build_version/build_version.h"
rm -rf "$build" && mkdir "$build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_Git=TRUE \
  -DZELTIR_BUILD_TESTS=OFF >/dev/null
build_header() {
  env "$@" cmake --build "$build" --target zeltir_build_version >/dev/null
}
expect_line() {
  if ! grep -qxF "$1" "$header"; then
    echo "the version header lacks: $1" >&2
    cat "$header" >&2
    exit 1
  fi
}

build_header -u SOURCE_DATE_EPOCH
expect_line "#define ZELTIR_BUILD_VERSION \"$version\""
expect_line '#define ZELTIR_BUILD_DATE ""'
# 2026-12-26 23:30 UTC, already the 27th where the clock is nine hours ahead.
build_header SOURCE_DATE_EPOCH=1798327800 TZ=UTC-9
expect_line '#define ZELTIR_BUILD_DATE "2026-12-26"'
echo "built as version $version without git; dated by SOURCE_DATE_EPOCH alone"
