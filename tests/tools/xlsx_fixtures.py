#!/usr/bin/python3
"""Writes the .xlsx fixture of the reader's tests with openpyxl, an
independent writer: inline strings, a formula without a stored result,
dates and times, a truth value, an empty row and a cell far from the others.
    python3 xlsx_fixtures.py DIR"""
import datetime
import sys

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
