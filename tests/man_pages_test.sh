#!/usr/bin/env bash
# The manual pages stay honest: groff renders each without a warning, each
# carries a date, and pixolo-convert's page names every long option that
# pixolo-convert --help mentions.
# Usage: man_pages_test.sh PIXOLO_CONVERT CONVERT_PAGE OTHER_PAGE...
set -euo pipefail
convert=$1
convert_page=$2
shift 2
failed=0

for page in "$convert_page" "$@"; do
  # -k reads the pages as UTF-8 (their Japanese texts); -ww turns on every
  # warning.
  warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf '%s: groff warns:\n%s\n' "$page" "$warnings"
    failed=1
  fi
  if ! grep -Eq '^\.TH [^ ]+ [0-9]+ "[0-9]{4}-[0-9]{2}-[0-9]{2}"' "$page"; then
    echo "$page: the .TH line has no date (YYYY-MM-DD)"
    failed=1
  fi
done

# The page's text without its font changes, with \- as a plain hyphen, so
# that \fB\-\-colour0\-black\fR reads --colour0-black.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$convert_page")
help=$(LC_ALL=C "$convert" --help)
options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<< "$help" | sort -u || true)
if [ -z "$options" ]; then
  echo "$convert --help mentions no long option"
  failed=1
fi
for option in $options; do
  if ! grep -Eq -- "(^|[^a-z0-9-])${option}([^a-z0-9-]|\$)" <<< "$text"; then
    echo "$convert_page: no word of $option, which --help mentions"
    failed=1
  fi
done
exit "$failed"
