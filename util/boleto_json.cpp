#include "util/boleto_json.h"

#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/value.h"
#include "platform/format/format.h"

#include <QDateTime>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace util {

using platform::db::Error;
using platform::db::ErrorCode;
using platform::db::Field;
using platform::db::FieldType;
using platform::db::Value;

namespace {

// Texts of the body are the same on every machine: '.' point, "dd/mm/yyyy", ':' in times.
const platform::format::FormatSettings& jsonTextSettings()
{
    static const platform::format::FormatSettings settings;
    return settings;
}

[[noreturn]] void mismatch(const QString& message) { throw Error(ErrorCode::TypeMismatch, message); }

void refuseBlob(const Value& v)
{
    if (v.isBlob())
        mismatch(QStringLiteral("Um valor binário não pode ser escrito no corpo do boleto."));
}

// A date column may hold its day count as a plain number (SQLite stores REAL days).
bool holdsDate(const Field& campo)
{
    const Value& v = campo.value();
    return v.isDateTime()
           || ((campo.dataType() == FieldType::Date || campo.dataType() == FieldType::DateTime) && v.isNumber());
}

QString asText(const Field& campo)
{
    const Value& v = campo.value();
    if (holdsDate(campo))
        return platform::format::dateTimeToStr(v.asFloat(), jsonTextSettings());
    if (v.isFloat())
        return platform::format::floatToStr(v.asFloat(), jsonTextSettings());
    return v.asString();
}

// The whole number a value holds; refuses a fraction.
std::int64_t asWhole(const Value& v)
{
    if (v.isInteger())
        return v.asInteger();
    const double d = v.asFloat();
    // 2^63 is exactly representable; anything from there on does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(d) || d != std::trunc(d) || d >= kLimit || d < -kLimit)
        mismatch(QStringLiteral("'%1' não é um número inteiro.").arg(v.asString()));
    return static_cast<std::int64_t>(d);
}

bool asBoolean(const Value& v)
{
    if (v.isNumber() || v.isDateTime())
        return v.asFloat() != 0.0;
    const QString t = v.asString().trimmed().toUpper();
    static const QStringList kTrue{QStringLiteral("S"), QStringLiteral("SIM"), QStringLiteral("T"),
                                   QStringLiteral("TRUE"), QStringLiteral("1")};
    static const QStringList kFalse{QStringLiteral("N"), QStringLiteral("NÃO"),   QStringLiteral("NAO"),
                                    QStringLiteral("F"), QStringLiteral("FALSE"), QStringLiteral("0")};
    if (kTrue.contains(t))
        return true;
    if (kFalse.contains(t))
        return false;
    mismatch(QStringLiteral("'%1' não é um valor lógico (S ou N).").arg(v.asString()));
}

// The wall-clock reading of a day count, rounded to the second.
QDateTime toSecond(double days)
{
    QDateTime dt = platform::db::fromDays(days, Qt::UTC);
    if (!dt.isValid())
        mismatch(QStringLiteral("'%1' não é uma data válida.").arg(days));
    const int ms = dt.time().msec();
    dt = dt.addMSecs(ms >= 500 ? 1000 - ms : -ms);
    return dt;
}

}  // namespace

double roundToCents(double value)
{
    if (!std::isfinite(value))
        mismatch(QStringLiteral("'%1' não é um valor monetário válido.").arg(value));
    // The shortest decimal form that reads back as the same double ("1.005e+00") is the
    // amount as stored or typed; shifting its exponent by two gives the cents without the
    // error of a binary multiplication, and a half cent is exact in binary.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string decimal(buffer, written.ptr);
    const std::size_t e = decimal.find('e');
    int exponent = 0;
    std::from_chars(decimal.data() + e + 1 + (decimal[e + 1] == '+' ? 1 : 0), decimal.data() + decimal.size(),
                    exponent);
    decimal = decimal.substr(0, e) + 'e' + std::to_string(exponent + 2);
    double cents = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), cents);
    // Adding zero turns a negative zero (-0.001 rounded) into zero.
    return std::round(cents) / 100.0 + 0.0;
}

QJsonValue boletoJsonValue(TJSONTipoCampo tipo, const Field& campo)
{
    const Value& v = campo.value();
    if (v.isNull())
        return QJsonValue(QJsonValue::Null);
    refuseBlob(v);
    switch (tipo) {
    case TJSONTipoCampo::tpString: return asText(campo);
    case TJSONTipoCampo::tpNumeric: {
        const double d = v.asFloat();
        if (!std::isfinite(d))
            mismatch(QStringLiteral("'%1' não é um valor numérico válido.").arg(d));
        return d;
    }
    case TJSONTipoCampo::tpInteger: return static_cast<qint64>(asWhole(v));
    case TJSONTipoCampo::tpBoolean: return asBoolean(v);
    case TJSONTipoCampo::tpDate: return toSecond(campo.asDays()).date().toString(Qt::ISODate);
    case TJSONTipoCampo::tpDateTime: return toSecond(campo.asDays()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case TJSONTipoCampo::tpMoney: return roundToCents(v.asFloat());
    }
    mismatch(QStringLiteral("Tipo de campo JSON desconhecido (%1).").arg(static_cast<int>(tipo)));
}

void fillBoletoPayload(QJsonObject& payload, const TCamposLista& campos, platform::db::Query& linha)
{
    for (int i = 0; i < campos.count(); ++i) {
        const TDeDadosParaJSON* entrada = campos.entry(i);
        if (!entrada)
            continue;
        const bool chaveEhCampo = entrada->NomeColunaAPI().isEmpty();
        const QString nome = chaveEhCampo ? campos.key(i) : entrada->NomeColunaAPI();
        const QString coluna = !entrada->NomeColunaDataSet().isEmpty() ? entrada->NomeColunaDataSet()
                               : chaveEhCampo                          ? campos.key(i)
                                                                       : QString();
        if (coluna.isEmpty())
            continue;
        const Field* campo = linha.findField(coluna);
        if (!campo)
            throw Error(
                ErrorCode::UnknownField,
                QStringLiteral("Campo \"%1\" do boleto: a coluna \"%2\" não está nos dados.").arg(nome, coluna));
        try {
            payload.insert(nome, boletoJsonValue(entrada->TipoDoCampoJSON(), *campo));
        } catch (const Error& e) {
            throw Error(e.code(), QStringLiteral("Campo \"%1\" do boleto: %2").arg(nome, e.message()));
        }
    }
}

QJsonObject boletoPayload(const TCamposLista& campos, platform::db::Query& linha)
{
    QJsonObject payload;
    fillBoletoPayload(payload, campos, linha);
    return payload;
}

}  // namespace util
