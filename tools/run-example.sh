#!/usr/bin/env bash
# Installs what is needed, builds, and runs the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
echo "Programs built in build/bin:"
ls -1 build/bin 2>/dev/null || true
