#pragma once
// The choice of the scanner or camera that later scans use.

#include "platform/scanner.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

class SceltaSorgente : public QDialog {
    Q_OBJECT
public:
    SceltaSorgente(const std::vector<scanner::Device>& dispositivi, QWidget* parent = nullptr);

    // The chosen device's index, or -1 when the user cancelled.
    int Scelta() const;
    // Shows the list modally and returns the chosen index, or -1.
    static int Scegli(const std::vector<scanner::Device>& dispositivi, QWidget* parent);

    QListWidget* lstSorgenti;
    QPushButton* cmdOK;
    QPushButton* cmdAnnulla;
};
