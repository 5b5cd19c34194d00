#include "shipping/shipping_templates.h"

#include <QFile>
#include <QHash>

#include <mutex>
#include <stdexcept>

// Resources of a static library must be registered by hand before first use.
static void initShippingTemplates() { Q_INIT_RESOURCE(shipping_templates); }

namespace shipping {

namespace {

QStringList readResourceLines(const QString& name)
{
    QFile f(QStringLiteral(":/shipping/templates/") + name + QStringLiteral(".sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::logic_error("shipping template resource missing: " + name.toStdString());
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The templates are compiled in and never change: each is read and split once per process,
// not on every print.
QStringList resourceLines(const QString& name)
{
    static const bool initialised = [] {
        initShippingTemplates();
        return true;
    }();
    (void)initialised;
    static std::mutex lock;
    static QHash<QString, QStringList> read;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = read.constFind(name);
    if (it == read.constEnd())
        it = read.insert(name, readResourceLines(name));
    return *it;
}

}  // namespace

TemplateChoice chooseTemplate(PrintType printType, FilterMode mode, bool rastreabilidade)
{
    const bool team = mode == FilterMode::Team;
    if (printType == PrintType::Analitico)
        return {team ? TemplateId::AnaliticoEquipe : TemplateId::Analitico, ReportLayout::Analitico};
    if (team)
        return {rastreabilidade ? TemplateId::SinteticoEquipeRast : TemplateId::SinteticoEquipe,
                ReportLayout::Sintetico};
    return {rastreabilidade ? TemplateId::SinteticoRast : TemplateId::Sintetico, ReportLayout::Sintetico};
}

QString templateName(TemplateId id)
{
    switch (id) {
    case TemplateId::Analitico: return QStringLiteral("Q_ExpedicaoAnalitico");
    case TemplateId::AnaliticoEquipe: return QStringLiteral("Q_ExpedicaoAnaliticoEquipe");
    case TemplateId::Sintetico: return QStringLiteral("Q_ExpedicaoSintetico");
    case TemplateId::SinteticoEquipe: return QStringLiteral("Q_ExpedicaoSinteticoEquipe");
    case TemplateId::SinteticoRast: return QStringLiteral("Q_ExpedicaoSinteticoRast");
    case TemplateId::SinteticoEquipeRast: return QStringLiteral("Q_ExpedicaoSinteticoEquipeRast");
    }
    return {};
}

bool isAnalytic(TemplateId id) { return id == TemplateId::Analitico || id == TemplateId::AnaliticoEquipe; }

bool hasTraceability(TemplateId id) { return id == TemplateId::SinteticoRast || id == TemplateId::SinteticoEquipeRast; }

QStringList templateLines(TemplateId id) { return resourceLines(templateName(id)); }

QStringList resumoAbateBaseLines() { return resourceLines(QStringLiteral("Q_ResumoAbateBase")); }

}  // namespace shipping
