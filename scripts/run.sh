#!/usr/bin/env bash
# Starts the desktop program; without a display, shows a real result from the command-line program.
BUILD="${1:-build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD/bin/stormcalc"
fi
echo "No display available: running stormcalc-cli on an example instead."
exec "$BUILD/bin/stormcalc-cli" formula --type 4369 --a1 2011 --c 0.811 --b 8 --n 0.711 -P 5 -t 10
