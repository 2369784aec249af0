#!/usr/bin/env bash
# Fetches Deno from npm into .cache/deno (the `deno` package brings its
# Linux binary as an optional dependency; no install script is run) and
# caches the npm modules the hosted accounts function imports, so that the
# tests run that function here as the hosted project does, without a
# network. The binary ends up as .cache/deno/deno. Runs only what is missing.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
dir="$root/.cache/deno"
version=2.9.6
bin="$dir/deno"
function="$root/backend/supabase/functions/accounts/index.ts"

if [ ! -x "$bin" ] || [ "$("$bin" --version 2>/dev/null | head -1 | awk '{print $2}')" != "$version" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "deno: npm is missing; the accounts function's test will be skipped (run scripts/setup again with npm)" >&2
    exit 0
  fi
  echo "deno: fetching deno@$version"
  mkdir -p "$dir"
  (cd "$dir" && npm install --silent --no-audit --no-fund --ignore-scripts --no-save "deno@$version") \
    || { echo "deno: cannot fetch deno@$version from npm (offline?); the accounts function's test will be skipped" >&2; exit 0; }
  found=""
  for f in "$dir"/node_modules/@deno/*/deno; do
    [ -x "$f" ] && "$f" --version >/dev/null 2>&1 && { found=$f; break; }
  done
  [ -n "$found" ] || { echo "deno: no binary for this machine in the package" >&2; exit 0; }
  ln -sf "$found" "$bin"
fi

# The function's npm imports, into Deno's own cache in the checkout.
if [ ! -f "$dir/cached" ] || [ "$function" -nt "$dir/cached" ]; then
  echo "deno: caching the accounts function's modules"
  (cd "$root" && DENO_DIR="$dir/cache" DENO_NO_UPDATE_CHECK=1 "$bin" cache --quiet "$function") \
    || { echo "deno: cannot fetch the function's modules from npm (offline?)" >&2; exit 0; }
  touch "$dir/cached"
fi
