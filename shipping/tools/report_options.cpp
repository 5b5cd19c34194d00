#include "shipping/tools/report_options.h"

#include "platform/db/connection_target.h"
#include "platform/format/day_count.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <stdexcept>

namespace shipping::batch {

namespace {

struct BadOption : std::runtime_error {
    explicit BadOption(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

double parseCode(const QString& option, const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0)
        throw BadOption(QStringLiteral("%1: código inválido \"%2\" (informe um número inteiro).").arg(option, text));
    return double(v);
}

// dd/mm/yyyy, or with `withTime` also dd/mm/yyyy hh:mm[:ss]; days since 1899-12-30.
double parseDate(const QString& option, const QString& text, bool withTime)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = re.match(text);
    const QDate d = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()) : QDate();
    const bool hasTime = m.hasMatch() && !m.captured(4).isEmpty();
    const QTime t = hasTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime(0, 0);
    if (!d.isValid() || !t.isValid() || (hasTime && !withTime))
        throw BadOption(QStringLiteral("%1: data inválida \"%2\" (use %3).")
                            .arg(option, text,
                                 withTime ? QStringLiteral("DD/MM/AAAA [hh:mm[:ss]]") : QStringLiteral("DD/MM/AAAA")));
    return platform::format::daysOf(d, t);
}

DateRange parseRange(const QString& option, const QString& text, bool withTime)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        throw BadOption(QStringLiteral("%1: informe o início e o fim separados por vírgula.").arg(option));
    return DateRange{true, parseDate(option, parts[0], withTime), parseDate(option, parts[1], withTime)};
}

}  // namespace

QString usageText()
{
    return QStringLiteral("Uso: korvo-report --db ARQUIVO [filtros] (--pdf ARQUIVO | --xlsx ARQUIVO)\n"
                          "\n"
                          "Gera a Conferência de Expedição sem janela, com os mesmos filtros, verificações e\n"
                          "layouts da janela do relatório.\n"
                          "\n"
                          "  --db ARQUIVO             base da planta: arquivo (SQLite), postgresql://... ou\n"
                          "                           odbc://[USUÁRIO[:SENHA]@]DSN[?dialect=oracle|postgresql]\n"
                          "  --usuario NOME           usuário do banco (padrão KORVO)\n"
                          "  --empresa N              empresa (padrão: a empresa atual da sessão)\n"
                          "  --romaneio N             romaneio\n"
                          "  --pedido N               pedido\n"
                          "  --agente N               agente\n"
                          "  --cliente N              cliente\n"
                          "  --produto N              produto\n"
                          "  --linhas LISTA           códigos de linha separados por vírgula\n"
                          "  --caixa TEXTO            número da caixa\n"
                          "  --op N                   ordem de produção\n"
                          "  --producao D1,D2         data de produção (DD/MM/AAAA)\n"
                          "  --embalagem D1,D2        data de embalagem\n"
                          "  --movimento DT1,DT2      movimento (DD/MM/AAAA [hh:mm[:ss]])\n"
                          "  --faturamento D1,D2      data de faturamento\n"
                          "  --unidade TEXTO          unidade fabril\n"
                          "  --regiao N               região ou equipe de venda, conforme a empresa\n"
                          "  --tipo analitico|sintetico   tipo de impressão (padrão analitico)\n"
                          "  --quebra linha|pedido    quebra do sintético (padrão linha)\n"
                          "  --rastreabilidade        imprime o código de rastreabilidade\n"
                          "  --observacao             imprime a observação dos pedidos\n"
                          "  --coluna-data-producao   título \"Data Produção\" na coluna de produção\n"
                          "  --titulo TEXTO           título do relatório\n"
                          "  --pdf ARQUIVO            grava o relatório em PDF\n"
                          "  --xlsx ARQUIVO           grava as linhas do relatório em planilha xlsx\n"
                          "  --explain                mostra na saída de erros cada instrução enviada ao banco,\n"
                          "                           seus parâmetros (nunca senhas), o tempo e as linhas lidas\n"
                          "  --help                   mostra esta ajuda\n"
                          "\n"
                          "KORVO_SQL_TRACE=ARQUIVO grava o mesmo rastro em ARQUIVO (\"-\": saída de erros) em\n"
                          "qualquer caminho, a janela do relatório inclusive.\n"
                          "Sem nenhum filtro, o romaneio fica marcado com código 0, como a janela abre; a região\n"
                          "sozinha não basta (é preciso mais um filtro).\n"
                          "Saída: 0 arquivo gravado; 2 filtros recusados ou nada a imprimir; 1 erro.\n")
           + u'\n' + platform::db::passwordAdvicePortuguese();
}

ParseResult parseReportOptions(const QStringList& args)
{
    ReportOptions o;
    ShippingFilter& f = o.filter;
    f.romaneio = {};
    bool anyFilter = false;
    try {
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (a == QLatin1String("--help") || a == QLatin1String("-h"))
                return {std::nullopt, 0, usageText()};
            auto value = [&]() -> QString {
                if (i + 1 >= args.size())
                    throw BadOption(QStringLiteral("%1: falta o valor.").arg(a));
                return args[++i];
            };
            auto code = [&](CodeFilter& c) {
                c = {true, parseCode(a, value())};
                anyFilter = true;
            };
            auto text = [&](TextFilter& t) {
                t = {true, value()};
                anyFilter = true;
            };
            auto range = [&](DateRange& r, bool withTime) {
                r = parseRange(a, value(), withTime);
                anyFilter = true;
            };
            if (a == QLatin1String("--db"))
                o.databasePath = value();
            else if (a == QLatin1String("--usuario"))
                o.userName = value();
            else if (a == QLatin1String("--empresa"))
                o.empresa = parseCode(a, value());
            else if (a == QLatin1String("--romaneio"))
                code(f.romaneio);
            else if (a == QLatin1String("--pedido"))
                code(f.pedido);
            else if (a == QLatin1String("--agente"))
                code(f.agente);
            else if (a == QLatin1String("--cliente"))
                code(f.cliente);
            else if (a == QLatin1String("--produto"))
                code(f.produto);
            else if (a == QLatin1String("--op"))
                code(f.op);
            else if (a == QLatin1String("--regiao"))
                code(f.regiao);
            else if (a == QLatin1String("--linhas"))
                text(f.linhas);
            else if (a == QLatin1String("--caixa"))
                text(f.caixa);
            else if (a == QLatin1String("--unidade"))
                text(f.unidadeFabril);
            else if (a == QLatin1String("--producao"))
                range(f.producao, false);
            else if (a == QLatin1String("--embalagem"))
                range(f.embalagem, false);
            else if (a == QLatin1String("--movimento"))
                range(f.movimento, true);
            else if (a == QLatin1String("--faturamento"))
                range(f.faturamento, false);
            else if (a == QLatin1String("--tipo")) {
                const QString v = value();
                if (v == QLatin1String("analitico"))
                    f.printType = PrintType::Analitico;
                else if (v == QLatin1String("sintetico"))
                    f.printType = PrintType::Sintetico;
                else
                    throw BadOption(QStringLiteral("--tipo: use analitico ou sintetico."));
            } else if (a == QLatin1String("--quebra")) {
                const QString v = value();
                if (v == QLatin1String("linha"))
                    f.quebra = Quebra::Linha;
                else if (v == QLatin1String("pedido"))
                    f.quebra = Quebra::Pedido;
                else
                    throw BadOption(QStringLiteral("--quebra: use linha ou pedido."));
            } else if (a == QLatin1String("--rastreabilidade"))
                f.rastreabilidade = true;
            else if (a == QLatin1String("--observacao"))
                o.imprimirObservacao = true;
            else if (a == QLatin1String("--coluna-data-producao"))
                o.colunaDataProducao = true;
            else if (a == QLatin1String("--titulo"))
                o.titulo = value();
            else if (a == QLatin1String("--pdf"))
                o.pdfPath = value();
            else if (a == QLatin1String("--xlsx"))
                o.xlsxPath = value();
            else if (a == QLatin1String("--explain"))
                o.explain = true;
            else
                throw BadOption(QStringLiteral("opção desconhecida: %1").arg(a));
        }
        if (o.databasePath.isEmpty())
            throw BadOption(QStringLiteral("informe a base com --db ARQUIVO."));
        if (o.pdfPath.isEmpty() == o.xlsxPath.isEmpty())
            throw BadOption(QStringLiteral("informe uma saída: --pdf ARQUIVO ou --xlsx ARQUIVO."));
    } catch (const BadOption& e) {
        return {std::nullopt, 2, QStringLiteral("korvo-report: ") + e.message + QStringLiteral("\n")};
    }
    if (!anyFilter)
        f.romaneio = {true, 0};  // the window's state when it opens
    return {std::move(o), 0, {}};
}

}  // namespace shipping::batch
