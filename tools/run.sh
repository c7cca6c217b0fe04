#!/usr/bin/env bash
# Starts the game from a build folder: `make run` calls it.
set -euo pipefail
build=${1:-build}
shift || true
exec "$build/encore" "$@"
