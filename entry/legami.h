#pragma once
// Which control of the entry window shows and edits each column of a collection, and how
// the value is converted. Display, saving and immediate saving all read these tables, so
// the three never disagree about a column.

#include <QString>
#include <QVariant>

#include <vector>

enum class TipoLegame {
    Id,           // the identity box of the record bar
    Casella,      // text box `casella` of the page, column at position casella + 1
    Spunta,       // check box: ticked when the column holds True
    Valutazione,  // rating slider 0..10 and its value label
    Supporto,     // medium option buttons
    CoppiaVerita, // two option buttons: button 0 for True, button 1 otherwise
    Genere,       // genre option buttons, button index = genre number
    Kinder,       // the ten character names and possession flags
};

// A medium code and the button that stands for it.
struct CodiceBottone {
    QString codice; // as stored ("MC"); compared without case on display
    int bottone;
};

struct Legame {
    TipoLegame tipo = TipoLegame::Id;
    QString colonna;   // the column, by name
    int casella = -1;  // Casella: the box index
    QString controllo; // the control or option group (member name)
    QString etichetta; // Valutazione: the value label
    // Supporto: codes in the order they are tested, on display and on save.
    std::vector<CodiceBottone> codici;
    int bottoneRipiego = -1; // Supporto: button shown for an unknown code (-1: none)
    QString codiceRipiego;   // Supporto: code saved when none of `codici` is selected
    int bottoni = 0;         // option groups: number of buttons
    // The films page passes over failures of these columns (a table may lack them).
    bool tollerante = false;
};

// The binding steps of a collection (1..12) in the order a page is filled; empty for any
// other index.
const std::vector<Legame>& LegamiCollezione(int indice);

// The step that binds a control (by member name), or nullptr.
const Legame* LegamePerControllo(int indice, const QString& controllo);

// Number of text boxes of a collection's page (highest index + 1); 0 outside 1..12.
int NumeroCaselle(int indice);

// Member name of a collection's text-box array ("txtCanzoni", ...); "" outside 1..12.
QString NomeCaselle(int indice);

// The highest position of a rating slider (the lowest is 0).
constexpr int MassimoGiudizio = 10;

// What the display puts in a choice control for a stored value: the check state of a check
// box (Qt::Checked or Qt::Unchecked), the slider position, or the chosen button of an option
// group (-1, none, for a value no button stands for). A control still in this state is not
// written back, so showing or leaving a record never changes it.
int StatoMostrato(const Legame& l, const QVariant& memorizzato);

// Whether a stored truth value shows as ticked (Null and no number are not).
bool Spuntato(const QVariant& memorizzato);

// The Kinder character columns of character i (1..10).
QString ColonnaNomePersonaggio(int i);
QString ColonnaPossedutoPersonaggio(int i);
constexpr int NumeroPersonaggi = 10;
