#!/usr/bin/env bash
# Registers the program as the handler of "norvanta://" links for the current user.
set -euo pipefail
EXE="$(readlink -f "$1")"
APPS="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$APPS"
cat > "$APPS/norvanta.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Norvanta
Comment=Norvanta - Momentum Desk Companion
Exec="$EXE" %u
Terminal=false
Categories=Office;
MimeType=x-scheme-handler/norvanta;
DESKTOP
if command -v xdg-mime >/dev/null; then xdg-mime default norvanta.desktop x-scheme-handler/norvanta || true; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$APPS" || true; fi
