#!/usr/bin/env bash
# Makes tests/data/xls/resaved-3000.xls once: a generated word list of 3,000
# entries written by Spreadsheet::WriteExcel (as the benchmark writes it),
# opened and saved again as .xls by LibreOffice Calc, which stores the texts
# that mix IPA and Chinese punctuation with formatting runs and cuts some of
# those runs where its records end. From 3,000 entries on such cuts occur.
#
#   tests/tools/make_resaved_fixture.sh [BUILD_DIR]
#
# Needs jiyin_bench built in BUILD_DIR (default build) and soffice
# (libreoffice-calc-nogui); neither LibreOffice nor this script is needed to
# run the tests, which read the committed file.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/jiyin_bench" --entries 3000 --only import --runs 1 --dir "$work/list" --keep >/dev/null
soffice --headless --convert-to xls --outdir "$work/resaved" "$work/list/wordlist.xls" >/dev/null
cp "$work/resaved/wordlist.xls" tests/data/xls/resaved-3000.xls
echo "written tests/data/xls/resaved-3000.xls"
