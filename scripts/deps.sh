#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds and runs with, when missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  libsqlite3-dev sqlite3 libxlsxwriter-dev libdeflate-dev libpq-dev postgresql unixodbc-dev odbc-postgresql
  libgtest-dev libgmock-dev libbenchmark-dev ccache
  fonts-liberation2 fontconfig poppler-utils xvfb xauth xdotool libxcb1-dev unzip python3-reportlab libxml2-utils qpdf
  cups-daemon cups-client
  clang libclang-rt-14-dev llvm-14 clang-format-14 locales
)
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The named locales the tests also run under: a user's machine has the C library's own
# number rules in force (Qt applies the environment's locale at start-up), not only Qt's.
for name in pt_BR en_US; do
  locale -a 2>/dev/null | grep -qx "$name.utf8" || $SUDO localedef -i "$name" -c -f UTF-8 -A /usr/share/locale/locale.alias "$name.UTF-8"
done
