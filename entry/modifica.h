#pragma once
// How the text boxes of the twelve collection pages edit their record, as tables: the
// column and conversion each box writes, when it writes, what else a change does, which
// characters it takes and whether it offers the values stored before. The entry window's
// handlers only look these rules up.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <qnamespace.h>

#include <optional>
#include <vector>

// How a box's text becomes the stored value.
enum class Conversione {
    Testo,       // the text as it stands, blanks included
    Intero,      // leading number rounded half to even, 16-bit
    InteroLungo, // the same, 32-bit
    Decimale,    // leading number as a double
    DataOggi,    // a date of the user's locale, or today
};

enum class CondizioneScrittura {
    Sempre,
    NonVuoto, // nothing is written while the text is blank
};

// Characters a box takes when typed.
enum class FiltroTasti {
    Nessuno,
    Cifre,     // Backspace, 0-9
    CifrePiu,  // and "+"
    CifreMeno, // and "-"
    Data,      // Backspace, 0-9, "/" and "\"
};

// What a change does to the box's own tooltip.
enum class TooltipCasella {
    Nessuno,
    Testo,         // the text, at every change
    TestoSalvando, // the text, only when the change is written at once
    DurataSecondi, // the text read as seconds ("3mim. 5sec."), at every change
};

// The check a box's text undergoes when the focus leaves it.
enum class Verifica { Nessuna, Email, Web };

struct RegolaCasella {
    int casella = 0;
    QString colonna;
    Conversione conversione = Conversione::Testo;
    CondizioneScrittura condizione = CondizioneScrittura::Sempre;
    FiltroTasti filtro = FiltroTasti::Nessuno;
    TooltipCasella tooltip = TooltipCasella::Nessuno;
    bool anteprima = false;         // the page's picture path: previews the file
    bool fermaRiproduzione = false; // the song's file: a change stops playback
    bool suggerisce = false;        // lists the column's stored values on request
    bool puntatore = false;         // drawn with the suggestion pointer
    Verifica verifica = Verifica::Nessuna;
};

// The rules of every box of a collection's page (1..12), by box index; empty otherwise.
const std::vector<RegolaCasella>& RegoleCaselle(int indice);
// The rule of box k, or nullptr.
const RegolaCasella* RegolaPerCasella(int indice, int k);

// The code a key press hands to a box's key filter, as the character codes go: Ctrl with a
// letter 1..26, Backspace 8, Enter 13, a printable character its code. -1 for keys that
// type nothing (moves, Tab, Escape, Alt combinations), which no filter sees.
int CodiceTasto(int tasto, Qt::KeyboardModifiers modificatori, const QString& testo);
// Whether a filter lets a character code through.
bool TastoAccettato(FiltroTasti filtro, int codice);

// The text a box shows for a stored value (several-line boxes break lines with CR LF).
QString TestoMostrato(const QVariant& memorizzato, bool piuRighe);

// What a change of a box writes into its column, given what the column holds now:
// nothing when the write condition fails, when the text is the one the display puts in
// the box for the stored value (so showing a record never changes it), or when the value
// does not fit the conversion's range.
std::optional<QVariant> ValoreDaScrivere(const RegolaCasella& regola, const QString& testo,
                                         const std::optional<QVariant>& memorizzato, bool piuRighe);

// The modifier state (Shift 1, Ctrl 2, Alt 4) a click must carry to ask for suggestions,
// from the user's "modalitàFacilitata" (Ctrl when unset; 0, no modifier, when no number).
int ModificatoreFacilitato();
int StatoModificatori(Qt::KeyboardModifiers modificatori);

// The query of a column's distinct values; names come from the program's own tables.
QString SqlSuggerimenti(const QString& tabella, const QString& colonna);
// Every distinct value of the column (letter case not telling values apart), sorted, as
// text; records without a value and those with the empty text give one empty item, first.
QStringList ValoriSuggeriti(const QString& tabella, const QString& colonna);

// The e-mail and web checks: the text to put back in the box, or nullopt when refused.
std::optional<QString> VerificaEmail(const QString& testo);
std::optional<QString> VerificaWeb(const QString& testo);
inline const QString MessaggioEmail =
    QStringLiteral("Immettere un indirizzo Email valido oppure lasciare il campo vuoto!");
inline const QString MessaggioWeb =
    QStringLiteral("Immettere un indirizzo Internet valido oppure lasciare il campo vuoto!");
