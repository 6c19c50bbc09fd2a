#!/usr/bin/env bash
# Installs, only when missing, every Debian package the project builds and runs with.
# Quiet and idempotent; a no-op when all are present.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ clang libclang-rt-14-dev lld cmake ninja-build ccache pkg-config
  # test and benchmark frameworks, headless display
  libgtest-dev libgmock-dev libbenchmark-dev xvfb
  # the benchmark summary reads each program's JSON; instruction counts when the machine is loaded
  jq valgrind
  # test.sh reads ctest's JUnit reports (skipped and failed tests)
  python3
  # message catalogues compiled for the translation tests
  gettext
  # the certificate a TLS download test makes for its loopback server
  openssl
  # libraries
  libboost-all-dev libgc-dev liblog4cxx-dev libsdl2-dev libsdl2-image-dev zlib1g-dev libicu-dev libfribidi-dev libzip-dev
  libxerces-c-dev libxalan-c-dev liblua5.1-0-dev libode-dev libloki-dev libace-dev libpng-dev
  libglm-dev libsquish-dev libjpeg-dev libgd-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libpoco-dev libsqlite3-dev libssl-dev libcrypto++-dev
  libopenal-dev libalut-dev libvorbis-dev libmpg123-dev libmp3lame-dev
  # the launcher's skin texts: FreeType through fontconfig ("sans-serif")
  libfontconfig-dev fontconfig
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # OpenGL back end: headers, Mesa's software renderer, glyphs, window capture in the checks
  libgl-dev libgl1-mesa-dri libglx-mesa0 xauth x11-apps imagemagick xdotool libfreetype-dev fonts-dejavu-core
  # outside encoders that make the media tests' files
  sox libsox-fmt-base vorbis-tools lame ffmpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "install-deps: need root to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
