#!/usr/bin/python3
"""Prints every sheet and every cell of an .xlsx workbook as openpyxl, an
independent reader, sees them, one line each (UTF-8), in the form of
xls_dump.pl:
    sheet<TAB>name
    cell<TAB>row<TAB>column<TAB>value
rows and columns from 0; backslashes, tabs, line feeds and carriage returns
written \\\\, \\t, \\n and \\r. A cell whose text wraps is marked with a
fifth field "wrap". Exit status 2 when the workbook cannot be read."""
import sys

import openpyxl


def escape(s):
    return (s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r"))


try:
    wb = openpyxl.load_workbook(sys.argv[1])
except Exception as e:  # noqa: BLE001 - any failure to read is the answer
    print("cannot read %s: %s" % (sys.argv[1], e), file=sys.stderr)
    sys.exit(2)
out = sys.stdout.buffer
for ws in wb.worksheets:
    out.write(("sheet\t%s\n" % escape(ws.title)).encode("utf-8"))
    for row in ws.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            line = "cell\t%d\t%d\t%s" % (cell.row - 1, cell.column - 1, escape(str(cell.value)))
            if cell.alignment is not None and cell.alignment.wrap_text:
                line += "\twrap"
            out.write((line + "\n").encode("utf-8"))
