#pragma once
// The benchmark's sample: a shipping-style listing with three group levels (order, line,
// product), a stretching observation memo in the order header, sums per group and overall.
// Rows come from a formula, the same one the ReportLab scripts use.

#include <QString>

namespace benchsample {

struct Row {
    int pedido, linha, produto, qtde;
    double peso, pesoBruto;
    QString desc, caixa, obs;
};

inline Row row(int i)
{
    Row r;
    r.pedido = 1000 + i / 500;
    r.linha = (i / 100) % 5 + 1;
    r.produto = 100 + (i / 20) % 50;
    r.qtde = 1 + i % 3;
    r.peso = ((i * 37) % 1000) / 100.0 + 1.0;
    r.pesoBruto = r.peso + 0.25;
    r.desc = QStringLiteral("Produto %1 resfriado").arg(r.produto);
    r.caixa = QStringLiteral("CX%1").arg((static_cast<long long>(i) * 7919) % 100000000, 8, 10, QLatin1Char('0'));
    r.obs = QStringLiteral("Observação do pedido %1: entregar na doca 3, conferir lacres, temperatura da carga e "
                           "documentos do motorista antes da saída; avisar o cliente por telefone.\nSegunda linha "
                           "da observação do pedido %1.")
                .arg(r.pedido);
    return r;
}

// Layout, in mm from the left margin / band top.
struct Col {
    double left, width;
    bool right;
};
inline constexpr Col kProd{0.5, 8.2, true}, kDesc{9.5, 25.1, false}, kPeso{60.9, 11.1, true}, kBruto{72.8, 14.0, true},
    kQtde{87.6, 7.1, true}, kCaixa{105.3, 28.0, false};

}  // namespace benchsample
