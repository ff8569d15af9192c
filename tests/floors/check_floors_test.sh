#!/usr/bin/env bash
# tools/check-floors against includes planted in a scratch copy of the floor folders: each
# breaking include is named alone, with its file, line and rule, and makes the check fail;
# includes that keep the floors pass.
#   tests/floors/check_floors_test.sh ROOT    ROOT: the project's root
set -uo pipefail

root=$(cd "${1:?usage: check_floors_test.sh ROOT}" && pwd)
check=$root/tools/check-floors
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root"/{platform,decode,cache,sequence,colour,render,app,ui,shell} "$copy"/

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The copy as it is keeps the floors: a planted include is then the only thing to report.
output=$("$check" "$copy" 2>/dev/null)
status=$?
[ "$status" -eq 0 ] && [ -z "$output" ] || fail "the unchanged sources (exit $status): $output"

first_source() { (cd "$copy" && ls "$1"/*.cpp "$1"/*.h 2>/dev/null | head -n 1); }

# WHERE INCLUDE RULE: the include appended to a source of the folder WHERE (or to the file WHERE)
# must be reported with RULE (empty: it keeps the floors and must pass).
plant() {
  local file include=$2 rule=$3
  if [ -f "$copy/$1" ]; then file=$1; else file=$(first_source "$1"); fi
  cp "$copy/$file" "$copy/$file.kept"
  echo "$include" >>"$copy/$file"
  local line
  line=$(wc -l <"$copy/$file")
  output=$("$check" "$copy" 2>/dev/null)
  status=$?
  mv "$copy/$file.kept" "$copy/$file"
  if [ -z "$rule" ]; then
    [ "$status" -eq 0 ] && [ -z "$output" ] || fail "$include in $file was reported (exit $status): $output"
    return
  fi
  [ "$status" -eq 1 ] || fail "$include in $file: exit $status, not 1"
  [ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || fail "$include in $file: not one line: $output"
  [[ $output == "$file:$line: $include: "*"$rule"* ]] ||
    fail "$include in $file: expected '$file:$line: $include: ...$rule...', got: $output"
}

plant decode   '#include "shell/shell.h"'   'decode/ (floor 1) includes shell/ (floor 8)'
plant sequence '#include "render/render.h"' 'sequence/ (floor 3) includes render/ (floor 5)'
plant platform '#include "../app/frames.h"' 'platform/ (floor 0) includes app/ (floor 6)'
plant decode   '#include "colour/colour.h"' 'decode/ (floor 1) includes colour/ (floor 4)'
plant render   '#include <OpenColorIO/OpenColorIO.h>' 'only colour/ calls OpenColorIO'
plant app      '#include <epoxy/gl.h>'      'only render/ and shell/ call OpenGL'
plant render   '#include <GLFW/glfw3.h>'    'only shell/ calls GLFW'
plant app      '#include <imgui.h>'         'only ui/ and shell/ use Dear ImGui'
plant ui       '#include <imgui_impl_glfw.h>' "Dear ImGui's back ends live in shell/"
plant cache    '#include <turbojpeg.h>'     'only decode/ calls the image libraries'
plant decode   '#include <sys/mman.h>'      'only platform/ calls the operating system'
plant render   '#include <X11/Xlib.h>'      'only the X11 back end'
plant shell    '#include <X11/Xlib.h>'      'only the X11 back end'
plant platform '#include <X11/Xlib.h>'      'only the X11 back end'
plant shell/shell.cpp '#include <GLFW/glfw3native.h>' 'only the X11 back end'
plant ui       '#include <imgui_internal.h>' "Dear ImGui's internals are read only in ui/imgui_compat"
plant shell    '#include <imgui_internal.h>' "Dear ImGui's internals are read only in ui/imgui_compat"
plant decode   '#include "tests/support/fixtures.h"' 'decode/ includes tests/'
# Its own floor, the floors below, and each library where it belongs.
plant shell    '#include "platform/platform.h"' ''
plant render   '#include "render/render.h"' ''
plant render   '#include <epoxy/gl.h>'      ''
plant ui       '#include <imgui.h>'         ''
plant platform '#include <unistd.h>'        ''
plant render   '#include "colour/colour.h"' ''
plant colour   '#include <OpenColorIO/OpenColorIO.h>' ''
plant shell/window_system_x11.cpp '#include <X11/Xutil.h>' ''
plant ui/imgui_compat.cpp '#include <imgui_internal.h>' ''

[ "$failures" -eq 0 ] || exit 1
echo "check-floors: every planted include judged as expected"
