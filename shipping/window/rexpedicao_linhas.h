#pragma once
// TF_RExpedicaoLinhas: the product-line dialog of the report window's "Linhas" filter.
// Lists every product line; the lines marked when "&Ok" is pressed become the filter's
// comma-separated codes. Any other way out leaves the filter as it was.

#include "forms/form5.h"
#include "platform/db/query.h"

#include <QString>

class QToolButton;

namespace forms {
class TDBGrid;
}

namespace shipping {

class TF_RExpedicaoLinhas : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_RExpedicaoLinhas(QWidget* parent = nullptr);
    ~TF_RExpedicaoLinhas() override;

    static constexpr int kHeight = 324;

    platform::db::Query Q_Linhas{QStringLiteral("Data_Base")};
    forms::TDBGrid* DBGrid1;
    QToolButton* SpeedButton1;  // "Selecionar &Tudo"
    QToolButton* SpeedButton2;  // "&Ok"

    // The marked lines' codes in the grid's order, comma-separated ("" when none).
    QString codigosSelecionados() const;

    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void FormShow() override;
};

// The dialog while B_LinhasClick runs it.
extern TF_RExpedicaoLinhas* F_RExpedicaoLinhas;

}  // namespace shipping
