#!/usr/bin/python3
"""Writes the .xlsx fixtures of the reader's tests with openpyxl, an
independent writer: inline strings, a formula without a stored result,
dates and times, a truth value, an empty row and a cell far from the others;
a sheet of 4,000 rows; and, written by hand, parts with prefixed elements.
    python3 xlsx_fixtures.py DIR"""
import datetime
import sys
import zipfile

import openpyxl

path = sys.argv[1] + "/python.xlsx"
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "词表"
wb.create_sheet("second")["A1"] = "not read"
for c, text in enumerate(["编号", "汉语", "记音", "备注"], 1):
    ws.cell(row=1, column=c, value=text)
ws["A2"] = 1
ws["B2"] = "水"
ws["C2"] = "ʂuei214；ʂui214（文）"
ws["D2"] = "口语\n常用"
ws["A3"] = "=A2+1"  # openpyxl stores no result: the cell reads empty
ws["B3"] = "\U00020000\U0002A6D6"
ws["C3"] = "tsɿ̃0"
ws["A5"] = "12a"
ws["B5"] = "天"
ws["C5"] = datetime.date(2024, 1, 5)
ws["D5"] = True
ws["E5"] = datetime.time(13, 30)
ws["A6"] = 13
ws["B6"] = "日"
ws["C6"] = "ka55"
ws["D6"] = 1234.5
ws["E6"] = datetime.datetime(2024, 1, 5, 13, 30)
ws["F8"] = "far"
wb.save(path)

# A sheet of 4,000 rows, whose parts are read in many pieces, with
# transcriptions repeated from row to row.
TRANSCRIPTIONS = ["pa55", "tʰa33 ma21", "kʰuo214₂₁", "ŋa51；ŋə51（文）", "ʂuei214"]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "词表"
ws.append(["编号", "汉语", "记音", "备注"])
for i in range(1, 4001):
    ws.append([i, "词%d" % i, TRANSCRIPTIONS[i % 5], "备注%d" % i if i % 7 == 0 else None])
wb.save(sys.argv[1] + "/long.xlsx")

# Parts whose elements carry a namespace prefix, as some writers give them.
MAIN = b"http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = b"http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(sys.argv[1] + "/prefixed.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", b'<?xml version="1.0" encoding="UTF-8"?>'
               b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               b'<Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr("_rels/.rels", b'<?xml version="1.0" encoding="UTF-8"?>'
               b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               b'<Relationship Id="rId1" Type="' + RELS + b'/officeDocument" Target="xl/workbook.xml"/>'
               b'</Relationships>')
    z.writestr("xl/workbook.xml", b'<?xml version="1.0" encoding="UTF-8"?>'
               b'<x:workbook xmlns:x="' + MAIN + b'" xmlns:rel="' + RELS + b'">'
               b'<x:sheets><x:sheet name="\xe8\xaf\x8d\xe8\xa1\xa8" sheetId="1" rel:id="rId7"/></x:sheets>'
               b'</x:workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", b'<?xml version="1.0" encoding="UTF-8"?>'
               b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               b'<Relationship Id="rId7" Type="' + RELS + b'/worksheet" Target="sheets/words.xml"/>'
               b'<Relationship Id="rId8" Type="' + RELS + b'/sharedStrings" Target="strings.xml"/>'
               b'</Relationships>')
    z.writestr("xl/strings.xml", b'<?xml version="1.0" encoding="UTF-8"?>'
               b'<x:sst xmlns:x="' + MAIN + b'"><x:si><x:t>\xe6\xb0\xb4</x:t></x:si>'
               b'<x:si><x:r><x:t>\xca\x82uei</x:t></x:r><x:r><x:t>214</x:t></x:r></x:si></x:sst>')
    z.writestr("xl/sheets/words.xml", b'<?xml version="1.0" encoding="UTF-8"?>'
               b'<x:worksheet xmlns:x="' + MAIN + b'"><x:sheetData>'
               b'<x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c><x:c r="B1" t="s"><x:v>0</x:v></x:c>'
               b'<x:c r="C1" t="s"><x:v>1</x:v></x:c><x:c r="D1" t="inlineStr"><x:is><x:t>&#21475;&amp;</x:t></x:is></x:c>'
               b'</x:row></x:sheetData></x:worksheet>')
