#pragma once
// The JSON body of a boleto registration from the current row of a query, through one of
// the field maps of util/dedadosparajson.h.
//
// Which fields: every item of the map that has a source column. The field's name is the
// entry's API field, or the item's key where the entry names none (payee, account and
// agreement lists); its column is the entry's data-set column, or the item's key where the
// entry has neither column nor API field. Title fields with an API field but no column have
// no source and are left out of the body.
//
// Each kind as its JSON type; the texts do not depend on the machine's locale:
//   tpString    string, as the field reads: numbers in plain notation with a '.' point,
//               dates in the module's short format "dd/mm/yyyy" (" hh:nn:ss" added when
//               the time is not midnight), the form the API's date fields take
//   tpNumeric   number
//   tpInteger   number without fraction; a value with a fraction is refused
//   tpBoolean   true or false, from a number (0 is false) or a text S/N, SIM/NÃO, T/F,
//               TRUE/FALSE, 1/0 (case ignored)
//   tpDate      string "yyyy-MM-dd" (ISO 8601)
//   tpDateTime  string "yyyy-MM-ddTHH:mm:ss" (ISO 8601, the wall-clock reading, no zone),
//               rounded to the second
//   tpMoney     number rounded to the cent, half away from zero, on the amount's decimal
//               value (1.005 gives 1.01 although the binary double lies just below it)
// A null value is JSON null whatever the kind.
//
// Failures are platform::db::Error naming the field: UnknownField when the row lacks a
// source column, TypeMismatch when a value cannot take the field's kind (a text that is no
// number for tpNumeric, 2.5 for tpInteger, "X" for tpBoolean, a binary value anywhere).

#include "util/dedadosparajson.h"

#include <QJsonObject>
#include <QJsonValue>

namespace platform::db {
class Field;
class Query;
}  // namespace platform::db

namespace util {

// The body of the map's fields from the query's current row.
QJsonObject boletoPayload(const TCamposLista& campos, platform::db::Query& linha);

// Adds the map's fields to an existing body (the title fields and the print settings go
// into one body); a field already there is replaced.
void fillBoletoPayload(QJsonObject& payload, const TCamposLista& campos, platform::db::Query& linha);

// One field's value as the kind writes it.
QJsonValue boletoJsonValue(TJSONTipoCampo tipo, const platform::db::Field& campo);

// An amount rounded to the cent as described for tpMoney. Throws TypeMismatch when the
// amount is not finite.
double roundToCents(double value);

}  // namespace util
