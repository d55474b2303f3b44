#!/usr/bin/env bash
# Set-up step: the program's mark (window icon and menu-bar logo), drawn once.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
[ -s "$here/assets/branding/icone.png" ] && [ -s "$here/assets/branding/logo-ui.png" ] && exit 0
python3 "$here/scripts/make_branding.py" "$here/assets/branding"
