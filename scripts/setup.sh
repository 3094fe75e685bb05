#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git python3
  nlohmann-json3-dev libpcre2-dev libicu-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libzip-dev libfmt-dev libcli11-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  liblink-grammar-dev link-grammar-dictionaries-en wordnet-base wordnet-dev wordnet
  ffmpeg espeak-ng openssl ca-certificates curl
  chromium
)
# The page tests run in node; a machine that has node and npm already keeps its own.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
