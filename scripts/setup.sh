#!/usr/bin/env bash
# Installs every Debian 12 package the project builds, tests and runs with, when missing: compilers
# (g++ and clang for the second build; clang's runtimes for fuzzing), CMake and Ninja, the libraries,
# GoogleTest and Google Benchmark, and liblo's tools (the OSC tests read with oscdump).
set -euo pipefail
packages=(build-essential cmake pkg-config ninja-build qt6-base-dev libgl-dev libgtest-dev libgmock-dev
  libbenchmark-dev liblo-dev liblo-tools libpugixml-dev libann-dev libnanoflann-dev libopenmesh-dev
  libcgal-dev libboost-dev clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
