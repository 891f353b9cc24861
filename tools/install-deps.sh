#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the simulator need (SDL2 for its
# window; Xvfb, xdotool and xwd for the tests that drive it on a virtual display). Idempotent:
# packages that are already installed are skipped. Run as root (or through sudo).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libpixman-1-dev fonts-dejavu-core fonts-noto-color-emoji
  nlohmann-json3-dev libspdlog-dev libcli11-dev librapidcheck-dev
  clang libclang-rt-14-dev lld
  # The Janus backend and its server harness.
  janus libsoup-3.0-dev libgstreamer1.0-dev libgstreamer-plugins-bad1.0-dev gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-good gstreamer1.0-nice iproute2 openssl curl python3
  # Its media: VP8 and Opus, the synthetic camera and tone, appsink and the video helpers.
  gstreamer1.0-plugins-base libgstreamer-plugins-base1.0-dev libssl-dev
  # The layout benchmark's side-by-side run of the same workloads through kiwi.
  python3-kiwisolver
  # kiv-simulator and its window tests.
  libsdl2-dev libx11-dev xvfb xdotool x11-apps
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
