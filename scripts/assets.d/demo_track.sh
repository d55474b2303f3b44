#!/usr/bin/env bash
# Set-up step: the start-up demo track, made once.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
target="$here/assets/demarrage/brainwashing.mp3"
[ -s "$target" ] && exit 0
bash "$here/scripts/make_demo_track.sh" "$target"
