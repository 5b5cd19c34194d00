#pragma once
// The field maps of a boleto registration payload: which column of a data set feeds which
// field of the JSON body, and what kind of JSON value that field takes.
//
// Five module-wide lists, built when the module is loaded (before any export runs) and
// released when it is unloaded; their contents never change in between, so readers need
// no lock. Each list keeps its items in the order they were added and accepts duplicate
// keys: in CamposTitulo 26 items have no column and share the empty key, told apart only
// by position or by their API field.
//
// The conversion of a row through these maps lives in util/boleto_json.h.

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace util {

// Kind of JSON value a field takes.
enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One entry of a map.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(QString ANomeColunaDataSet, QString ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon);

    // Column of the data set that supplies the value; empty where the field has none.
    const QString& NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void setNomeColunaDataSet(const QString& value) { FNomeColunaDataSet = value; }
    // Field of the API's JSON body; empty in the payee, account and agreement lists,
    // whose field name is the item's key.
    const QString& NomeColunaAPI() const { return FNomeColunaAPI; }
    void setNomeColunaAPI(const QString& value) { FNomeColunaAPI = value; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void setTipoDoCampoJSON(TJSONTipoCampo value) { FTipoDoCampoJSON = value; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

// A keyed list of entries: unsorted, duplicate keys allowed, insertion order kept. The
// list owns its entries and frees those still held when it is destroyed.
class TCamposLista {
public:
    int count() const { return static_cast<int>(items_.size()); }
    const QString& key(int index) const { return items_.at(static_cast<std::size_t>(index)).key; }
    // The entry of an item; null once released.
    TDeDadosParaJSON* entry(int index) const { return items_.at(static_cast<std::size_t>(index)).entry.get(); }

    // Index of the first item with this key, case ignored as in every name look-up of the
    // module; -1 when there is none.
    int indexOf(QStringView key) const;
    // Entry of the first item with this key; null when there is none.
    TDeDadosParaJSON* find(QStringView key) const;

    void add(QString key, std::unique_ptr<TDeDadosParaJSON> entry);
    // Frees the entry of one item; the item stays, without an entry.
    void releaseEntry(int index) noexcept;

private:
    struct Item {
        QString key;
        std::unique_ptr<TDeDadosParaJSON> entry;
    };
    std::vector<Item> items_;
};

// Title fields (58 items, keyed by their data-set column), print settings (one item), and
// payee, bank account and collection agreement (keyed by their API field). Null before the
// module's load has built them and after its unload has released them.
extern TCamposLista* CamposTitulo;
extern TCamposLista* CamposImpressao;
extern TCamposLista* CamposCedente;
extern TCamposLista* CamposConta;
extern TCamposLista* CamposConvenio;

// Load: creates the five lists, in the order above, and fills them. A list already present
// is kept as it is. A failure leaves the lists created so far in place and propagates.
void buildBoletoFieldMaps();

// Unload: for each list, in the order above, frees every entry, clears the variable and
// frees the list. A list never created (a load that failed part-way) is skipped.
void releaseBoletoFieldMaps() noexcept;

}  // namespace util
