#!/usr/bin/env python3
"""Checks a CLDF Wordlist folder against the rules of CLDF 1.0 that can be
checked on the files alone, with Python's own csv and json readers:

- cldf-metadata.json is UTF-8 JSON describing a TableGroup whose
  dc:conformsTo is the Wordlist module, with a FormTable;
- every table's file exists, is UTF-8 without a byte-order mark, is CSV in
  the default dialect, and its header names the columns of its schema in
  order;
- columns named as CLDF's terms carry those terms (propertyUrl);
- each component has its required columns, marked by their property URLs;
  required cells are not empty;
- ids match [a-zA-Z0-9_-]+ and are unique within their table;
- every reference (language, parameter, form, cognate set, media, and every
  declared foreign key) that is not empty (null) names a row of the table
  it refers to;
- a media row's Download_URL, when relative, names a file inside the
  dataset's folder;
- Segments hold no empty segment; a Segment_Slice names morphemes the
  form's Segments have;
- every source a row cites is a key of the BibTeX file that dc:source names;
- latitudes and longitudes are decimal numbers within their range.

Prints the tables as JSON ({file: [row, ...]}) on success; otherwise one
line per problem on standard error, and exits 1.
"""
import csv
import io
import json
import os
import re
import sys
import urllib.parse

TERMS = "http://cldf.clld.org/v1.0/terms.rdf#"
REQUIRED = {
    "FormTable": ["id", "languageReference", "parameterReference", "form", "value"],
    "LanguageTable": ["id"],
    "ParameterTable": ["id"],
    "CognateTable": ["id", "formReference", "cognatesetReference"],
    "CognatesetTable": ["id"],
    "MediaTable": ["id", "mediaType"],
}
REFERENCES = {
    "languageReference": "LanguageTable",
    "parameterReference": "ParameterTable",
    "formReference": "FormTable",
    "cognatesetReference": "CognatesetTable",
    "mediaReference": "MediaTable",
}
# Columns under the names CLDF gives its terms must carry those terms.
TERM_OF_NAME = {
    "ID": "id", "Name": "name", "Description": "description", "Comment": "comment", "Source": "source",
    "Language_ID": "languageReference", "Parameter_ID": "parameterReference", "Value": "value",
    "Form": "form", "Segments": "segments", "Glottocode": "glottocode", "ISO639P3code": "iso639P3code",
    "Latitude": "latitude", "Longitude": "longitude", "Form_ID": "formReference",
    "Cognateset_ID": "cognatesetReference", "Segment_Slice": "segmentSlice",
    "Media_ID": "mediaReference", "Media_Type": "mediaType", "Download_URL": "downloadUrl",
}
ID = re.compile(r"[a-zA-Z0-9_\-]+\Z")
SLICE = re.compile(r"\d+(:\d+)?\Z")

problems = []


def problem(text):
    problems.append(text)


def main(folder):
    try:
        with open(os.path.join(folder, "cldf-metadata.json"), "rb") as f:
            meta = json.loads(f.read().decode("utf-8"))
    except (OSError, ValueError) as e:
        problem("metadata: %s" % e)
        return None
    if meta.get("dc:conformsTo") != TERMS + "Wordlist":
        problem("metadata: dc:conformsTo is %r" % meta.get("dc:conformsTo"))
    if "tables" not in meta:
        problem("metadata: no tables")
        return None

    tables = {}   # component -> (file, rows, {property: column name})
    out = {}
    for table in meta["tables"]:
        url = table.get("url")
        component = str(table.get("dc:conformsTo", "")).replace(TERMS, "")
        columns = table.get("tableSchema", {}).get("columns", [])
        names = [c["name"] for c in columns]
        props = {c["propertyUrl"].replace(TERMS, ""): c["name"] for c in columns if "propertyUrl" in c}
        for c in columns:
            term = TERM_OF_NAME.get(c["name"])
            if term and c.get("propertyUrl") != TERMS + term:
                problem("%s: column %s does not carry the term %s" % (url, c["name"], term))
        for needed in REQUIRED.get(component, []):
            if needed not in props:
                problem("%s: no column for %s" % (url, needed))
        try:
            with open(os.path.join(folder, url), "rb") as f:
                raw = f.read()
        except OSError as e:
            problem("%s: %s" % (url, e))
            continue
        if raw.startswith(b"\xef\xbb\xbf"):
            problem("%s: starts with a byte-order mark" % url)
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            problem("%s: not UTF-8: %s" % (url, e))
            continue
        reader = csv.reader(io.StringIO(text, newline=""), delimiter=",", quotechar='"', doublequote=True)
        lines = list(reader)
        if not lines or lines[0] != names:
            problem("%s: header %r is not the columns %r" % (url, lines[0] if lines else None, names))
            continue
        rows = [dict(zip(names, line)) for line in lines[1:]]
        for k, line in enumerate(lines[1:]):
            if len(line) != len(names):
                problem("%s: row %d has %d fields" % (url, k + 2, len(line)))
        for c in columns:
            if c.get("required"):
                for k, row in enumerate(rows):
                    if not row.get(c["name"]):
                        problem("%s: row %d: required %s is empty" % (url, k + 2, c["name"]))
        if "id" in props:
            seen = set()
            for row in rows:
                value = row[props["id"]]
                if not ID.match(value):
                    problem("%s: id %r is not of [a-zA-Z0-9_-]+" % (url, value))
                if value in seen:
                    problem("%s: id %r twice" % (url, value))
                seen.add(value)
        tables[component] = (url, rows, props, table)
        out[url] = rows

    keys = set()
    if meta.get("dc:source"):
        try:
            with open(os.path.join(folder, meta["dc:source"]), encoding="utf-8") as f:
                keys = set(re.findall(r"^\s*@\s*\w+\s*\{\s*([^,\s]+)\s*,", f.read(), re.M))
        except OSError as e:
            problem("sources: %s" % e)
    for comp, (url, rows, props, table) in tables.items():
        if "source" in props:
            for row in rows:
                for key in filter(None, row[props["source"]].split(";")):
                    if key not in keys:
                        problem("%s: source %r is not in the BibTeX file" % (url, key))
        for prop, limit in (("latitude", 90), ("longitude", 180)):
            if prop in props:
                for row in rows:
                    value = row[props[prop]]
                    if value and (not re.match(r"-?(\d+(\.\d*)?|\.\d+)\Z", value) or abs(float(value)) > limit):
                        problem("%s: %s %r" % (url, prop, value))

    if "FormTable" not in tables:
        problem("no FormTable")
    ids = {comp: {row[props["id"]] for row in rows} for comp, (url, rows, props, t) in tables.items() if "id" in props}
    by_url = {url: comp for comp, (url, rows, props, t) in tables.items()}
    for comp, (url, rows, props, table) in tables.items():
        for prop, target in REFERENCES.items():
            if prop not in props:
                continue
            if target not in ids:
                problem("%s: %s refers to a table that is not there" % (url, prop))
                continue
            for row in rows:
                if row[props[prop]] and row[props[prop]] not in ids[target]:
                    problem("%s: %s %r names no row of %s" % (url, prop, row[props[prop]], target))
        for key in table.get("tableSchema", {}).get("foreignKeys", []):
            resource = key["reference"]["resource"]
            if resource not in by_url:
                problem("%s: foreign key to %s, which is not described" % (url, resource))
                continue
            for row in rows:
                if row[key["columnReference"]] and row[key["columnReference"]] not in ids[by_url[resource]]:
                    problem("%s: %s %r has no row in %s" % (url, key["columnReference"], row[key["columnReference"]], resource))

    if "MediaTable" in tables:
        url, rows, props, _ = tables["MediaTable"]
        root = os.path.realpath(folder)
        for row in rows:
            link = row.get(props.get("downloadUrl", ""), "")
            parsed = urllib.parse.urlsplit(link)
            if not link or parsed.scheme or parsed.netloc:
                continue
            path = os.path.realpath(os.path.join(folder, urllib.parse.unquote(parsed.path)))
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                problem("%s: %s: %r is no file of the dataset" % (url, row[props["id"]], link))

    forms = {}
    if "FormTable" in tables:
        url, rows, props, _ = tables["FormTable"]
        for row in rows:
            segments = row.get(props.get("segments", ""), "")
            if segments and "" in segments.split(" "):
                problem("%s: %s: empty segment in %r" % (url, row[props["id"]], segments))
            forms[row[props["id"]]] = segments.split(" + ") if segments else []
    if "CognateTable" in tables:
        url, rows, props, _ = tables["CognateTable"]
        for row in rows:
            value = row.get(props.get("segmentSlice", ""), "")
            if not value:
                continue
            if not SLICE.match(value):
                problem("%s: slice %r" % (url, value))
                continue
            parts = [int(p) for p in value.split(":")]
            morphemes = len(forms.get(row[props["formReference"]], []))
            if min(parts) < 1 or max(parts) > morphemes:
                problem("%s: slice %s beyond the %d morphemes of its form" % (url, value, morphemes))
    return out


if __name__ == "__main__":
    result = main(sys.argv[1])
    if problems:
        for p in problems:
            print(p, file=sys.stderr)
        sys.exit(1)
    json.dump(result, sys.stdout, ensure_ascii=False)
