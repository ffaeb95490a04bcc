#!/usr/bin/python3
"""Writes the test workbooks of the import tests (see SOURCES.md): one with openpyxl, which
LibreOffice then reads and saves again as its own workbook. Run from this folder:
    /usr/bin/python3 make_workbooks.py && soffice --headless --convert-to xlsx --outdir lo openpyxl-peserta.xlsx
    && mv lo/openpyxl-peserta.xlsx libreoffice-peserta.xlsx && rmdir lo
"""
import datetime

import openpyxl
from openpyxl.styles import Font

book = openpyxl.Workbook()
notes = book.active
notes.title = "Catatan"
notes["A1"] = "Daftar peserta pelatihan dari Bagian Umum, dikirim 2027"
sheet = book.create_sheet("Peserta")
header = ["NIP", "NPP", "Nama_Peserta", "Tempat_Lahir", "Tanggal_Lahir", "Tanggal_Pelatihan", "Alamat",
          "Telepon", "Pendidikan", "unit", "Materi"]
sheet.append(header)
for cell in sheet[1]:
    cell.font = Font(bold=True)
rows = [
    # a NIP typed as a number, dates as date cells, a date typed as text, a leading zero kept as text
    [20101, "P0101", "Ayu Lestari", "Garut", datetime.date(1990, 5, 17), datetime.date(2027, 1, 11),
     "Jl. Cipanas 4, Garut", "0262-231234", "S1 Ekonomi", "Bagian Umum", "Pelayanan Prima"],
    ["02102", "P0102", "Bambang Irawan", "Cirebon", datetime.datetime(1985, 12, 31, 0, 0), "11/01/2027",
     "Jl. Siliwangi 10 & 12, Cirebon", "0231-200100", "D3 Akuntansi", "Bagian Keuangan", "Pengantar Komputer"],
    ["20103", "P0103", "Citra Dewi ☕", "Sumedang", "1979-03-02", datetime.date(2027, 1, 11),
     "Jl. Prabu Geusan Ulun 1", "0261-201201", "SMA", "Bagian Umum", "Pelayanan Prima"],
]
for row in rows:
    sheet.append(row)
for cell in sheet["E"][1:] + sheet["F"][1:]:
    if isinstance(cell.value, (datetime.date, datetime.datetime)):
        cell.number_format = "dd/mm/yyyy"
book.save("openpyxl-peserta.xlsx")
