#!/usr/bin/env bash
# The package as a plant's IT gets it: what it holds and where, what it depends on, and the
# programs run from a tree it is extracted into, with no LD_LIBRARY_PATH and no build folder:
# the tools' help, the host's first run (the demo plant created in the user's data folder,
# the module loaded from the package's library folder) and a report to PDF. As root with
# apt, apt-get simulates installing it, so its dependencies are known to resolve. Nothing
# is installed on the machine.
#   check_package.sh SOURCE_DIR BUILD_DIR MULTIARCH
set -euo pipefail
src=$1 build=$2 arch=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FALHA: $*" >&2; exit 1; }

deb=$(KORVO_PACKAGE_BUILD=0 bash "$src/scripts/package.sh" "$build" "$tmp/out")
[ -f "$deb" ] || fail "no package built"
echo "package: $(basename "$deb")"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
libdir=usr/lib/$arch/korvo
for f in usr/bin/korvo-host usr/bin/korvo-report usr/bin/korvo-sql usr/bin/korvo-plant usr/bin/korvo-catalog \
         $libdir/libkorvo_expedicao.so $libdir/libkorvo_db.so $libdir/libkorvo_report.so \
         usr/share/doc/korvo-expedicao/README.md; do
  grep -qx "\./$f" <<<"$files" || fail "$f missing from the package"
done
outside=$(grep -v -e '^\./usr/$' -e '^\./usr/bin/' -e "^\./usr/lib/\$" -e "^\./usr/lib/$arch/\$" -e "^\./$libdir/" \
  -e '^\./usr/share/' <<<"$files" || true)
[ -z "$outside" ] || fail "files outside the usual folders: $outside"
! grep -q -e '/test_' -e '/bench_' -e '_screenshots' <<<"$files" || fail "test or bench programs in the package"

depends=$(dpkg-deb -f "$deb" Depends)
for d in fonts-liberation2 qt6-qpa-plugins qt6-translations-l10n libqt6widgets6 libqt6printsupport6 libpq5 \
         libsqlite3-0 libodbc2 libxlsxwriter4 libdeflate0; do
  grep -Eq "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root"
for p in korvo-host korvo-report korvo-sql korvo-plant korvo-catalog; do
  readelf -d "$root/usr/bin/$p" | grep -q "RUNPATH.*\[\$ORIGIN/../lib/$arch/korvo\]" || fail "$p: run path"
done
# Every library of ours resolves inside the extracted tree.
for f in "$root"/usr/bin/* "$root/$libdir"/*.so; do
  ! env -u LD_LIBRARY_PATH ldd "$f" | grep -q 'not found' || fail "$(basename "$f"): a library is not found"
  for lib in $(env -u LD_LIBRARY_PATH ldd "$f" | awk '/korvo/ {print $3}'); do
    [ "$(dirname "$(realpath "$lib")")" = "$root/$libdir" ] || fail "$(basename "$f") loads $lib"
  done
done

mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
run() {
  env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/dados" \
    LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}
run "$root/usr/bin/korvo-report" --help | grep -q '^Uso: korvo-report' || fail "korvo-report --help"
run "$root/usr/bin/korvo-host" --help | grep -q -- '--db' || fail "korvo-host --help"
run "$root/usr/bin/korvo-sql" --help >/dev/null || fail "korvo-sql --help"

# First run: no database named, the host creates the demo plant, loads the module and opens
# the report window, closed by itself.
run "$root/usr/bin/korvo-host" --close-after 1500 >"$tmp/host.log" 2>&1 || { cat "$tmp/host.log"; fail "korvo-host"; }
demo=$tmp/home/dados/korvo/plant-demo.db
[ -s "$demo" ] || fail "no demo plant in the user's data folder"
grep -q "Criando a base de demonstração em $demo" "$tmp/host.log" || fail "first run did not say it created the plant"
run "$root/usr/bin/korvo-report" --db "$demo" --romaneio 1 --pdf "$tmp/romaneio.pdf" >"$tmp/report.log" \
  || { cat "$tmp/report.log"; fail "korvo-report"; }
pages=$(pdfinfo "$tmp/romaneio.pdf" | awk '/^Pages:/ {print $2}')
[ "${pages:-0}" -gt 0 ] || fail "the report has no pages"
grep -q "Total Geral" "$tmp/report.log" || fail "korvo-report printed no totals"
echo "installed tree: korvo-host created $demo; korvo-report wrote $pages pages"

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  apt-get install -s -qq "$deb" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; fail "the dependencies do not resolve"; }
  grep -q '^Inst korvo-expedicao' "$tmp/apt.log" || { cat "$tmp/apt.log"; fail "apt-get would not install the package"; }
  echo "apt-get install -s: the dependencies resolve"
fi
echo "package checked"
