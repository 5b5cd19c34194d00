#!/usr/bin/env bash
# Runs the report benchmarks: engine vs direct QPainter on QPdfWriter, the preview's first
# and last page, and the ReportLab canvas and platypus versions of the same report; then the
# engine again on four times the rows, streaming (flat memory) and with every page's display
# list kept until the end, to show what streaming saves.
#   bench/report/run_report_bench.sh <bin dir> [rows]
# Each program runs in its own process; wall and CPU seconds and peak memory are printed,
# then the page counts and grand totals of the PDFs (read back with pdftotext).
set -euo pipefail
bin=${1:?bin dir}
rows=${2:-50000}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$out}
run() {  # name, command...
  local name=$1; shift
  local line
  line=$( { /usr/bin/time -f "cpu_seconds=%U+%S wall_seconds=%e max_rss_kb=%M" "$@" 2>&1; } | grep -v QStandardPaths | tr '\n' ' ')
  echo "$name: $line"
}
run engine "$bin/bench_report_pdf" engine "$rows" "$out/engine.pdf"
run direct "$bin/bench_report_pdf" direct "$rows" "$out/direct.pdf"
run preview "$bin/bench_report_pdf" preview "$rows" "$out/preview.png"
run reportlab_canvas /usr/bin/python3 "$here/reportlab_canvas.py" "$rows" "$out/canvas.pdf"
run reportlab_platypus /usr/bin/python3 "$here/reportlab_platypus.py" "$rows" "$out/platypus.pdf"
run engine_4x "$bin/bench_report_pdf" engine "$((rows * 4))" "$out/engine_4x.pdf"
run engine_kept_4x "$bin/bench_report_pdf" engine_kept "$((rows * 4))" "$out/engine_kept_4x.pdf"
for f in engine direct canvas platypus engine_4x; do
  pages=$(pdfinfo "$out/$f.pdf" | awk '/^Pages:/ {print $2}')
  total=$(pdftotext -layout -f "$pages" -l "$pages" "$out/$f.pdf" - | grep "Total Geral" | tr -s ' ')
  echo "$f.pdf: pages=$pages size=$(stat -c %s "$out/$f.pdf") $total"
done
echo "outputs in $out"
