#!/usr/bin/env bash
# Bash completion as a user meets it: both programs installed into a temporary DESTDIR, an
# interactive bash in tmux whose bash-completion finds the scripts where they were installed
# (nothing is sourced by hand), and Tab typed after each line. The screen must then show the
# words expected, and none of those that must not be there.
#   completion_test.sh BUILD_DIR
set -euo pipefail
build=$1
loader=/usr/share/bash-completion/bash_completion
[ -r "$loader" ] || { echo "bash-completion is not installed ($loader); ./install-deps installs it" >&2; exit 1; }

dest=$(mktemp -d)
socket=zeltir-completion-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
for script in zeltir zeltir-cmos; do
  [ -f "$dest/usr/share/bash-completion/completions/$script" ] ||
    { echo "missing after install: usr/share/bash-completion/completions/$script" >&2; exit 1; }
done

work=$dest/work
mkdir -p "$work/subdir" "$dest/home"
"$dest/usr/bin/zeltir-cmos" new "$work/image.bin"
cat >"$dest/bashrc" <<EOF
PS1='$ '
source $loader
bind 'set show-all-if-ambiguous on'
bind 'set bell-style none'
bind 'set page-completions off'
EOF
tmux -L "$socket" -f /dev/null new-session -d -x 150 -y 30 -c "$work" \
  env -i HOME="$dest/home" PATH="$dest/usr/bin:/usr/bin:/bin" TERM=xterm LC_ALL=C.UTF-8 \
  XDG_DATA_DIRS="$dest/usr/share" BASH_COMPLETION_USER_DIR="$dest/none" \
  bash --noprofile --rcfile "$dest/bashrc" -i

screen() { tmux -L "$socket" capture-pane -p -t 0 | sed -e 's/[[:space:]]*$//' -e '/^$/d'; }
# Waits up to 10 s for the screen to match the extended regular expression $1.
await() {
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    screen | grep -Eq -- "$1" && return 0
    sleep 0.1
  done
  echo "the screen does not show /$1/:" >&2
  screen >&2
  return 1
}
# Waits up to 10 s for the screen to hold the prompt alone.
cleared() {
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    [ "$(screen)" = '$' ] && return 0
    sleep 0.1
  done
  echo "the screen is not cleared:" >&2
  screen >&2
  return 1
}
cleared

failures=0
# LINE EXPECTED [ABSENT]: extended regular expressions that the screen matches, and does not,
# after LINE, Tab and the mark #.
expect() {
  local line=$1 expected=$2 absent=${3-}
  tmux -L "$socket" send-keys -t 0 -l "$line"
  # The mark shows where the completion left the cursor: after a blank, or right after a = or /.
  tmux -L "$socket" send-keys -t 0 Tab
  tmux -L "$socket" send-keys -t 0 -l '#'
  if ! await "$expected"; then
    echo "after '$line' Tab" >&2
    failures=$((failures + 1))
  elif [ -n "$absent" ] && screen | grep -Eq -- "$absent"; then
    echo "after '$line' Tab the screen shows /$absent/:" >&2
    screen >&2
    failures=$((failures + 1))
  fi
  # A fresh line on a cleared screen for the next one (the interrupt flushes what is typed
  # after it, so the screen is cleared once the new prompt stands).
  tmux -L "$socket" send-keys -t 0 C-c
  await '^\$$' || exit 1
  tmux -L "$socket" send-keys -t 0 C-l
  cleared || exit 1
}

# The settings of set, from the tool's own table.
expect 'zeltir-cmos set image.bin disk-' '^disk-c= +disk-d=$' 'diskette'
expect 'zeltir-cmos set image.bin base-memory=' '^256K +512K +640K$'
expect 'zeltir-cmos set image.bin video=cga' '^cga40 +cga80$'
expect 'zeltir-cmos set image.bin fpu=n' 'set image\.bin fpu=no #$'
expect 'zeltir-cmos set image.bin byte:2E=00 diskette-b=1.4' 'byte:2E=00 diskette-b=1\.44M #$'
expect 'zeltir-cmos set ima' 'set image\.bin #$'
# Commands, options and files.
expect 'zeltir-cmos ch' '^\$ zeltir-cmos checksum #$'
expect 'zeltir-cmos dump --x' 'dump --xxd #$'
expect 'zeltir-cmos new --size=1' 'new --size=128 #$'
expect 'zeltir-cmos help n' 'help new #$'
expect 'zeltir-cmos show sub' 'show subdir/#$'
# zeltir's machine options and their values, as its --help gives them.
expect 'zeltir --disp' '^\$ zeltir --display #$'
expect 'zeltir --display m' '^mcga +mda$'
expect 'zeltir --rows ' '^25 +43 +50$'
expect 'zeltir --fpu=3' 'zeltir --fpu=387 #$'
expect 'zeltir --cmos ima' 'zeltir --cmos image\.bin #$'
expect 'zeltir --drive ' '^A= +B= +C= +D=$'
expect 'zeltir --drive B=sub' 'zeltir --drive B=subdir/#$'
expect 'zeltir --read-only --no-' 'zeltir --read-only --no-printer #$'

[ "$failures" -eq 0 ] || { echo "$failures completion(s) wrong" >&2; exit 1; }
echo "bash completion: every case offered what it should"
