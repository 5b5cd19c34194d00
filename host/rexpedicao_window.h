#pragma once
// PLACEHOLDER until the shipping report window lands in shipping/: a window of the right
// class, object name ("F_RExpedicao") and caption, so that the whole road from the host
// runs. The shipping report replaces this file and its .cpp with the real window.

#include <QWidget>

class QToolButton;

class TF_RExpedicao : public QWidget {
    Q_OBJECT
public:
    explicit TF_RExpedicao(QWidget* parent = nullptr);
    ~TF_RExpedicao() override;

    QToolButton* B_Sair;

    void B_SairClick();
};

// The most recent window opened by Ex_F_RExpedicao.
extern TF_RExpedicao* F_RExpedicao;
