#!/usr/bin/env bash
# Checks that each source folder includes only its own headers and those of
# the layers below it:
#
#   text       text rules: ASCII case, UTF-8, file names as a terminal shows them
#   files      the scratch pool, the whole-file reader and writer (uses text)
#   i18n       the program's language and its message catalogues (uses files, text)
#   import     picture import: decoding and fitting to the screen (uses files, text)
#   engine     the conversion engine                      (uses files, text)
#   outputs    the writers of the output files            (uses engine, files, text)
#   job        the one path from a file to its outputs, the batch, the messages
#                                                         (uses outputs, engine, files, import,
#                                                          i18n, text)
#   cli, ui    the faces                                  (use job, i18n and text only;
#                                                          ui also resources)
#
# The faces reach the engine and the files only through the job.
# So no lower layer includes a higher one and no two folders include each
# other. Project headers are named from the source root ("engine/x.h");
# a relative name ("../files/x.h", "x.h") is reported too. bench/ and tests/
# may include anything.
#
# Usage: check-layers.sh [SOURCE_ROOT]   (default: the folder above this script)
#        check-layers.sh --self-test     (the check against a tree of known faults)
set -euo pipefail

declare -A allowed=(
  [text]="text"
  [files]="files text"
  [i18n]="i18n files text"
  [import]="import files text"
  [engine]="engine files text"
  [outputs]="outputs engine files text"
  [job]="job outputs engine files import i18n text"
  [cli]="cli job i18n text"
  [ui]="ui resources job i18n text"
  [resources]="resources i18n"
)
project_folders=" text files i18n import engine outputs job cli ui resources bench tests "

# Prints one line for each include that breaks the rule; returns 1 if any.
check_tree() {
  local root=$1 problems=0 folder entry file rest number included top
  local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">]'
  for folder in "${!allowed[@]}"; do
    [ -d "$root/$folder" ] || continue
    # Lines of the form FILE:NUMBER:#include ...
    while IFS= read -r entry; do
      file=${entry%%:*}
      rest=${entry#*:}
      number=${rest%%:*}
      rest=${rest#*:}
      [[ $rest =~ $pattern ]] || continue
      included=${BASH_REMATCH[1]}
      top=${included%%/*}
      if [[ $rest == *'"'* ]]; then
        # A quoted name must start at the source root; moc's output is the one exception.
        if [[ $included != */* || $project_folders != *" $top "* ]]; then
          [[ $included == *.moc ]] && continue
          echo "${file#"$root"/}:$number: includes \"$included\", which is not named from the source root"
          problems=1
          continue
        fi
      elif [[ $included != */* || $project_folders != *" $top "* ]]; then
        continue  # a system or library header
      fi
      if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
        echo "${file#"$root"/}:$number: includes $included, but $folder/ may include only ${allowed[$folder]// /, }"
        problems=1
      fi
    done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
               --include='*.inc' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$root/$folder" || true)
  done
  return $problems
}

self_test() {
  local tree output
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' RETURN
  mkdir -p "$tree"/{files,engine/reference,outputs,job,cli,ui}
  printf '#include "files/file_reader.h"\n#include <cstdint>\n' > "$tree/files/fine.h"
  printf '#include "files/file_reader.h"\n#include <sys/stat.h>\n' > "$tree/engine/reference/fine.cpp"
  printf '#include <QDialog>\n#include "job/batch.h"\n#include "resources/app_icon.h"\n' > "$tree/ui/fine.cpp"
  printf '#include "main_dialog_test.moc"\n' > "$tree/ui/moc.cpp"
  if ! output=$(check_tree "$tree"); then
    echo "self-test: a tree without faults was refused:"; echo "$output"; return 1
  fi

  printf '#include "engine/image_converter.h"\n' > "$tree/files/up.cpp"
  printf '  #  include <job/batch.h>\n' > "$tree/engine/up.h"
  printf '#include "outputs/page_image_writer.h"\n#include "cli/options.h"\n' > "$tree/job/sideways.cpp"
  printf '#include "../files/file_reader.h"\n#include "local.h"\n' > "$tree/outputs/relative.cpp"
  printf '#include "tests/test_support.h"\n#include "engine/image_converter.h"\n' > "$tree/cli/test.cpp"
  if output=$(check_tree "$tree"); then
    echo "self-test: a tree with faults passed"; return 1
  fi
  local expected=(
    "files/up.cpp:1: includes engine/image_converter.h, but files/ may include only files, text"
    "engine/up.h:1: includes job/batch.h, but engine/ may include only engine, files, text"
    "job/sideways.cpp:2: includes cli/options.h, but job/ may include only job, outputs, engine, files, import, i18n, text"
    "outputs/relative.cpp:1: includes \"../files/file_reader.h\", which is not named from the source root"
    "outputs/relative.cpp:2: includes \"local.h\", which is not named from the source root"
    "cli/test.cpp:1: includes tests/test_support.h, but cli/ may include only cli, job, i18n, text"
    "cli/test.cpp:2: includes engine/image_converter.h, but cli/ may include only cli, job, i18n, text"
  )
  local line missing=0
  for line in "${expected[@]}"; do
    if ! grep -qxF "$line" <<<"$output"; then echo "self-test: not reported: $line"; missing=1; fi
  done
  if [ "$(wc -l <<<"$output")" -ne ${#expected[@]} ]; then
    echo "self-test: reported more than expected:"; echo "$output"; missing=1
  fi
  [ $missing -eq 0 ] && echo "self-test: every fault reported"
  return $missing
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
else
  root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
  check_tree "$root" && echo "Every folder includes only its own layer and those below it."
fi
