#!/usr/bin/env bash
# debian/control's Build-Depends and ./install-deps name the same packages: the build and dos
# lists unmarked, the tests list marked <!nocheck> (the package build runs the tests), so that a
# package added to one and not to the other cannot make `apt-get build-dep` miss it.
#   build_depends_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1

# One package a line, "NAME" or "NAME nocheck", from the Build-Depends field (its continuation
# lines included; versions and architectures dropped).
build_depends() {
  awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
       on && /^[ \t]/ { print; next }
       { on = 0 }' "$source_dir/debian/control" |
    tr ',' '\n' |
    sed -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' -e 's/<!nocheck>/nocheck/' -e 's/^[[:space:]]*//' \
        -e 's/[[:space:]]*$//' -e 's/[[:space:]][[:space:]]*/ /g' |
    grep -v '^$'
}

declared=$(build_depends)
[ -n "$declared" ] || { echo "no Build-Depends in debian/control" >&2; exit 1; }
if grep -q '<' <<<"$declared"; then
  echo "a build profile other than <!nocheck> in Build-Depends: $(grep '<' <<<"$declared")" >&2
  exit 1
fi
# debhelper-compat is the package tool's own (./install-deps --tests installs debhelper).
control_build=$(grep -v ' nocheck$' <<<"$declared" | grep -vx 'debhelper-compat' | sort)
control_tests=$(grep ' nocheck$' <<<"$declared" | sed 's/ nocheck$//' | sort)
listed_build=$({ "$source_dir/install-deps" --list build; "$source_dir/install-deps" --list dos; } | sort)
listed_tests=$("$source_dir/install-deps" --list tests | sort)

status=0
compare() {
  local what=$1 control=$2 listed=$3 only
  only=$(comm -23 <(echo "$control") <(echo "$listed") | tr '\n' ' ')
  [ -z "${only// /}" ] || { echo "$what: in debian/control only: $only" >&2; status=1; }
  only=$(comm -13 <(echo "$control") <(echo "$listed") | tr '\n' ' ')
  [ -z "${only// /}" ] || { echo "$what: in ./install-deps only: $only" >&2; status=1; }
}
compare "building (unmarked)" "$control_build" "$listed_build"
compare "the tests (<!nocheck>)" "$control_tests" "$listed_tests"
[ $status -eq 0 ] && echo "Build-Depends and ./install-deps agree: $(wc -w <<<"$listed_build") to build, $(wc -w <<<"$listed_tests") for the tests"
exit $status
