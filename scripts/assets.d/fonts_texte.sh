#!/usr/bin/env bash
# Set-up step: the fonts offered to text layers, copied from Debian's open
# font packages (scripts/setup installs them) with their licence texts.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
dest="$here/assets/fonts/texte"
mkdir -p "$dest"
copy() {  # package, licence name, font files...
  local pkg="$1" name="$2"
  shift 2
  for f in "$@"; do
    [ -s "$f" ] || { echo "fonts_texte: $f is missing (package $pkg)" >&2; continue; }
    cp -f "$f" "$dest/"
  done
  [ -s "/usr/share/doc/$pkg/copyright" ] && cp -f "/usr/share/doc/$pkg/copyright" "$dest/LICENCE-$name.txt"
  return 0
}
t=/usr/share/fonts/truetype
copy fonts-dejavu-core DejaVu "$t/dejavu/DejaVuSans.ttf" "$t/dejavu/DejaVuSans-Bold.ttf"
copy fonts-liberation2 Liberation "$t/liberation2/LiberationSerif-Regular.ttf" "$t/liberation2/LiberationSerif-Bold.ttf" \
  "$t/liberation2/LiberationSerif-Italic.ttf" "$t/liberation2/LiberationMono-Regular.ttf"
copy fonts-lato Lato "$t/lato/Lato-Regular.ttf" "$t/lato/Lato-Bold.ttf" "$t/lato/Lato-Italic.ttf" "$t/lato/Lato-Black.ttf"
copy fonts-open-sans OpenSans "$t/open-sans/OpenSans-Regular.ttf" "$t/open-sans/OpenSans-Bold.ttf" \
  "$t/open-sans/OpenSans-Italic.ttf"
