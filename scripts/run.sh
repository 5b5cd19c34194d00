#!/usr/bin/env bash
# The main job: the shipping report on the embedded demo plant database.
# Creates the demo plant on first run. Extra arguments go to the host program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh >/dev/null
bin=${BUILD_DIR:-build}/bin
data_dir=${KORVO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/korvo}
mkdir -p "$data_dir"
db="$data_dir/plant-demo.db"
if [ ! -f "$db" ]; then
  echo "Criando a base de demonstração em $db ..."
  "$bin/korvo-plant" create --db "$db"
fi
if [ -n "${DISPLAY:-}" ]; then
  # With a display: the substitute host loads the module and opens the report window.
  exec "$bin/korvo-host" --db "$db" "$@"
fi
# Without a display the report window cannot open: show what the report reads instead.
"$bin/korvo-plant" summary --db "$db"
