#!/usr/bin/env bash
# Installs the Debian packages Quillmark needs to build, run and test.
# Only packages that are missing are installed; sudo is used when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libx11-dev libxcb1-dev
  libgtest-dev
  libreoffice-calc libreoffice-gtk3 libreoffice-dev libreoffice-l10n-de
  xvfb xauth libxml2-utils unzip fonts-dejavu-core fonts-liberation
  cups cups-bsd printer-driver-cups-pdf libcups2-dev
  libqpdf-dev qpdf ghostscript poppler-utils libpoppler-cpp-dev icc-profiles-free
  libxml2-dev libboost-dev libgmp-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
