#!/usr/bin/env bash
# ./run never starts a binary the build did not just make: when its log cannot be written or the
# build fails, it says so and exits 1, and the binary already in build/ does not run.
#   run_script_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy of ./run beside an install-deps that has nothing to do and a stale binary that tells
# when it is started; no CMakeLists.txt, so a build that runs fails.
setup() {
  rm -rf "$work/tree" && mkdir -p "$work/tree/build"
  cp "$source_dir/run" "$work/tree/run"
  printf '#!/bin/sh\nexit 0\n' >"$work/tree/install-deps"
  printf '#!/bin/sh\necho STALE BINARY RAN\n' >"$work/tree/build/zeltir"
  chmod +x "$work/tree/install-deps" "$work/tree/build/zeltir"
}

check() {
  local what=$1 expected=$2
  local out status
  out=$(cd "$work" && ./tree/run --help 2>&1)
  status=$?
  if [ $status -ne 1 ] || [[ $out == *"STALE BINARY RAN"* ]] || [[ $out != *"$expected"* ]]; then
    echo "$what: exit $status, output:" >&2
    echo "$out" >&2
    exit 1
  fi
}

setup
mkdir "$work/tree/build/run-build.log"  # a log that nobody, root included, can write
check "an unwritable log" "zeltir: cannot build: "

setup
check "a failed build" "zeltir: the build failed"
echo "ok"
