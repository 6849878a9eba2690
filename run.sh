#!/usr/bin/env bash
# Builds Halvestra (release tree) and starts it, with an optional file to open.
# HV_BENCH=ON builds the benchmarks of bench/ in the same tree.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHV_TESTS=OFF "-DHV_BENCH=${HV_BENCH:-OFF}" >/dev/null
cmake --build build/release --target halvestra
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "No display found: start Halvestra from a desktop session, or under xvfb-run." >&2
  exit 1
fi
exec build/release/bin/halvestra "$@"
