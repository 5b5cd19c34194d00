"""The benchmark's sample report drawn with ReportLab's low-level canvas.

usage: reportlab_canvas.py <rows> <output.pdf>; prints one result line like the C++ bench.
"""
import resource
import sys
import time
from datetime import datetime

from reportlab.lib.pagesizes import A4
from reportlab.lib.utils import simpleSplit
from reportlab.pdfgen import canvas

from sample_data import (MM, PROD, DESC, PESO, BRUTO, QTDE, CAIXA, fmt3, fmt_general, register_fonts, Rows)

PAGE_W, PAGE_H = A4
MARGIN = 6.35 * MM


class Drawer:
    def __init__(self, rows, c):
        self.rows, self.c = rows, c
        self.page = 0
        self.pages = 0
        self.printed = datetime.now().strftime("%d/%m/%Y %H:%M:%S")

    # y grows downwards from the top margin, like the other programs
    def text(self, font, size, left, top, width, s, right=False):
        if self.c is None:
            return
        c = self.c
        c.setFont(font, size)
        base = PAGE_H - top - size * 0.905
        x = MARGIN + left * MM
        if right:
            c.drawRightString(x + width * MM, base, s)
        else:
            c.drawString(x, base, s)

    def line(self, top):
        if self.c is not None:
            self.c.line(MARGIN, PAGE_H - top, MARGIN + 197 * MM, PAGE_H - top)

    def header(self):
        self.page += 1
        self.y = MARGIN
        self.text("Arial-Bold", 14, 97, self.y, 100, "Conferência de Expedição - Analítico", True)
        self.line(self.y + 9 * MM)
        t = self.y + 12 * MM
        for caption, col in (("Prod.", PROD), ("Descrição", DESC), ("Peso", PESO), ("Peso Bruto", BRUTO),
                             ("Qtde.", QTDE), ("No. Etiqueta", CAIXA)):
            self.text("Arial", 7, col[0], t, col[1], caption, col[2])
        self.line(self.y + 17 * MM)
        self.y += 20 * MM
        self.bottom = PAGE_H - MARGIN - 5 * MM

    def footer(self):
        t = PAGE_H - MARGIN - 5 * MM
        self.line(t)
        self.text("Arial", 8, 0, t + MM, 40, "DORVELAN - Software")
        self.text("Arial", 8, 90, t + MM, 40, self.printed)
        self.text("Arial", 8, 150, t + MM, 47, "Página %d de %d" % (self.page, self.pages), True)
        if self.c is not None:
            self.c.showPage()

    def need(self, h):
        if self.y + h > self.bottom + 0.01:
            self.footer()
            self.header()

    def sums(self, font, top, caption, s):
        self.text(font, 7, 9.5, top, 40, caption)
        self.text(font, 7, PESO[0], top, PESO[1], fmt3(s[0]), True)
        self.text(font, 7, BRUTO[0], top, BRUTO[1], fmt3(s[1]), True)
        self.text(font, 7, QTDE[0], top, QTDE[1], fmt_general(s[2]), True)

    def close(self, level, s):
        if level <= 2:
            self.need(4 * MM)
            self.sums("Arial", self.y + 0.3 * MM, "Total do Produto", s[2])
            self.y += 4 * MM
        if level <= 1:
            self.need(4 * MM)
            self.sums("Arial-Bold", self.y + 0.3 * MM, "Total da Linha:", s[1])
            self.y += 4 * MM
        if level <= 0:
            self.need(5 * MM)
            self.sums("Arial-Bold", self.y + 0.8 * MM, "Total do Pedido:", s[0])
            self.y += 5 * MM

    def run(self):
        self.page = 0
        self.header()
        s = [[0.0, 0.0, 0.0] for _ in range(4)]
        prev = None
        line_h = 8 * 1.15
        for r in self.rows:
            if prev is None or r["pedido"] != prev["pedido"]:
                level = 0
            elif r["linha"] != prev["linha"]:
                level = 1
            elif r["produto"] != prev["produto"]:
                level = 2
            else:
                level = 3
            if prev is not None:
                self.close(level, s)
            if level == 0:
                memo = []
                for para in r["obs"].split("\n"):
                    memo += simpleSplit(para, "Arial", 8, 170 * MM)
                h = max(10 * MM, 5.5 * MM + len(memo) * line_h)
                self.need(h)
                self.line(self.y)
                self.text("Arial-Bold", 9, 0, self.y + MM, 14, "Pedido:")
                self.text("Arial-Bold", 9, 15, self.y + MM, 20, str(r["pedido"]))
                self.text("Arial-Bold", 9, 0, self.y + 5.5 * MM, 21, "Observação:")
                for k, m in enumerate(memo):
                    self.text("Arial", 8, 22, self.y + 5.5 * MM + k * line_h, 170, m)
                self.y += h
            if level <= 1:
                self.need(5 * MM)
                self.text("Arial-BoldItalic", 9, 0, self.y + 0.5 * MM, 12, "Linha:")
                self.text("Arial-BoldItalic", 9, 13, self.y + 0.5 * MM, 20, str(r["linha"]))
                self.y += 5 * MM
            for k in range(level, 3):
                s[k] = [0.0, 0.0, 0.0]
            for k in range(4):
                s[k][0] += r["peso"]
                s[k][1] += r["bruto"]
                s[k][2] += r["qtde"]
            self.need(3.4 * MM)
            y = self.y
            self.text("Arial", 7, PROD[0], y, PROD[1], str(r["produto"]), True)
            self.text("Arial", 7, DESC[0], y, DESC[1], r["desc"])
            self.text("Arial", 7, PESO[0], y, PESO[1], fmt3(r["peso"]), True)
            self.text("Arial", 7, BRUTO[0], y, BRUTO[1], fmt3(r["bruto"]), True)
            self.text("Arial", 7, QTDE[0], y, QTDE[1], str(r["qtde"]), True)
            self.text("Arial", 7, CAIXA[0], y, CAIXA[1], r["caixa"])
            self.y += 3.4 * MM
            prev = r
        if prev is not None:
            self.close(0, s)
        self.need(8 * MM)
        self.line(self.y + MM)
        self.sums("Arial-Bold", self.y + 2 * MM, "Total Geral:", s[3])
        self.line(self.y + 6 * MM)
        self.y += 8 * MM
        self.footer()


def main():
    n, out = int(sys.argv[1]), sys.argv[2]
    register_fonts()
    rows = Rows(n)
    t0 = time.perf_counter()
    d = Drawer(rows, None)  # counting pass for "page N of M"
    d.run()
    d.pages = d.page
    c = canvas.Canvas(out, pagesize=A4, pageCompression=1)
    d.c = c
    d.run()
    c.save()
    secs = time.perf_counter() - t0
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print("mode=reportlab_canvas rows=%d pages=%d seconds=%.3f peak_kb=%d" % (n, d.pages, secs, peak))


if __name__ == "__main__":
    main()
