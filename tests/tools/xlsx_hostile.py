#!/usr/bin/python3
"""Writes damaged and hostile .xlsx files for the reader's tests, each
named after its case, into DIR:
    python3 xlsx_hostile.py DIR"""
import struct
import sys
import zipfile
import zlib

out = sys.argv[1]

CONTENT_TYPES = b"""<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""
ROOT_RELS = b"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WORKBOOK = b"""<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>"""
WORKBOOK_RELS = b"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>"""
STRINGS = b"""<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>ka55</t></si></sst>"""


def sheet(rows):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n'
            b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
            + rows + b"</sheetData></worksheet>")


GOOD_SHEET = sheet(b'<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="s"><v>0</v></c></row>')


def book(name, parts=None, drop=()):
    files = {
        "[Content_Types].xml": CONTENT_TYPES,
        "_rels/.rels": ROOT_RELS,
        "xl/workbook.xml": WORKBOOK,
        "xl/_rels/workbook.xml.rels": WORKBOOK_RELS,
        "xl/sharedStrings.xml": STRINGS,
        "xl/worksheets/sheet1.xml": GOOD_SHEET,
    }
    files.update(parts or {})
    with zipfile.ZipFile("%s/%s.xlsx" % (out, name), "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in files.items():
            if n not in drop:
                z.writestr(n, data)


book("good")
with open(out + "/good.xlsx", "rb") as f:
    good = f.read()
with open(out + "/truncated.xlsx", "wb") as f:
    f.write(good[: len(good) // 2])
with open(out + "/notzip.xlsx", "wb") as f:
    f.write(b"PK\x03\x04" + b"this is not really an archive" * 10)
book("noworkbook", drop=("xl/workbook.xml", "_rels/.rels"))

# A sheet that inflates to 200 MB of blanks from a few hundred kilobytes.
bomb = zlib.compressobj(9, zlib.DEFLATED, -15)
deflated = bomb.compress(sheet(b"")[:-30])
block = b" " * (1 << 20)
for _ in range(200):
    deflated += bomb.compress(block)
deflated += bomb.flush()
book("bomb", drop=("xl/worksheets/sheet1.xml",))
with zipfile.ZipFile(out + "/bomb.xlsx", "a", zipfile.ZIP_DEFLATED) as z:
    info = zipfile.ZipInfo("xl/worksheets/sheet1.xml")
    info.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(info, b"placeholder")
with open(out + "/bomb.xlsx", "rb") as f:
    data = bytearray(f.read())
# The placeholder's data replaced by the bomb: the headers give its true
# compressed size but say it inflates to 1,000 bytes.
name = b"xl/worksheets/sheet1.xml"
local = max(i for i in range(len(data)) if data.startswith(b"PK\x03\x04", i) and data[i + 30:i + 30 + len(name)] == name)
central = max(i for i in range(len(data)) if data.startswith(b"PK\x01\x02", i) and data[i + 46:i + 46 + len(name)] == name)
old_size = struct.unpack_from("<I", data, local + 18)[0]
head = bytearray(data[local:local + 30 + len(name)])
tail = bytearray(data[local + 30 + len(name) + old_size:])
crc = 0
struct.pack_into("<III", head, 14, crc, len(deflated), 1000)
central_offset = central - (local + 30 + len(name) + old_size)
struct.pack_into("<III", tail, central_offset + 16, crc, len(deflated), 1000)
end = tail.rfind(b"PK\x05\x06")
struct.pack_into("<I", tail, end + 16, local + len(head) + len(deflated))
with open(out + "/bomb.xlsx", "wb") as f:
    f.write(bytes(data[:local]) + bytes(head) + deflated + bytes(tail))

# A sheet whose inflated size is said to be 4 GB.
book("declared")
with open(out + "/declared.xlsx", "rb") as f:
    data = bytearray(f.read())
central = max(i for i in range(len(data)) if data.startswith(b"PK\x01\x02", i)
              and data[i + 46:i + 46 + len(name)] == name)
struct.pack_into("<I", data, central + 24, 0xFFFFFFF0)
with open(out + "/declared.xlsx", "wb") as f:
    f.write(bytes(data))

LAUGHS = (b'<?xml version="1.0"?>\n<!DOCTYPE sst [<!ENTITY a "hahahahaha">'
          + b"".join(b'<!ENTITY %c "&%c;&%c;&%c;&%c;&%c;&%c;&%c;&%c;&%c;&%c;">' % ((c,) + (c - 1,) * 10)
                     for c in range(ord("b"), ord("k")))
          + b']>\n<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&j;</t></si></sst>')
book("entities", {"xl/sharedStrings.xml": LAUGHS})
book("external", {"xl/sharedStrings.xml": b'<?xml version="1.0"?>\n<!DOCTYPE sst [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
                  b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&x;</t></si></sst>'})
book("deep", {"xl/worksheets/sheet1.xml": sheet(b"<x>" * 100000 + b"</x>" * 100000)})
book("badxml", {"xl/worksheets/sheet1.xml": sheet(b'<row r="1"><c r="A1"><v>1</v></row>')})
book("badref", {"xl/worksheets/sheet1.xml": sheet(b'<row r="1"><c r="A0"><v>1</v></c></row>')})
book("badstring", {"xl/worksheets/sheet1.xml": sheet(b'<row r="1"><c r="A1" t="s"><v>7</v></c></row>')})
book("badnumber", {"xl/worksheets/sheet1.xml": sheet(b'<row r="1"><c r="A1"><v>twelve</v></c></row>')})
# Parts of a workbook are UTF-8 or UTF-16; another encoding is refused.
book("encoding", {"xl/sharedStrings.xml": STRINGS.replace(b"UTF-8", b"GB2312")})
book("farcell", {"xl/worksheets/sheet1.xml": sheet(b'<row r="1"><c r="XFE1"><v>1</v></c></row>')})
book("nosheet", {"xl/workbook.xml": WORKBOOK.replace(b'<sheet name="s" sheetId="1" r:id="rId1"/>', b"")})
# 300 rows sharing one transcription of a million characters: a file of a
# few kilobytes that would make a project of hundreds of megabytes.
MEGABYTE = b"a" * 1000000
book("shared-megabyte", {
    "xl/sharedStrings.xml": b'<?xml version="1.0" encoding="UTF-8"?>\n'
    b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>'
    + "水".encode() + b"</t></si><si><t>" + MEGABYTE + b"</t></si></sst>",
    "xl/worksheets/sheet1.xml": sheet(b"".join(
        b'<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="s"><v>0</v></c><c r="C%d" t="s"><v>1</v></c></row>'
        % (r, r, r, r, r) for r in range(1, 301))),
})
