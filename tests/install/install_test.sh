#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR: the files land where a packager expects them and the
# installed launcher runs.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
for f in usr/bin/zeltir usr/bin/zeltir-cmos usr/share/man/man1/zeltir.1 usr/share/man/man1/zeltir-cmos.1 \
         usr/share/doc/zeltir/README.md usr/share/doc/zeltir/LICENSE; do
  [ -f "$dest/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
# Every picture the installed README shows is installed where its link points.
readme="$dest/usr/share/doc/zeltir/README.md"
for picture in $(grep -o 'docs/screens/[a-z_]*\.svg' "$readme"); do
  [ -f "$dest/usr/share/doc/zeltir/$picture" ] || { echo "the README's $picture is not installed" >&2; exit 1; }
done
"$dest/usr/bin/zeltir" --version </dev/null | grep -q '^ZELTIR 1.1$' || { echo "installed --version" >&2; exit 1; }
"$dest/usr/bin/zeltir" --help </dev/null | grep -q '^Usage: zeltir' || { echo "installed --help" >&2; exit 1; }
"$dest/usr/bin/zeltir-cmos" --version | grep -q '^ZELTIR 1.1$' || { echo "installed zeltir-cmos --version" >&2; exit 1; }
"$dest/usr/bin/zeltir-cmos" --help | grep -q '^Usage: zeltir-cmos' || { echo "installed zeltir-cmos --help" >&2; exit 1; }
echo "installed and ran from $dest"
