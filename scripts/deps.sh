#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, only those missing.
#   (none)         build and tests: compiler, Qt, SQLite, crypt(3) of libxcrypt (password
#                  hashes), Qt's SVG plugins (icons), Qt Linguist's tools (lupdate,
#                  lrelease and their CMake package: the English translation), libpq (tables
#                  on a server) and the PostgreSQL server the tests start throwaway clusters of,
#                  dpkg-dev (the package test builds a package)
#   --run          and the Chinese fonts for the screen
#   --package      and lintian and appstreamcli, which check the package
#   --screenshots  and Xvfb with the Chinese fonts
#   --fuzz         and clang with its fuzzer runtime
set -euo pipefail
pkgs=(cmake make g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
      libsqlite3-dev libcrypt-dev libqt6svg6 libpq-dev postgresql dpkg-dev)
case "${1:-}" in
  --run) pkgs+=(fonts-noto-cjk) ;;
  --package) pkgs+=(lintian appstream) ;;
  --screenshots) pkgs+=(xvfb xauth fonts-noto-cjk) ;;
  --fuzz) pkgs+=(clang libclang-rt-14-dev) ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
line="apt-get update && apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
