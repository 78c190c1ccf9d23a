# Sourced by ./run: steps that are skipped when their inputs have not changed since the last run.

# npm ci in folder $1, only when its lock file (or the Node.js version, which native add-ons are
# built for) changed since the last install there.
npm_install_if_changed() {
  local dir="$1" stamp="$1/node_modules/.norvanta-installed"
  local want
  want="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1) node $(node --version)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  (cd "$dir" && npm ci --no-audit --no-fund)
  printf '%s\n' "$want" >"$stamp"
}

# The development export of web/, only when a file under web/ (outside node_modules and the
# outputs) or a build setting changed since the export in web/dist was made. The stamp lives in
# the build folder $1.
web_export_if_changed() {
  local stamp="$1/.norvanta-web-export"
  local want
  want="$(cd web && find . \( -path ./node_modules -o -path ./dist -o -path ./.ssr -o -path ./.e2e-harness -o -path ./test-results \
    -o -path ./playwright-report -o -path ./coverage \) -prune -o -type f -print0 |
    LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)"
  # The settings web/vite.config.ts reads (./run always builds the development flavour).
  want+=" api=${NORVANTA_API_BASE_URL:-} debug=${NORVANTA_LOCAL_AGENT_DEBUG:-}"
  want+=" sentry=${NORVANTA_SENTRY_DSN:-} rate=${NORVANTA_SENTRY_TRACES_SAMPLE_RATE:-}"
  if [ -f web/dist/index.html ] && grep -qs '"development": true' web/dist/_app/static/*/flavour.json &&
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return 0
  fi
  (cd web && NORVANTA_DEV=1 npm run build)
  mkdir -p "$1"
  printf '%s\n' "$want" >"$stamp"
}
