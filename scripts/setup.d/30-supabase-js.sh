#!/usr/bin/env bash
# Fetches the hosted service's own JavaScript client (@supabase/supabase-js
# and the modules it needs, all from npm; no install script is run) into
# .cache/supabase-js, where the stand-in's client test finds it: that test
# drives the stand-in with this client, so that the stand-in keeps answering
# as the hosted interfaces do. Runs only when it is missing.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
dir="$root/.cache/supabase-js"
# The last line of the client that still runs on Debian 12's Node.js 18.
version=2.78.0
have="$dir/node_modules/@supabase/supabase-js/package.json"

if [ -f "$have" ] && grep -q "\"version\": \"$version\"" "$have"; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  echo "supabase-js: node or npm is missing; the stand-in's client test will be skipped (run scripts/setup again with them)" >&2
  exit 0
fi
echo "supabase-js: fetching @supabase/supabase-js@$version"
mkdir -p "$dir"
# A package file of its own, so that npm installs here and not into a
# folder further up.
[ -f "$dir/package.json" ] || echo '{"private": true}' >"$dir/package.json"
(cd "$dir" && npm install --silent --no-audit --no-fund --ignore-scripts --no-save --prefix "$dir" \
  "@supabase/supabase-js@$version") \
  || { echo "supabase-js: cannot fetch it from npm (offline?); the stand-in's client test will be skipped" >&2; exit 0; }
