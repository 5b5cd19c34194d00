"""The benchmark's sample report built from ReportLab flowables (platypus).

usage: reportlab_platypus.py <rows> <output.pdf>; prints one result line like the C++ bench.
Group headers are paragraphs, each product's rows and totals one table; "page N of M" comes
from a canvas that keeps its pages until the count is known.
"""
import resource
import sys
import time
from datetime import datetime

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfgen import canvas
from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle

from sample_data import (MM, PROD, DESC, PESO, BRUTO, QTDE, CAIXA, fmt3, fmt_general, register_fonts, Rows)

PAGE_W, PAGE_H = A4
MARGIN = 6.35 * MM
PRINTED = datetime.now().strftime("%d/%m/%Y %H:%M:%S")


class NumberedCanvas(canvas.Canvas):
    def __init__(self, *args, **kwargs):
        canvas.Canvas.__init__(self, *args, **kwargs)
        self._saved = []

    def showPage(self):
        self._saved.append(dict(self.__dict__))
        self._startPage()

    def save(self):
        total = len(self._saved)
        for state in self._saved:
            self.__dict__.update(state)
            self.setFont("Arial", 8)
            self.drawRightString(MARGIN + 197 * MM, MARGIN + 1.5 * MM, "Página %d de %d" % (self._pageNumber, total))
            canvas.Canvas.showPage(self)
        canvas.Canvas.save(self)


def decorate(c, doc):
    c.saveState()
    c.setFont("Arial-Bold", 14)
    c.drawRightString(MARGIN + 197 * MM, PAGE_H - MARGIN - 13, "Conferência de Expedição - Analítico")
    c.line(MARGIN, PAGE_H - MARGIN - 9 * MM, MARGIN + 197 * MM, PAGE_H - MARGIN - 9 * MM)
    c.setFont("Arial", 7)
    base = PAGE_H - MARGIN - 12 * MM - 6.3
    for caption, col in (("Prod.", PROD), ("Descrição", DESC), ("Peso", PESO), ("Peso Bruto", BRUTO),
                         ("Qtde.", QTDE), ("No. Etiqueta", CAIXA)):
        x = MARGIN + col[0] * MM
        if col[2]:
            c.drawRightString(x + col[1] * MM, base, caption)
        else:
            c.drawString(x, base, caption)
    c.line(MARGIN, PAGE_H - MARGIN - 17 * MM, MARGIN + 197 * MM, PAGE_H - MARGIN - 17 * MM)
    c.line(MARGIN, MARGIN + 5 * MM, MARGIN + 197 * MM, MARGIN + 5 * MM)
    c.setFont("Arial", 8)
    c.drawString(MARGIN, MARGIN + 1.5 * MM, "DORVELAN - Software")
    c.drawString(MARGIN + 90 * MM, MARGIN + 1.5 * MM, PRINTED)
    c.restoreState()


COLS = [PROD, DESC, PESO, BRUTO, QTDE, CAIXA]
# column widths from the left edges (gaps belong to the column before)
WIDTHS = [(COLS[i + 1][0] - COLS[i][0]) * MM for i in range(len(COLS) - 1)] + [60 * MM]


def table(rows, style, heights):
    t = Table(rows, colWidths=WIDTHS, rowHeights=heights)
    t.setStyle(style)
    return t


def main():
    n, out = int(sys.argv[1]), sys.argv[2]
    register_fonts()
    rows = Rows(n)
    t0 = time.perf_counter()
    # Heights as the other programs use: order caption 5.5 mm, memo lines of the font's
    # height (8 pt * 1.117), line header 5 mm.
    order_style = ParagraphStyle("order", fontName="Arial-Bold", fontSize=9, leading=5.5 * MM)
    memo_style = ParagraphStyle("memo", fontName="Arial", fontSize=8, leading=8 * 1.117, leftIndent=22 * MM)
    line_style = ParagraphStyle("line", fontName="Arial-BoldItalic", fontSize=9, leading=5 * MM)
    base = [("FONTNAME", (0, 0), (-1, -1), "Arial"), ("FONTSIZE", (0, 0), (-1, -1), 7),
            ("LEADING", (0, 0), (-1, -1), 8), ("TOPPADDING", (0, 0), (-1, -1), 0),
            ("BOTTOMPADDING", (0, 0), (-1, -1), 1), ("LEFTPADDING", (0, 0), (-1, -1), 0),
            ("RIGHTPADDING", (0, 0), (-1, -1), 0), ("ALIGN", (0, 0), (0, -1), "RIGHT"),
            ("ALIGN", (2, 0), (4, -1), "RIGHT")]
    product_style = TableStyle(base)
    total_style = TableStyle(base + [("FONTNAME", (0, 0), (-1, -1), "Arial-Bold")])
    story = []
    s = [[0.0, 0.0, 0.0] for _ in range(4)]
    chunk = []

    def total_row(caption, v):
        return ["", caption, fmt3(v[0]), fmt3(v[1]), fmt_general(v[2]), ""]

    def close(level):
        if level <= 2:
            chunk.append(total_row("Total do Produto", s[2]))
            story.append(table(list(chunk), product_style, [3.4 * MM] * (len(chunk) - 1) + [4 * MM]))
            chunk.clear()
        if level <= 1:
            story.append(table([total_row("Total da Linha:", s[1])], total_style, [4 * MM]))
        if level <= 0:
            story.append(table([total_row("Total do Pedido:", s[0])], total_style, [5 * MM]))

    prev = None
    for r in rows:
        if prev is None or r["pedido"] != prev["pedido"]:
            level = 0
        elif r["linha"] != prev["linha"]:
            level = 1
        elif r["produto"] != prev["produto"]:
            level = 2
        else:
            level = 3
        if prev is not None:
            close(level)
        if level == 0:
            story.append(Paragraph("Pedido: %d" % r["pedido"], order_style))
            story.append(Paragraph("Observação: " + r["obs"].replace("\n", "<br/>"), memo_style))
        if level <= 1:
            story.append(Paragraph("Linha: %d" % r["linha"], line_style))
        for k in range(level, 3):
            s[k] = [0.0, 0.0, 0.0]
        for k in range(4):
            s[k][0] += r["peso"]
            s[k][1] += r["bruto"]
            s[k][2] += r["qtde"]
        chunk.append([str(r["produto"]), r["desc"], fmt3(r["peso"]), fmt3(r["bruto"]), str(r["qtde"]), r["caixa"]])
        prev = r
    if prev is not None:
        close(0)
    story.append(table([total_row("Total Geral:", s[3])], total_style, [8 * MM]))

    # The template's frame pads its content by 6 pt on every side: take that off the
    # margins, so the body has the same room as in the other programs.
    pad = 6
    doc = SimpleDocTemplate(out, pagesize=A4, leftMargin=MARGIN - pad, rightMargin=MARGIN - pad,
                            topMargin=MARGIN + 20 * MM - pad, bottomMargin=MARGIN + 5 * MM - pad)
    doc.build(story, onFirstPage=decorate, onLaterPages=decorate, canvasmaker=NumberedCanvas)
    secs = time.perf_counter() - t0
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("mode=reportlab_platypus rows=%d pages=%d seconds=%.3f peak_kb=%d" % (n, doc.page, secs, peak))


if __name__ == "__main__":
    main()
