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
# Every page and picture the installed README and its pages link to is installed where the
# link points.
"$(dirname "$0")/../docs/links_test.py" --installed "$dest/usr/share/doc/zeltir" ||
  { echo "a link of the installed README or its pages leads nowhere" >&2; exit 1; }
"$dest/usr/bin/zeltir" --version </dev/null | grep -q '^ZELTIR 1.1$' || { echo "installed --version" >&2; exit 1; }
"$dest/usr/bin/zeltir" --help </dev/null | grep -q '^Usage: zeltir' || { echo "installed --help" >&2; exit 1; }
"$dest/usr/bin/zeltir-cmos" --version | grep -q '^ZELTIR 1.1$' || { echo "installed zeltir-cmos --version" >&2; exit 1; }
"$dest/usr/bin/zeltir-cmos" --help | grep -q '^Usage: zeltir-cmos' || { echo "installed zeltir-cmos --help" >&2; exit 1; }
echo "installed and ran from $dest"
