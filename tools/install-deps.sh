#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# and clang with its libFuzzer runtime for the fuzz targets (tools/fuzz.sh;
# the normal build does not use them), and LLVM's OpenMP runtime for the
# ThreadSanitizer build (tools/tsan.sh).  quavel's window needs freeglut,
# OpenGL and GLU; its tests run it headless under Xvfb with Mesa's software
# GL, drive it with xdotool and check its picture with Ghostscript.
set -euo pipefail
pkgs=(g++ cmake ninja-build gfortran libgtest-dev make liblapack-dev clang libclang-rt-14-dev libomp-dev libint2-dev libeigen3-dev python3
      libglut-dev libglu1-mesa-dev libgl1-mesa-dri xvfb xauth xdotool ghostscript)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
