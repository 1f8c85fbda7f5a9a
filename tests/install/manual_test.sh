#!/usr/bin/env bash
# The manual pages render without a warning.
#   manual_test.sh PAGE...
set -euo pipefail
for page in "$@"; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
