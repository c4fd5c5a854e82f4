/*
 * Ties the controls that hold a choice to their columns. Signals connected in collegaScelte pass
 * through EseguiEvento to a handler; the check box and slider handlers, and the option handlers
 * except Option2_Click, end in scriviScelta, which finds the Legame by control name. A write
 * happens only if MostraMemorizzato finds the control different from the record, so displaying a
 * record does not write it back. The Kinder list has its own comparison in KinderCambiati, which
 * the page save uses as well. With deferred saving nothing is written from here.
 */
#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "entry/archivio.h"
#include "entry/conversioni.h"
#include "entry/legami.h"
#include "entry/modifica.h"
#include "entry/ui/frminserimento.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <optional>

// Check boxes, option buttons, sliders and the Kinder list. Their handlers run when the
// user changes them and when the record display sets them; with immediate saving each
// writes its own column into the current record at once, passing over any failure.

namespace {

constexpr int ruoloSpunta = Qt::UserRole + 1; // the tick as last reported

} // namespace

// The controls must exist before this runs, and it must run once: a second call would add a second
// set of connections and run every handler twice.
void frmInserimento::collegaScelte() {
    const auto spunta = [this](QCheckBox* c, void (frmInserimento::*gestore)()) {
        connect(c, &QCheckBox::stateChanged, this,
                [this, gestore] { EseguiEvento([&] { (this->*gestore)(); }); });
    };
    spunta(CheckFilm, &frmInserimento::CheckFilm_Click);
    spunta(CheckBiancoNero, &frmInserimento::CheckBiancoNero_Click);
    spunta(CheckCartoline, &frmInserimento::CheckCartoline_Click);
    spunta(CheckBolli, &frmInserimento::CheckBolli_Click);
    spunta(CheckBolli2, &frmInserimento::CheckBolli2_Click);
    spunta(CheckTelefono, &frmInserimento::CheckTelefono_Click);

    // A button's click is its turning on; a button turning off raises nothing.
    const auto opzioni = [this](const std::vector<QRadioButton*>& gruppo,
                                void (frmInserimento::*gestore)(int)) {
        for (size_t i = 0; i < gruppo.size(); ++i) {
            // Copied into the lambda by value, so each button keeps reporting its own position in
            // the group.
            const int indice = static_cast<int>(i);
            connect(gruppo[i], &QRadioButton::toggled, this, [this, gestore, indice](bool on) {
                if (on)
                    EseguiEvento([&] { (this->*gestore)(indice); });
            });
        }
    };
    opzioni(Option2, &frmInserimento::Option2_Click);
    opzioni(Option5, &frmInserimento::Option5_Click);
    opzioni(Option6, &frmInserimento::Option6_Click);
    opzioni(OptionFumetto, &frmInserimento::OptionFumetto_Click);
    opzioni(OptionSex, &frmInserimento::OptionSex_Click);
    opzioni(OptionGenereCanzone, &frmInserimento::OptionGenereCanzone_Click);
    opzioni(OptionGenereFilm, &frmInserimento::OptionGenereFilm_Click);
    opzioni(OptionGenereGame, &frmInserimento::OptionGenereGame_Click);

    const auto cursore = [this](QSlider* s, void (frmInserimento::*gestore)()) {
        connect(s, &QSlider::valueChanged, this,
                [this, gestore] { EseguiEvento([&] { (this->*gestore)(); }); });
    };
    cursore(sliderCanz, &frmInserimento::sliderCanz_Change);
    cursore(SliderFilm, &frmInserimento::SliderFilm_Change);
    cursore(SliderGiochi, &frmInserimento::SliderGiochi_Change);
    cursore(SliderLibri, &frmInserimento::SliderLibri_Change);

    // The list reports a tick only when it really changed (not a renamed text), and a click
    // when an item is chosen, by the user or by code.
    connect(ListKinder, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const bool spuntato = item->checkState() == Qt::Checked;
        // An item without this role reads as false, so its first tick is reported, while a new
        // unticked item stays silent.
        if (item->data(ruoloSpunta).toBool() == spuntato)
            return;
        {
            // Storing the role changes the item too and would raise itemChanged again from inside
            // this handler.
            const QSignalBlocker blocco(ListKinder);
            item->setData(ruoloSpunta, spuntato);
        }
        const int riga = ListKinder->row(item);
        EseguiEvento([&] { ListKinder_ItemCheck(riga); });
    });
    connect(ListKinder, &QListWidget::currentRowChanged, this, [this](int riga) {
        // The mouse press changes the row before the release raises itemClicked. The flag tells
        // that later signal that this click has been handled, so ListKinder_Click does not run
        // twice for it.
        m_kinderSceltoOra = true;
        if (riga >= 0)
            EseguiEvento([&] { ListKinder_Click(); });
    });
    // A click on the item already chosen is a click too (a new one was reported above).
    connect(ListKinder, &QListWidget::itemClicked, this, [this] {
        if (!m_kinderSceltoOra)
            EseguiEvento([&] { ListKinder_Click(); });
        m_kinderSceltoOra = false;
    });
}

// Reduces a choice control to one number that can be compared with StatoMostrato: the check state
// (0 clear, 1 grayed, 2 ticked), the slider's value, or the position of the button that is on.
// With the third button of a group on, the result is 2; with none on, or for a link of another
// kind, it is -1.
int frmInserimento::StatoControllo(const Legame& l) const {
    switch (l.tipo) {
    case TipoLegame::Spunta:
        return Spunta(l.controllo)->checkState();
    case TipoLegame::Valutazione:
        return Cursore(l.controllo)->value();
    case TipoLegame::Supporto:
    case TipoLegame::CoppiaVerita:
    case TipoLegame::Genere: {
        const auto& bottoni = Gruppo(l.controllo);
        for (size_t i = 0; i < bottoni.size(); ++i)
            if (bottoni[i]->isChecked())
                return static_cast<int>(i);
        return -1;
    }
    default:
        return -1;
    }
}

// The inverse of StatoControllo, taking the same numbers. Controls that really change raise their
// signals, so the handlers run from here as well.
void frmInserimento::ImpostaStato(const Legame& l, int stato) {
    switch (l.tipo) {
    case TipoLegame::Spunta:
        Spunta(l.controllo)->setCheckState(static_cast<Qt::CheckState>(stato));
        break;
    case TipoLegame::Valutazione:
        Cursore(l.controllo)->setValue(stato);
        break;
    case TipoLegame::Supporto:
    case TipoLegame::CoppiaVerita:
    case TipoLegame::Genere: {
        const auto& bottoni = Gruppo(l.controllo);
        // The chosen button goes on before the others go off, so the group is not left without a
        // choice in between.
        for (size_t i = 0; i < bottoni.size(); ++i)
            if (static_cast<int>(i) == stato)
                ImpostaOpzione(bottoni[i], true);
        // With stato -1 the loop above matches nothing and this one turns the whole group off.
        for (size_t i = 0; i < bottoni.size(); ++i)
            if (static_cast<int>(i) != stato)
                ImpostaOpzione(bottoni[i], false);
        break;
    }
    default:
        break;
    }
}

// Compares in the displayed form: the stored value is converted to what the control would show,
// not the control's content back to a column value. Without a recordset, or when the column cannot
// be read, the answer is false, which callers treat as a change still to be written.
bool frmInserimento::MostraMemorizzato(int indice, const Legame& l) const {
    dao::Recordset* rs = RecordsetCollezione(indice);
    if (!rs)
        return false;
    try {
        const QVariant memorizzato = rs->Fields(l.colonna).Value();
        if (l.tipo == TipoLegame::Casella) {
            const CasellaTesto* c = Casella(indice, l.casella);
            return c && c->Text() == TestoMostrato(memorizzato, c->MultiLine());
        }
        return StatoControllo(l) == StatoMostrato(l, memorizzato);
    } catch (const dao::DaoError&) {
        return false;
    }
}

// Lists the columns where ListKinder and the current record disagree; an empty result means there
// is nothing to save. Ticks are compared in every call, names only when nomi is true.
std::vector<ValoreColonna> frmInserimento::KinderCambiati(bool nomi) const {
    std::vector<ValoreColonna> valori;
    dao::Recordset* rs = RecordsetCollezione(colOviniKinder);
    // An empty optional means the column could not be read, which is not the same as a stored
    // Null. Such a column counts as changed.
    const auto memorizzato = [&](const QString& colonna) -> std::optional<QVariant> {
        try {
            if (rs)
                return rs->Fields(colonna).Value();
        } catch (const dao::DaoError&) {
        }
        return std::nullopt;
    };
    // Columns are numbered from 1 and list rows from 0. If only the second row's tick differs, i
    // is 2, row 1 is read and the one pair returned is for ColonnaPossedutoPersonaggio(2).
    for (int i = 1; i <= ListKinderListCount(); ++i) {
        const QString nome = ListKinderList(i - 1);
        const auto nomeMemorizzato = memorizzato(ColonnaNomePersonaggio(i));
        if (nomi && !(nomeMemorizzato && TestoCampo(*nomeMemorizzato) == nome))
            valori.push_back({ColonnaNomePersonaggio(i), nome});
        const bool spuntato = ListKinderSelected(i - 1);
        const auto spuntaMemorizzata = memorizzato(ColonnaPossedutoPersonaggio(i));
        if (!(spuntaMemorizzata && Spuntato(*spuntaMemorizzata) == spuntato))
            valori.push_back({ColonnaPossedutoPersonaggio(i), spuntato});
    }
    return valori;
}

// Writes the present state of one control into its column. The value is read from the control
// itself; bottone matters only for a Genere link.
void frmInserimento::scriviScelta(int indice, const QString& controllo, int bottone) {
    const Legame* l = LegamePerControllo(indice, controllo);
    // An unknown control name ends here silently, so the names passed by the handlers must match
    // those LegamePerControllo knows. The last test stops the write when the display has just set
    // the control to its stored value.
    if (!l || SalvataggioDifferito() || MostraMemorizzato(indice, *l))
        return;
    QVariant valore;
    switch (l->tipo) {
    case TipoLegame::Spunta:
        // Ticked or grayed: anything but clear is True.
        valore = Spunta(controllo)->checkState() != Qt::Unchecked;
        break;
    case TipoLegame::Valutazione:
        valore = Cursore(controllo)->value();
        break;
    case TipoLegame::Supporto: {
        const auto& bottoni = Gruppo(controllo);
        // The fallback code stands when no button listed in codici is on; otherwise the first
        // listed button that is on decides.
        valore = l->codiceRipiego;
        for (const CodiceBottone& c : l->codici)
            if (bottoni[static_cast<size_t>(c.bottone)]->isChecked()) {
                valore = c.codice;
                break;
            }
        break;
    }
    case TipoLegame::CoppiaVerita:
        // The first button of the pair stands for True, so the column becomes False whenever that
        // button is off.
        valore = Gruppo(controllo)[0]->isChecked();
        break;
    case TipoLegame::Genere:
        // The button's position is itself the stored value: the fourth button stores 3.
        valore = bottone;
        break;
    default:
        return;
    }
    ScriviSubito(indice, {{l->colonna, valore}});
}

// The collection is fixed in each handler, not taken from the page in view, so the write reaches
// the right recordset whichever tab is showing.
void frmInserimento::CheckFilm_Click() {
    scriviScelta(colFilm, QStringLiteral("CheckFilm"));
}
void frmInserimento::CheckBiancoNero_Click() {
    scriviScelta(colFilm, QStringLiteral("CheckBiancoNero"));
}
void frmInserimento::CheckCartoline_Click() {
    scriviScelta(colCartoline, QStringLiteral("CheckCartoline"));
}
void frmInserimento::CheckBolli_Click() {
    scriviScelta(colFrancobolli, QStringLiteral("CheckBolli"));
}
void frmInserimento::CheckBolli2_Click() {
    scriviScelta(colFrancobolli, QStringLiteral("CheckBolli2"));
}
void frmInserimento::CheckTelefono_Click() {
    scriviScelta(colSchedeTelefoniche, QStringLiteral("CheckTelefono"));
}

void frmInserimento::Option2_Click(int) {
    if (SalvataggioDifferito())
        return;
    // Only an MP3 has a file: the other media hide its controls and empty the stored path
    // (the path box keeps its text).
    QString codice = CodiceSupporto::Vinile;
    // Vinile remains when none of the first three buttons is on.
    if (Option2[0]->isChecked())
        codice = CodiceSupporto::Mp3;
    else if (Option2[1]->isChecked())
        codice = CodiceSupporto::CD;
    else if (Option2[2]->isChecked())
        codice = CodiceSupporto::Cassetta;
    // Set before the comparison below, so the frame also follows a record being displayed, when
    // there is nothing to write.
    Frame3->setVisible(codice == CodiceSupporto::Mp3);
    // Returning here also leaves filemp3 alone while a record is merely being shown.
    if (const Legame* l = LegamePerControllo(colCanzoni, QStringLiteral("Option2"));
        l && MostraMemorizzato(colCanzoni, *l))
        return;
    std::vector<ValoreColonna> valori = {{QStringLiteral("supporto"), codice}};
    // Changing an MP3 record to CD sends two columns, supporto and filemp3, in the same call;
    // changing a CD record to MP3 sends supporto alone.
    if (codice != CodiceSupporto::Mp3)
        valori.push_back({QStringLiteral("filemp3"), QString(QLatin1String(""))});
    ScriviSubito(colCanzoni, valori);
}

// The index is dropped because scriviScelta looks at the buttons themselves.
void frmInserimento::Option5_Click(int) {
    scriviScelta(colFilm, QStringLiteral("Option5"));
}
void frmInserimento::Option6_Click(int) {
    scriviScelta(colVideoGiochi, QStringLiteral("Option6"));
}
void frmInserimento::OptionFumetto_Click(int) {
    scriviScelta(colFumetti, QStringLiteral("OptionFumetto"));
}
void frmInserimento::OptionSex_Click(int) {
    scriviScelta(colRubrica, QStringLiteral("OptionSex"));
}
// Index is passed on because a Genere link stores it directly.
void frmInserimento::OptionGenereCanzone_Click(int Index) {
    scriviScelta(colCanzoni, QStringLiteral("OptionGenereCanzone"), Index);
}
void frmInserimento::OptionGenereFilm_Click(int Index) {
    scriviScelta(colFilm, QStringLiteral("OptionGenereFilm"), Index);
}
void frmInserimento::OptionGenereGame_Click(int Index) {
    scriviScelta(colVideoGiochi, QStringLiteral("OptionGenereGame"), Index);
}

void frmInserimento::sliderCanz_Change() {
    // The label is updated first and unconditionally, so it follows the slider with deferred
    // saving and during a record's display too.
    lblGiudizioCanzone->setText(QString::number(sliderCanz->value()));
    scriviScelta(colCanzoni, QStringLiteral("sliderCanz"));
}
void frmInserimento::SliderFilm_Change() {
    lblGiudizioFilm->setText(QString::number(SliderFilm->value()));
    scriviScelta(colFilm, QStringLiteral("SliderFilm"));
}
void frmInserimento::SliderGiochi_Change() {
    lblGiudizioGiochi->setText(QString::number(SliderGiochi->value()));
    scriviScelta(colVideoGiochi, QStringLiteral("SliderGiochi"));
}
void frmInserimento::SliderLibri_Change() {
    lblGiudizioLibri->setText(QString::number(SliderLibri->value()));
    scriviScelta(colLibri, QStringLiteral("SliderLibri"));
}

// ---- Kinder characters ----

void frmInserimento::scriviKinder(bool nomi) {
    // With deferred saving the page save gathers the same differences itself, through
    // KinderCambiati(true).
    if (SalvataggioDifferito())
        return;
    const std::vector<ValoreColonna> valori = KinderCambiati(nomi);
    if (!valori.empty())
        ScriviSubito(colOviniKinder, valori);
}

// Compares names as well as ticks, which is why cmdKinder_Click calls it to store a rename.
void frmInserimento::ListKinder_Click() {
    scriviKinder(true);
}

// Ticks only, but for the whole list and not just the row reported: an earlier tick that did not
// reach the record is tried again.
void frmInserimento::ListKinder_ItemCheck(int) {
    scriviKinder(false);
}

void frmInserimento::ListKinder_MouseUp(int Button, int, float, float) {
    if (Button == 2)
        cmdKinder_Click();
}

// Renames the first selected character. Cancelling, or an answer that is empty once trimmed,
// leaves the old name in place.
void frmInserimento::cmdKinder_Click() {
    ListKinder->setFocus();
    const QList<QListWidgetItem*> scelti = ListKinder->selectedItems();
    if (scelti.isEmpty())
        return;
    QListWidgetItem* item = scelti.first();
    bool annullato = false;
    QString nome = dialogs::InputBox(QStringLiteral("Digita il nome del Personaggio:"),
                                     QStringLiteral("Rinomina..."), item->text(), &annullato);
    // Only blanks are trimmed, as typed names may hold other spacing on purpose.
    while (nome.startsWith(QLatin1Char(' ')))
        nome.remove(0, 1);
    while (nome.endsWith(QLatin1Char(' ')))
        nome.chop(1);
    // "  Leo Blu " arrives here as "Leo Blu", its inner blank kept; an answer of blanks alone has
    // become empty and is refused.
    if (annullato || nome.isEmpty())
        return;
    {
        // Renamed in place: the item keeps its position and its tick.
        const QSignalBlocker blocco(ListKinder);
        // With signals blocked, itemChanged does not run for the new text.
        item->setText(nome);
    }
    ListKinder->viewport()->update();
    // Changing the text sets off no write, so the click handler is called directly to store the
    // new name at once.
    if (!SalvataggioDifferito())
        ListKinder_Click();
}
