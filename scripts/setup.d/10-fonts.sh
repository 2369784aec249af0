#!/usr/bin/env bash
# Fetches the program's fonts (Tajawal, Cairo, Material Icons) from npm into a
# cache and copies their TTF and OTF files into assets/fonts, where the
# program looks for them; the outlined and round icons come only as WOFF and
# are unpacked into the plain OpenType files they wrap (FreeType would inflate
# a WOFF's tables at every opening of the face). Runs only the steps whose
# results are missing.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cache="$root/.cache/npm-fonts"
dest="$root/assets/fonts"

# package@version -> files to take (paths inside the package)
packages=(
  "@expo-google-fonts/tajawal@0.4.1"
  "@expo-google-fonts/cairo@0.4.2"
  "@react-native-vector-icons/material-icons@13.1.4"
  "material-icons@1.13.14"
)
wanted=(
  Tajawal-Regular.ttf Tajawal-Medium.ttf Tajawal-Bold.ttf Tajawal-ExtraBold.ttf Tajawal-Black.ttf
  Cairo-Regular.ttf Cairo-Medium.ttf Cairo-SemiBold.ttf Cairo-Bold.ttf Cairo-ExtraBold.ttf Cairo-Black.ttf
  MaterialIcons-Regular.ttf MaterialIconsOutlined-Regular.otf MaterialIconsRound-Regular.otf
)

have_all=1
for f in "${wanted[@]}"; do [ -s "$dest/$f" ] || have_all=0; done
[ "$have_all" = 1 ] && exit 0

if ! command -v npm >/dev/null 2>&1; then
  # Debian ships npm apart from nodejs; only a machine without any npm gets it.
  echo "fonts: installing npm"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm; } \
    || true
fi
if ! command -v npm >/dev/null 2>&1; then
  # The screens are drawn in these fonts and their icons are glyphs of the
  # icon fonts: without them every icon is a box. No quiet fallback.
  echo "fonts: npm is missing and the fonts are not in $dest; install npm (or copy ${wanted[*]} there) and run scripts/setup again" >&2
  exit 1
fi

mkdir -p "$cache" "$dest"
# npm pack fetches each package's own tarball: no dependencies, no install
# scripts run; only the font files are used.
nm="$cache/pkg"
for p in "${packages[@]}"; do
  name=${p%@*}
  dir="$nm/$name"
  [ -d "$dir" ] && continue
  echo "fonts: fetching $p"
  tgz=$(cd "$cache" && npm pack --silent "$p" | tail -1) \
    || { echo "fonts: cannot fetch $p from npm (offline?); the program needs its fonts: run scripts/setup again when online" >&2; exit 1; }
  mkdir -p "$dir"
  tar -xzf "$cache/$tgz" -C "$dir" --strip-components=1
  rm -f "$cache/$tgz"
done
take() { # source, target name
  [ -s "$1" ] || { echo "fonts: $1 is missing from its package; the program cannot run without $2" >&2; exit 1; }
  cp -f "$1" "$dest/$2"
}
for w in Regular:400Regular Medium:500Medium Bold:700Bold ExtraBold:800ExtraBold Black:900Black; do
  take "$nm/@expo-google-fonts/tajawal/${w#*:}/Tajawal_${w#*:}.ttf" "Tajawal-${w%%:*}.ttf"
done
for w in Regular:400Regular Medium:500Medium SemiBold:600SemiBold Bold:700Bold ExtraBold:800ExtraBold Black:900Black; do
  take "$nm/@expo-google-fonts/cairo/${w#*:}/Cairo_${w#*:}.ttf" "Cairo-${w%%:*}.ttf"
done
take "$nm/@react-native-vector-icons/material-icons/fonts/MaterialIcons.ttf" MaterialIcons-Regular.ttf
unwrap() { # WOFF source, target name
  [ -s "$1" ] || { echo "fonts: $1 is missing from its package; the program cannot run without $2" >&2; exit 1; }
  python3 "$root/scripts/woff-to-ttf" "$1" "$dest/$2"
}
unwrap "$nm/material-icons/iconfont/material-icons-outlined.woff" MaterialIconsOutlined-Regular.otf
unwrap "$nm/material-icons/iconfont/material-icons-round.woff" MaterialIconsRound-Regular.otf
# Earlier set-ups copied the packed files; the plain ones take their place.
rm -f "$dest/MaterialIconsOutlined-Regular.woff" "$dest/MaterialIconsRound-Regular.woff"
echo "fonts: installed into $dest"
