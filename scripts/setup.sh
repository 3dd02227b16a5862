#!/usr/bin/env bash
# Installs what the program needs to build, run and test on Debian 12.
# Uses apt-get directly as root, through sudo otherwise. Installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev libsqlitecpp-dev libzip-dev zipcmp zipmerge ziptool zip unzip
  libcurl4-openssl-dev libsodium-dev qtkeychain-qt6-dev pxlib-dev
  fonts-liberation python3 python3-pyftpdlib python3-openssl
  openssh-server openssh-client lintian dpkg-dev
  postgresql-15 libpq-dev postgresql-client
  libzint-dev zbar-tools zlib1g-dev
  poppler-utils xvfb xauth xdotool x11-utils imagemagick openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  # The SFTP tests start their own sshd on loopback; a server installed only for them is not
  # left running or enabled as the machine's service.
  if printf '%s\n' "${missing[@]}" | grep -qx openssh-server; then
    "${sudo[@]}" systemctl disable --now ssh.service ssh.socket >/dev/null 2>&1 \
      || { "${sudo[@]}" update-rc.d ssh disable >/dev/null 2>&1; "${sudo[@]}" service ssh stop >/dev/null 2>&1; } \
      || true
  fi
  # The server tests start their own cluster in a temporary folder; the cluster the package
  # makes for the machine is not left running or enabled.
  if printf '%s\n' "${missing[@]}" | grep -qx postgresql-15; then
    "${sudo[@]}" systemctl disable --now postgresql.service >/dev/null 2>&1 \
      || { "${sudo[@]}" update-rc.d postgresql disable >/dev/null 2>&1; "${sudo[@]}" service postgresql stop >/dev/null 2>&1; } \
      || true
  fi
fi
