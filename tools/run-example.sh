#!/usr/bin/env bash
# Installs what is needed, builds, and runs the module chain on the bundled
# water example: SCF energy, magnetizability and nuclear shieldings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
bash examples/run-chain.sh "${1:-water}"
