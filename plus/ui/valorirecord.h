#pragma once
// Moving values between a built window's data controls and one record: show (with the
// formula fields computed), clear, check, append and update. Only what the user changed
// since the record was shown is written back.

#include <QString>

class FinestraCampi;
class QWidget;

// The field a built control shows, 0 or less when none: the one it was built for, never
// one that a later build of the same collection mapped to its key.
qint32 IdCampoControllo(const QWidget* controllo, qint32 idCollezione);
// The text a control's value is stored as.
QString TestoValoreControllo(const QWidget* controllo);
// How a control holds its value: text boxes of one or many lines the same text, list boxes
// and drop-down lists the same item index; every other kind in a way of its own. A value
// moves between two controls only when they hold it the same way.
enum class FormaValore { Nessuna, Testo, Indice, Spunta, Posizione, Percorso };
FormaValore FormaValoreControllo(const QWidget* controllo);
// Whether the user changed the control since its value was last shown or saved. A control
// that was never shown a value counts as unchanged, so saving an edit never writes it.
bool ValoreModificato(const QWidget* controllo);

void CaricaValoriRecord(FinestraCampi& w, qint32 numeroRecord, qint32 idCollezione);
// One stored value on a control, by kind; a value the control cannot take shows nothing
// rather than something else (an index outside the list selects no item).
void ImpostaValoreControllo(QWidget* controllo, const QString& valore);
void CalcolaFormule(FinestraCampi& w, qint32 idCollezione, qint32 numeroRecord);
void PulisciControlli(FinestraCampi& w);
// Defaults into empty text fields; false (after saying so) when a required one is empty.
bool VerificaCampiObbligatori(FinestraCampi& w, qint32 idCollezione);
// Appends the window's values as a new record; false (after saying so) when it failed,
// in which case nothing was written.
bool SalvaNuovoRecord(FinestraCampi& w, qint32 idCollezione, qint32& numeroRecord);
// Writes the fields changed since the record was shown; false (after saying so) when it
// failed, in which case the record is as it was.
bool SalvaModificheRecord(FinestraCampi& w, qint32 idCollezione, qint32 numeroRecord);
