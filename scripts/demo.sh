#!/usr/bin/env bash
# The main job on the embedded default: a headless desktop with the sample application, the
# helpers run against it, and dictation of a spoken sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --build
# The desktop the demo runs on is installed while the programs build: the installer mostly waits
# for the network and the disk, the compiler for the processors.
bash scripts/setup.sh --demo &
desktop=$!
# A build of its own, made for a first result in minutes on two cores: the sources of each folder
# compiled together, light optimisation, no debug information. It holds what the demo runs and
# nothing more (the programs with the plugins an X11 desktop loads; no tests, so no fixture
# applications); the test command builds everything, as developers do, in build/.
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=ON -DDORV_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target dorv-computer-use dorv-dictate >/dev/null
wait "$desktop"
exec scripts/with-desktop.sh bash scripts/demo-desktop.sh build-demo
