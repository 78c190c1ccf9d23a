#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine (as root, or
# with sudo). Safe to run again: it installs only what is missing.
set -euo pipefail

# The fonts: the web fonts are not reachable offline, so the system must carry a sans font for
# the Latin languages and a CJK font for Chinese (else it shows as empty boxes). The in-window tests
# close the program's window through a window manager (openbox) and end its session through a
# session manager of their own (libsm-dev). lld links the program and the suites. The browser tests
# drive Debian's chromium in its headless shell form (web/tests/e2e/browser.mjs).
PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev libqt6webenginecore6-bin
  libqt6svg6 qt6-qpa-plugins
  nlohmann-json3-dev libbrotli-dev libical-dev libicu-dev libre2-dev libsqlite3-dev libcurl4-openssl-dev
  clang libclang-rt-14-dev clang-format lld
  libgtest-dev libgmock-dev
  xvfb xauth dbus-x11 chromium-headless-shell iproute2 libxtst-dev libsm-dev openbox
  fonts-noto-cjk fonts-dejavu-core fonts-noto-color-emoji
  nodejs npm python3 python3-venv
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node may come from another source than Debian's package; keep it when it is new enough.
if command -v node >/dev/null && node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 20 ? 0 : 1)'; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
list=()
for p in "${missing[@]}"; do [ -n "$p" ] && list+=("$p"); done
# Another installation (a second ./test's set-up, the system's own updates) holds the package
# manager's locks while it runs: apt-get waits for it, as apt's own option does for dpkg's lock, and
# again for the package lists' and downloads' locks, which that option does not cover; ten minutes at
# most, then it fails as apt-get does.
apt_waiting() {
  local out waited=0 said=0
  out="$(mktemp)"
  until $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1 | tee "$out"; do
    if ! grep -q "Could not get lock" "$out" || [ "$waited" -ge 600 ]; then
      rm -f "$out"
      return 1
    fi
    if [ "$said" = 0 ]; then
      echo "setup: another installation holds the package manager's lock: waiting for it (at most 10 minutes)"
      said=1
    fi
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$out"
}
if [ ${#list[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: installing ${list[*]}"
  apt_waiting update -q
  apt_waiting install -y -q --no-install-recommends "${list[@]}"
fi
