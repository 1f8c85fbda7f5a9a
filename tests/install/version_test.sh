#!/usr/bin/env bash
# Sources that are no git checkout (a release tarball) still build a version line that names
# the project's version, never "unknown".
#   version_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_Git=TRUE >/dev/null
version=$(sed -n 's/^project(zeltir VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
# The launcher and zeltir-cmos are compiled with it.
if ! grep -q "ZELTIR_BUILD_VERSION=\\\\\"$version\\\\\"" "$build/build.ninja"; then
  echo "not built as version $version:" >&2
  grep -o 'ZELTIR_BUILD_VERSION=[^ ]*' "$build/build.ninja" >&2
  exit 1
fi
echo "built as version $version without git"
