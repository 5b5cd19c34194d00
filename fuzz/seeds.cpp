// Writes the fuzz seed corpus of the shipping statements: each template as the report
// composes it, for a few filters that switch on every kind of clause, plus the
// slaughter-lot summary. One file per statement, named after what it holds.
//
//   korvo_fuzz_seeds <folder>

#include "shipping/shipping_composition.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

using namespace shipping;

namespace {

struct SeedFilter {
    const char* name;
    ShippingFilter filter;
};

ShippingFilter everyFilter(ShippingFilter f)
{
    f.regiao = {true, 1};
    f.romaneio = {true, 1};
    f.pedido = {true, 2};
    f.agente = {true, 3};
    f.cliente = {true, 4};
    f.produto = {true, 1001};
    f.linhas = {true, QStringLiteral("1, 2,10")};
    f.caixa = {true, QStringLiteral("CX0001")};
    f.producao = {true, 45352, 45382};
    f.embalagem = {true, 45352, 45382};
    f.movimento = {true, 45352.25, 45382.75};
    f.faturamento = {true, 45352, 45382};
    f.unidadeFabril = {true, QStringLiteral("1")};
    return f;
}

std::vector<SeedFilter> seedFilters()
{
    std::vector<SeedFilter> out;
    for (const FilterMode mode : {FilterMode::Region, FilterMode::Team}) {
        for (const PrintType type : {PrintType::Analitico, PrintType::Sintetico}) {
            for (const bool rast : {false, true}) {
                ShippingFilter f;
                f.empresa = 1;
                f.mode = mode;
                f.printType = type;
                f.rastreabilidade = rast;
                f.quebra = rast ? Quebra::Pedido : Quebra::Linha;
                const char* name = nullptr;
                static const char* const names[2][2][2] = {{{"regiao_analitico", "regiao_analitico_rast"},
                                                            {"regiao_sintetico", "regiao_sintetico_rast"}},
                                                           {{"equipe_analitico", "equipe_analitico_rast"},
                                                            {"equipe_sintetico", "equipe_sintetico_rast"}}};
                name = names[mode == FilterMode::Team][type == PrintType::Sintetico][rast];
                out.push_back({name, f});
                // The order filter on a summary adds the detail columns; the production
                // order filter forces the analytic type.
                ShippingFilter all = everyFilter(f);
                if (type == PrintType::Sintetico)
                    all.op = {};
                out.push_back({nullptr, all});
            }
        }
    }
    return out;
}

bool writeFile(const QDir& dir, const QString& name, const QString& text)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    file.write(text.toUtf8());
    return file.error() == QFileDevice::NoError;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QString previous;
    bool ok = true;
    for (const SeedFilter& seed : seedFilters()) {
        const QString name = seed.name ? QString::fromLatin1(seed.name) : previous + QStringLiteral("_filtros");
        previous = name;
        ok &= writeFile(dir, QStringLiteral("shipping_%1.sql").arg(name),
                        composeExpedicao(seed.filter).statement.text());
    }
    ShippingFilter resumo = everyFilter(ShippingFilter{});
    resumo.empresa = 1;
    ok &= writeFile(dir, QStringLiteral("shipping_resumo_abate.sql"), composeResumoAbate(ShippingFilter{}).text());
    ok &= writeFile(dir, QStringLiteral("shipping_resumo_abate_filtros.sql"), composeResumoAbate(resumo).text());
    return ok ? 0 : 1;
}
