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

# The launcher and zeltir-cmos are both compiled with the definition $1 (as build.ninja
# writes it, quotes escaped).
expect_definition() {
  local definition=$1 count
  count=$(grep -cF "$definition" "$build/build.ninja" || true)
  if [ "$count" -ne 2 ]; then
    echo "not built with $definition (in $count places):" >&2
    grep -o 'ZELTIR_BUILD_[A-Z]*=[^ ]*' "$build/build.ninja" >&2
    exit 1
  fi
}
configure() {
  rm -rf "$build" && mkdir "$build"
  env "$@" cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_Git=TRUE \
    -DZELTIR_BUILD_TESTS=OFF >/dev/null
}

configure -u SOURCE_DATE_EPOCH
expect_definition "ZELTIR_BUILD_VERSION=\\\"$version\\\""
expect_definition 'ZELTIR_BUILD_DATE=\"\"'
# 2026-12-26 23:30 UTC, already the 27th where the clock is nine hours ahead.
configure SOURCE_DATE_EPOCH=1798327800 TZ=UTC-9
expect_definition 'ZELTIR_BUILD_DATE=\"2026-12-26\"'
echo "built as version $version without git; dated by SOURCE_DATE_EPOCH alone"
