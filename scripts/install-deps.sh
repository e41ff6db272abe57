#!/usr/bin/env bash
# Installs the Debian 12 packages this project needs, and only those that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-charts-dev
  libsqlcipher-dev sqlcipher
  libzip-dev zlib1g-dev zip unzip
  libssl-dev
  libdxflib-dev
  fonts-noto-cjk
  qt6-translations-l10n
  libbenchmark-dev
  python3-openpyxl
  python3-ezdxf
  python3-pil
  poppler-utils
  unicode-data
  xvfb xauth
)

# `make fuzz` also needs clang with the libFuzzer and sanitizer runtimes (`make test`'s
# sanitizer run uses gcc's, which come with build-essential).
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev llvm)
fi

# `make package` runs dpkg-shlibdeps (dpkg-dev), which CPack feeds through `file`.
if [ "${1:-}" = "--package" ]; then
  PACKAGES+=(dpkg-dev file)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
