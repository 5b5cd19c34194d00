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
# Without a display the report window cannot open: the same report goes to a PDF file,
# the analytic layout of the demo plant's first load list.
romaneio=$("$bin/korvo-sql" --db "$db" "SELECT MIN(SEQUENCIAL_ROMANEIO) FROM KORVO_VEN.ROMANEIO WHERE CODIGO_EMPRESA = 1" | tail -n 1)
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
out=${KORVO_REPORT_PDF:-$data_dir/conferencia-expedicao-romaneio-$romaneio.pdf}
exec "$bin/korvo-report" --db "$db" --romaneio "$romaneio" --pdf "$out" "$@"
