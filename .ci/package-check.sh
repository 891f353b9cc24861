#!/usr/bin/env bash
# The installed kit as a host meets it, run by .ci/run from a copy outside the source tree:
#   package-check.sh SCRATCH [SOURCE_TREE]
# SCRATCH holds root/ (the .deb extracted), prefix/ (a `cmake --install` to a prefix other than the
# one configured), consumer/ and host/ (copies of tests/consumer and examples/host). When
# SOURCE_TREE is given, it is first covered with an empty folder (the caller runs this in a mount
# namespace of its own), so that nothing below can use the source or build trees.
set -euo pipefail
scratch=$1
if [ $# -ge 2 ]; then
  mount -t tmpfs -o size=1m,mode=0755 kiv-source-tree-hidden "$2"
fi
cd "$scratch"
deb_usr=$scratch/root/usr
deb_pc=$(dirname "$(find "$deb_usr" -name kivuikit.pc)")

# The consumer project against the `cmake --install` prefix: components, the package's variables,
# the kit's bundle and the sim's scenarios found in the package's folders.
cmake -S consumer -B build-consumer -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build build-consumer >/dev/null
./build-consumer/kiv-consumer
check=$scratch/build-consumer/kiv-png-check

# The README's host program against the Debian package: with CMake, then with pkg-config (a
# program built by hand is told where the moved package's data is through the variables).
cmake -S host -B build-host -G Ninja -DCMAKE_PREFIX_PATH="$deb_usr" >/dev/null
cmake --build build-host >/dev/null
./build-host/kiv-host host-cmake.png
export PKG_CONFIG_PATH=$deb_pc
c++ -std=c++20 -Wall -Wextra -Werror host/main.cpp $(pkg-config --cflags --libs kivuikit-sim) -o kiv-host-pc
KIV_RESOURCE_DIR=$(pkg-config --variable=resourcedir kivuikit) \
  KIV_SCENARIO_DIR=$(pkg-config --variable=scenariodir kivuikit-sim) ./kiv-host-pc host-pkgconfig.png
"$check" host-cmake.png host-pkgconfig.png

# kiv-demo as the package installs it: its images, sim scenarios and demo scenarios beside it.
"$deb_usr/bin/kiv-demo" --out demo-out
"$check" demo-out/storyboard.png demo-out/frames/frame-001.png "$(ls demo-out/frames/*.png | tail -n 1)"
echo "package-check: the installed kit works on its own"
