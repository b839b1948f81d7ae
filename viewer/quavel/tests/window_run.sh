#!/bin/sh
# quavel run in DIR on FILE under the X server that xvfb-run started.  With
# KEYS, the window is waited for (its title is "quavel FILE" once it is shown
# and its first redraw has been asked for), given the keyboard (there is no
# window manager) and sent the xdotool commands one by one ("key P",
# "mousemove --window WID 10 10": WID stands for the window).  Leaves
# stdout.txt, stderr.txt and status.txt in DIR.
#
#   xvfb-run -a sh window_run.sh BIN DIR FILE [COMMANDS...]
bin=$1 dir=$2 file=$3
shift 3
cd "$dir" || exit 99
PATH=$bin:$PATH
export LIBGL_ALWAYS_SOFTWARE=1
# Under AddressSanitizer: Mesa's driver, loaded and unloaded at run time,
# leaves allocations that LeakSanitizer cannot name; the core's own are
# checked in process by the core's tests and the fuzz target.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
timeout 60 quavel "$file" > stdout.txt 2> stderr.txt &
pid=$!
if [ $# -gt 0 ]; then
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^quavel $file\$" | head -n 1)
  if [ -n "$wid" ]; then
    sleep 1
    xdotool windowfocus --sync "$wid"
    for c in "$@"; do
      # shellcheck disable=SC2046
      xdotool $(echo "$c" | sed "s/WID/$wid/g")
      sleep 0.5
    done
  fi
fi
wait $pid
echo $? > status.txt
