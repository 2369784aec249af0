#!/usr/bin/env python3
"""Writes the register workbooks of the upload tests into the given folder,
as a spreadsheet program writes them (openpyxl: shared strings, numeric
cells, several sheets), plus the files that are no workbook."""
import re
import sys
import zipfile
from pathlib import Path

from openpyxl import Workbook


def with_check(body):
    for c in range(10):
        digits = body + str(c)
        total = 0
        for i, ch in enumerate(reversed(digits)):
            d = int(ch)
            if i % 2 == 1:
                d *= 2
                if d > 9:
                    d -= 9
            total += d
        if total % 10 == 0:
            return digits
    raise ValueError(body)


def account(prefix, serial):
    return with_check(prefix + "%05d" % serial)


def bad(prefix, serial):
    good = account(prefix, serial)
    return good[:-1] + str((int(good[-1]) + 1) % 10)


def shared(path):
    """Moves the inline strings into xl/sharedStrings.xml, as Excel keeps them."""
    with zipfile.ZipFile(path) as z:
        entries = [(i, z.read(i.filename)) for i in z.infolist()]
    strings = []

    def cell(m):
        strings.append(m.group(2))
        return '<c r="%s" t="s"><v>%d</v></c>' % (m.group(1), len(strings) - 1)

    out = []
    for info, data in entries:
        name = info.filename
        text = data.decode("utf-8")
        if name.startswith("xl/worksheets/"):
            text = re.sub(r'<c r="([A-Z]+[0-9]+)" t="inlineStr"><is><t>(.*?)</t></is></c>', cell, text)
        elif name == "[Content_Types].xml":
            text = text.replace("</Types>", '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                                "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>")
        elif name == "xl/_rels/workbook.xml.rels":
            text = text.replace("</Relationships>", '<Relationship Id="rIdShared" Type="http://schemas.openxmlformats.org/'
                                'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                                "</Relationships>")
        out.append((name, text))
    sst = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns="http://schemas.openxmlformats.org/'
           'spreadsheetml/2006/main" count="%d" uniqueCount="%d">' % (len(strings), len(strings))
           + "".join("<si><t>%s</t></si>" % t for t in strings) + "</sst>")
    out.append(("xl/sharedStrings.xml", sst))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in out:
            z.writestr(name, text)


def book(path, sheets):
    wb = Workbook()
    first = True
    for title, rows in sheets:
        ws = wb.active if first else wb.create_sheet()
        ws.title = title
        first = False
        ws.append(["رقم الحساب", "اسم المشترك"])
        for row in rows:
            ws.append(row)
    wb.save(path)
    shared(path)


def main(out, prefix_a, prefix_b, prefix_v):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    stray = prefix_a[:4] + "99"
    # Two sheets: numbers as numeric cells and as shared strings, one
    # starred, a second register of two accounts and a wrong check digit.
    book(out / "سجل أ.xlsx", [
        ("الورقة الأولى", [[int(account(prefix_a, s)), "مشترك"] for s in (1, 2, 3, 4)]
         + [[account(prefix_a, 5) + " *", "محجوز"]]),
        ("الورقة الثانية", [[int(account(prefix_a, s)), "مشترك"] for s in (6, 7, 8, 20, 21)]
         + [[account(stray, 7), "خارج"], [account(stray, 9), "خارج"], [bad(prefix_a, 30), "خطأ"]]),
    ])
    book(out / "سجل ب.xlsx", [("Sheet", [[account(prefix_b, s), "مشترك"] for s in range(1, 6)])])
    book(out / "مخالفات.xlsx", [("Sheet", [[int(account(prefix_v, s)), "مخالف"] for s in (1, 2, 3)])])
    book(out / "بلا أرقام.xlsx", [("Sheet", [["لا شيء هنا", "—"]])])
    (out / "ملاحظات.xlsx").write_text("ليست هذه ملف إكسل\n", encoding="utf-8")
    with zipfile.ZipFile(out / "بلا أوراق.xlsx", "w") as z:
        z.writestr("docProps/app.xml", "<Properties/>")
        z.writestr("xl/workbook.xml", "<workbook/>")
    # A big register written straight as sheet XML, so it is made at once.
    rows = "".join('<row r="%d"><c r="A%d"><v>%s</v></c></row>' % (i + 2, i + 2, account("777777", i + 1))
                   for i in range(40000))
    with zipfile.ZipFile(out / "كبير.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("xl/workbook.xml", "<workbook/>")
        z.writestr("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>")
    # Every other serial of two registers and one more number: 100,001
    # runs, one more than an upload takes.
    gaps = [prefix_b[:3] + "88" + str(k) for k in range(3)]
    rows = "".join('<row r="%d"><c r="A%d"><v>%s</v></c></row>'
                   % (i + 2, i + 2, account(gaps[i // 50000], 2 * (i % 50000) + 1)) for i in range(100001))
    with zipfile.ZipFile(out / "فجوات.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("xl/workbook.xml", "<workbook/>")
        z.writestr("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>")


if __name__ == "__main__":
    main(*sys.argv[1:5])
