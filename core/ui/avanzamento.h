#pragma once
// Progress of a long command in a modal box with "Annulla": events keep running, while the
// other windows stay out of reach until the command ends.

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// A progress bar takes an int; a long command is shown in thousandths (0 for no total).
int Millesimi(qint64 fatto, qint64 totale);

class Avanzamento {
public:
    Avanzamento(QWidget* proprietario, const QString& testo);
    ~Avanzamento();
    Avanzamento(const Avanzamento&) = delete;
    Avanzamento& operator=(const Avanzamento&) = delete;

    // Shows how far the command is (a total below 0: not known, the bar just moves) and
    // runs the events; false once the user asked to stop.
    bool operator()(qint64 fatto, qint64 totale);
    // Whether the user asked to stop.
    bool Annullato() const;

private:
    std::unique_ptr<QProgressDialog> m_box;
    bool m_primo = true;
    QElapsedTimer m_tempo;
};
