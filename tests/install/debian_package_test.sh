#!/usr/bin/env bash
# The Debian package from a copy of this tree: dpkg-buildpackage -b -us -uc makes
# zeltir_VERSION_ARCH.deb with everything CMake installs (the licence as copyright), lintian
# finds no error or warning in it (an override that no longer matches is one), a second build
# of the same source elsewhere and a day later makes the same bytes, `apt install
# ./zeltir_*.deb` installs it and `apt remove zeltir` leaves nothing of it behind. It installs
# into this machine, so it runs as root (or with sudo -n) and refuses a machine that has a
# zeltir package of its own.
#   tests/install/debian_package_test.sh
# The package's own build runs no tests (nocheck): ./test runs them.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "debian package: $*" >&2
  exit 1
}
for tool in dpkg-buildpackage dh lintian apt dpkg-deb faketime; do
  command -v "$tool" >/dev/null 2>&1 || fail "'$tool' is missing (./install-deps installs it as root)"
done
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || fail "installing the package needs root or sudo without a password"
  as_root=(sudo -n)
fi
if dpkg-query -W -f='${db:Status-Status}' zeltir 2>/dev/null | grep -qv '^not-installed$'; then
  fail "a zeltir package is installed here already; this test would replace and remove it"
fi

work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then "${as_root[@]}" apt-get remove -y zeltir >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The tree's files (what git knows of, without what it ignores) in the directory $1.
copy_tree() {
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -co --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$1"
  else
    tar --exclude='./build*' -cf - . | tar -xf - -C "$1"
  fi
}
# dpkg-buildpackage in the directory $1, under the command given by the rest (faketime ...).
build_package() {
  local dir=$1; shift
  (cd "$dir" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" "$@" dpkg-buildpackage -b -us -uc) \
    >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; fail "dpkg-buildpackage failed in $dir"; }
}

echo "=== debian package: build"
copy_tree "$work/zeltir"
version=$(cd "$work/zeltir" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
deb="$work/zeltir_${version}_${arch}.deb"
start=$SECONDS
build_package "$work/zeltir"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(cd "$work" && ls ./*.deb 2>/dev/null)"
echo "built $(basename "$deb") in $((SECONDS - start)) s"

echo "=== debian package: contents"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
# Everything a plain cmake --install puts in place, manual pages compressed, the licence as
# copyright: shell completion included, once the build installs it.
plain="$work/plain"
DESTDIR="$plain" cmake --install "$(ls -d "$work"/zeltir/obj-*)" >/dev/null
while IFS= read -r file; do
  path=${file#"$plain"}
  case "$path" in
    /usr/share/doc/zeltir/LICENSE) path=/usr/share/doc/zeltir/copyright ;;
    /usr/share/man/*) path=$path.gz ;;
  esac
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done < <(find "$plain" -type f)
# And what a user looks for, whatever CMake's rules say; the README's pages and pictures where
# its links point.
doc=/usr/share/doc/zeltir
for path in /usr/bin/zeltir /usr/bin/zeltir-cmos /usr/share/man/man1/zeltir.1.gz \
            /usr/share/man/man1/zeltir-cmos.1.gz $doc/README.md $doc/copyright; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
unpacked="$work/unpacked"
dpkg-deb -x "$deb" "$unpacked"
tests/docs/links_test.py --installed "$unpacked$doc" || fail "a link of the packaged README or its pages leads nowhere"

echo "=== debian package: lintian"
# Every tag, informational ones included; an error or a warning fails.
lintian_status=0
lintian --fail-on error,warning --display-info --pedantic "$work/zeltir_${version}_${arch}.changes" \
  >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" || echo "(no tags)"
[ $lintian_status -eq 0 ] || fail "lintian found errors or warnings"

echo "=== debian package: reproducible"
# The same source in a directory of another name and depth, built with the clock a day ahead and
# another umask, time zone and locale: every package it makes has the same bytes.
again="$work/again/elsewhere/zeltir-$version"
copy_tree "$again"
(umask 002 && TZ=JST-9 LANG=C FAKETIME_DONT_FAKE_MONOTONIC=1 build_package "$again" faketime -f +1d)
for made in "$work"/*.deb; do
  other="$work/again/elsewhere/$(basename "$made")"
  [ -f "$other" ] || fail "the second build made no $(basename "$made")"
  cmp -s "$made" "$other" || fail "two builds of one source differ: $(sha256sum "$made" "$other")"
  echo "$(sha256sum "$made" | cut -d' ' -f1)  $(basename "$made"), both builds"
done

echo "=== debian package: install and remove"
export DEBIAN_FRONTEND=noninteractive
(cd "$work" && "${as_root[@]}" apt install -y "./$(basename "$deb")") >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt install failed"; }
installed=true
files=$(dpkg -L zeltir)
while IFS= read -r path; do
  [ -e "$path" ] || fail "installed, but $path is missing"
done <<<"$files"
for program in zeltir zeltir-cmos; do
  "/usr/bin/$program" --version </dev/null | grep -q '^ZELTIR 1.1$' || fail "the installed $program --version"
done
"${as_root[@]}" apt remove -y zeltir >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt remove failed"; }
installed=false
status=$(dpkg-query -W -f='${db:Status-Status}' zeltir 2>/dev/null || echo not-installed)
[ "$status" = not-installed ] || fail "after apt remove, dpkg has zeltir as '$status'"
left=()
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != /. ] || continue
  # Directories the system shares (/usr/bin) stay; a directory of the package's own must go.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ "$path" == */zeltir || "$path" == */zeltir/* ]]; }; then
    left+=("$path")
  fi
done <<<"$files"
[ ${#left[@]} -eq 0 ] || fail "apt remove left behind: ${left[*]}"
echo "installed and removed $(basename "$deb"); nothing of it is left"
