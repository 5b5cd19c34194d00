#pragma once
// The fixed statements the shipping report starts from: six templates of the shipping
// query (analytic or summary, region or team mode, with or without the traceability
// code) and the base of the slaughter-lot summary. The texts live in templates/*.sql.

#include "shipping/shipping_filter.h"

#include <QString>
#include <QStringList>

#include <array>

namespace shipping {

enum class TemplateId {
    Analitico,            // Q_ExpedicaoAnalitico: analytic, region mode
    AnaliticoEquipe,      // Q_ExpedicaoAnaliticoEquipe: analytic, team mode
    Sintetico,            // Q_ExpedicaoSintetico: summary, region mode
    SinteticoEquipe,      // Q_ExpedicaoSinteticoEquipe: summary, team mode
    SinteticoRast,        // Q_ExpedicaoSinteticoRast: summary with traceability, region mode
    SinteticoEquipeRast,  // Q_ExpedicaoSinteticoEquipeRast: summary with traceability, team mode
};

inline constexpr std::array<TemplateId, 6> kAllTemplates = {
    TemplateId::Analitico,       TemplateId::AnaliticoEquipe, TemplateId::Sintetico,
    TemplateId::SinteticoEquipe, TemplateId::SinteticoRast,   TemplateId::SinteticoEquipeRast,
};

// The layout a template feeds.
enum class ReportLayout { Analitico /* ppAnalitico */, Sintetico /* ppSintetico */ };

struct TemplateChoice {
    TemplateId templateId;
    ReportLayout layout;
};

// Template and layout for the print type, the mode and the traceability option.
TemplateChoice chooseTemplate(PrintType printType, FilterMode mode, bool rastreabilidade);

QString templateName(TemplateId id);  // the holder's name, e.g. "Q_ExpedicaoSinteticoRast"
bool isAnalytic(TemplateId id);
bool hasTraceability(TemplateId id);  // summary templates that compute the traceability code

// The template as statement lines. Analytic templates end inside their derived table,
// after the inner query's last condition; summary templates carry the detail marker.
QStringList templateLines(TemplateId id);

// Marker at the end of the summary templates' column lists.
inline QString detalhesMarker() { return QStringLiteral("/*DETALHES*/"); }

// Base lines of the slaughter-lot summary (Q_ResumoAbateBase).
QStringList resumoAbateBaseLines();

}  // namespace shipping
