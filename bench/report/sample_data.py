"""The benchmark's sample rows and layout constants, the same formula as sample.h."""
import os

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont

MM = 72.0 / 25.4
FONT_DIR = "/usr/share/fonts/truetype/liberation2"


def register_fonts():
    for name, file in (("Arial", "LiberationSans-Regular.ttf"), ("Arial-Bold", "LiberationSans-Bold.ttf"),
                       ("Arial-BoldItalic", "LiberationSans-BoldItalic.ttf")):
        pdfmetrics.registerFont(TTFont(name, os.path.join(FONT_DIR, file)))


def row(i):
    pedido = 1000 + i // 500
    peso = ((i * 37) % 1000) / 100.0 + 1.0
    produto = 100 + (i // 20) % 50
    return {
        "pedido": pedido,
        "linha": (i // 100) % 5 + 1,
        "produto": produto,
        "qtde": 1 + i % 3,
        "peso": peso,
        "bruto": peso + 0.25,
        "desc": "Produto %d resfriado" % produto,
        "caixa": "CX%08d" % ((i * 7919) % 100000000),
        "obs": ("Observação do pedido %d: entregar na doca 3, conferir lacres, temperatura da carga e "
                "documentos do motorista antes da saída; avisar o cliente por telefone.\nSegunda linha "
                "da observação do pedido %d." % (pedido, pedido)),
    }


class Rows:
    """The sample rows computed as they are read, like a database cursor: no program holds
    them all, so peak memory is the report's own."""

    def __init__(self, n):
        self.n = n

    def __len__(self):
        return self.n

    def __iter__(self):
        return (row(i) for i in range(self.n))


def fmt3(v):
    """#,0.000;-#,0.000 with Brazilian separators."""
    s = "{:,.3f}".format(abs(v)).replace(",", "X").replace(".", ",").replace("X", ".")
    return "-" + s if v < 0 else s


def fmt_general(v):
    return ("%d" % v) if float(v).is_integer() else ("%.15g" % v).replace(".", ",")


# (left, width, right aligned) in mm from the left margin
PROD, DESC, PESO, BRUTO, QTDE, CAIXA = (0.5, 8.2, True), (9.5, 25.1, False), (60.9, 11.1, True), \
    (72.8, 14.0, True), (87.6, 7.1, True), (105.3, 28.0, False)
