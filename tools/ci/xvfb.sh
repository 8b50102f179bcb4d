#!/usr/bin/env bash
# A private X server for the tests and the run helper. Sourced.
#
#   meludora_start_xvfb FIRST LAST [extra Xvfb options...]
# starts Xvfb on the first display number in FIRST..LAST whose lock file and socket are both free,
# waits until its socket is there, and sets DISPLAY and MELUDORA_XVFB_PID. A server that dies
# before its socket appears (another one took the number meanwhile) is followed by the next
# number. Returns non-zero, with the last server's output, when no display could be started.
#
#   meludora_xvfb_alive
# tells whether the server started above is still running.

meludora_start_xvfb() {
  local first="$1" last="$2" n pid log deadline
  shift 2
  log="$(mktemp)"
  for n in $(seq "$first" "$last"); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp "$@" >"$log" 2>&1 &
    pid=$!
    deadline=$((SECONDS + 15))
    while kill -0 "$pid" 2>/dev/null && [ ! -S "/tmp/.X11-unix/X$n" ] && [ "$SECONDS" -lt "$deadline" ]; do
      sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n"
      MELUDORA_XVFB_PID="$pid"
      rm -f "$log"
      return 0
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  echo "could not start Xvfb on any free display from :$first to :$last; the last attempt said:" >&2
  cat "$log" >&2
  rm -f "$log"
  return 1
}

meludora_xvfb_alive() {
  [ -n "${MELUDORA_XVFB_PID:-}" ] && kill -0 "$MELUDORA_XVFB_PID" 2>/dev/null
}
