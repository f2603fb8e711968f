#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orvel needs.
# Idempotent: packages already present are skipped, and the package lists are
# fetched only when something is missing.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkgconf qt6-base-dev libsqlite3-dev libicu-dev
  libfreexl-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
  clang libclang-rt-14-dev clang-format libgsasl-dev qtkeychain-qt6-dev libzip-dev
  libexpat1-dev
  # run and test
  cups-client xvfb xauth xdotool imagemagick poppler-utils python3-aiosmtpd
  python3-xlwt gnumeric socat cups sqlite3 openssl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
  --no-install-recommends "${missing[@]}"
