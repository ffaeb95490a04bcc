"""Prints every cell of an XLSX workbook as JSON, as a spreadsheet reader (openpyxl) sees it."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils.escape import unescape


def cell(c):
    if c.value is None:
        return None
    value = c.value
    if isinstance(value, (datetime.datetime, datetime.date)):
        value = value.isoformat()
    elif isinstance(value, str):
        # Characters XML cannot carry (a carriage return) are written _x000D_, which spreadsheets decode.
        value = unescape(value)
    return {"value": value, "type": c.data_type, "format": c.number_format, "date": c.is_date,
            "bold": bool(c.font and c.font.b)}


workbook = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in workbook.worksheets:
    widths = [sheet.column_dimensions[openpyxl.utils.get_column_letter(i)].width
              for i in range(1, sheet.max_column + 1)]
    sheets.append({"name": sheet.title, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
                   "widths": widths, "rows": [[cell(c) for c in row] for row in sheet.iter_rows()]})
json.dump(sheets, sys.stdout, ensure_ascii=False)
