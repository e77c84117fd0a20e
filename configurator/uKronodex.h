#pragma once

#include "shared/EquipmentSettings.h"

#include <QByteArray>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TypingLimit;

// The configurator's window: shows and edits where one clock is reached, and
// writes it back to the equipment's settings file.
class TfrmConfig final : public QWidget {
    Q_OBJECT

public:
    TfrmConfig(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
               QWidget *parent = nullptr);

    bool ValidaDados();

private:
    void FormCreate(const QByteArray &firstArgument, const QString &executableFolder);
    void cmdCONCLUIRClick();
    void AtualizaVariaveis();

    EquipmentSettings &m_settings;
    QGroupBox *GroupBox1;
    QLabel *Label4;
    QLineEdit *txtNUMEQUIP;
    QLabel *Label1;
    QLineEdit *txtIP;
    QLabel *Label2;
    QLineEdit *Edit1;
    TypingLimit *m_addressLimit;
    TypingLimit *m_portLimit;
    QPushButton *cmdCONCLUIR;
    QPushButton *cmdFECHAR;
};
