/*
 * Carries values between a window's controls and the stored record, as text. Loading sets each
 * control from its stored value, overwrites the formula fields with computed results and then
 * marks every control's text as the one last shown. Saving compares the controls with those marks
 * to send only the edits, or sends all of them for a new record, then rereads the formula results
 * and renews the marks. TestoValoreControllo and ImpostaValoreControllo are the two directions of
 * the same conversion and must agree for each kind of control.
 */
#include "plus/ui/valorirecord.h"

#include "platform/dao.h"
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/campi.h"
#include "plus/modello.h"
#include "plus/ui/finestracampi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSet>
#include <QSlider>

namespace {

// The control's value text as last shown or saved: saving writes only what differs.
const char* const ProprietaMostrato = "valoreMostrato";

// Has to run after the last change the program itself makes to the controls; a value set later
// would count as the user's edit and be written at the next save.
void segnaMostrati(FinestraCampi& w) {
    for (QWidget* c : w.ControlliDati())
        c->setProperty(ProprietaMostrato, TestoValoreControllo(c));
}

// The line end of the text a memo was given: its lines are edited apart from their ends,
// and the text goes back with the ends it came with ("\r\n" from files made on Windows).
const char* const ProprietaFineRiga = "fineRiga";

// The pair is looked for first, since a text with "\r\n" also contains "\r". A text that mixes
// line ends gets a single kind when it is read back.
QString fineRiga(const QString& testo) {
    if (testo.contains(QLatin1String("\r\n")))
        return QStringLiteral("\r\n");
    if (testo.contains('\r'))
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

void impostaTesto(QWidget* c, const QString& testo) {
    if (auto* t = qobject_cast<QLineEdit*>(c)) {
        t->setText(testo);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(c)) {
        // The editor gives its text back with bare line feeds, so the original line end has to be
        // remembered beside it.
        m->setProperty(ProprietaFineRiga, fineRiga(testo));
        m->setPlainText(testo);
    }
}

// Pairs of field id and value text, in the order of the controls. Controls without a field are
// left out, and with soloCambiati also those whose text equals the one last shown.
std::vector<std::pair<qint32, QString>> valoriDaScrivere(FinestraCampi& w, qint32 c,
                                                         bool soloCambiati) {
    std::vector<std::pair<qint32, QString>> out;
    for (QWidget* x : w.ControlliDati()) {
        const qint32 f = IdCampoControllo(x, c);
        if (f <= 0)
            continue;
        if (soloCambiati && !ValoreModificato(x))
            continue;
        out.emplace_back(f, TestoValoreControllo(x));
    }
    return out;
}

} // namespace

qint32 IdCampoControllo(const QWidget* controllo, qint32 /*idCollezione*/) {
    return FinestraCampi::IdCampo(controllo);
}

QString TestoValoreControllo(const QWidget* c) {
    if (auto* t = qobject_cast<const QLineEdit*>(c))
        return t->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(c)) {
        const QString fine = m->property(ProprietaFineRiga).toString();
        QString testo = m->toPlainText();
        // With "\r\n" remembered, "a\nb" goes back as "a\r\nb". A memo that was never given a text
        // has no remembered end and keeps its line feeds.
        return fine.isEmpty() || fine == QLatin1String("\n") ? testo : testo.replace('\n', fine);
    }
    // isChecked() is true for a partially checked box too, so the partial state must be tested
    // first to give 2 and not 1.
    if (auto* k = qobject_cast<const QCheckBox*>(c))
        return QString::number(int(k->checkState()) == Qt::PartiallyChecked ? 2
                               : k->isChecked()                             ? 1
                                                                            : 0);
    if (auto* s = qobject_cast<const QSlider*>(c))
        return QString::number(s->value());
    if (auto* l = qobject_cast<const QListWidget*>(c)) {
        // The selection is read, not the current row, because a row can be current without being
        // selected; no selection gives -1.
        const auto scelti = l->selectedItems();
        return QString::number(scelti.isEmpty() ? -1 : l->row(scelti.first()));
    }
    if (auto* k = qobject_cast<const QComboBox*>(c))
        return QString::number(k->currentIndex());
    // What remains, such as a picture label, keeps its value in the tag property: for a picture,
    // the path that ImpostaValoreControllo stored there, even when its file is missing.
    if (c)
        return c->property(FinestraCampi::ProprietaTag).toString();
    return {};
}

FormaValore FormaValoreControllo(const QWidget* c) {
    if (qobject_cast<const QLineEdit*>(c) || qobject_cast<const QPlainTextEdit*>(c))
        return FormaValore::Testo;
    if (qobject_cast<const QListWidget*>(c) || qobject_cast<const QComboBox*>(c))
        return FormaValore::Indice;
    if (qobject_cast<const QCheckBox*>(c))
        return FormaValore::Spunta;
    if (qobject_cast<const QSlider*>(c))
        return FormaValore::Posizione;
    if (qobject_cast<const QLabel*>(c))
        return FormaValore::Percorso;
    return FormaValore::Nessuna;
}

bool ValoreModificato(const QWidget* c) {
    // A property that was never set reads as an invalid QVariant, which differs from a control
    // shown an empty text; only the latter can count as changed.
    const QVariant mostrato = c ? c->property(ProprietaMostrato) : QVariant();
    return mostrato.isValid() && mostrato.toString() != TestoValoreControllo(c);
}

void ImpostaValoreControllo(QWidget* x, const QString& v) {
    if (qobject_cast<QLineEdit*>(x) || qobject_cast<QPlainTextEdit*>(x)) {
        impostaTesto(x, v);
    } else if (auto* s = qobject_cast<QSlider*>(x)) {
        s->setValue(NumeroIniziale(v)); // kept between the slider's ends
    } else if (auto* l = qobject_cast<QListWidget*>(x)) {
        const qint32 i = NumeroIniziale(v);
        // The old selection is dropped first, so that an index outside the list leaves nothing
        // selected and reads back as -1. In a list of three items the valid indexes are 0 to 2,
        // and 3 becomes -1.
        l->clearSelection();
        l->setCurrentRow(i >= 0 && i < l->count() ? i : -1);
    } else if (auto* k = qobject_cast<QComboBox*>(x)) {
        const qint32 i = NumeroIniziale(v);
        k->setCurrentIndex(i >= 0 && i < k->count() ? i : -1);
    } else if (auto* b = qobject_cast<QCheckBox*>(x)) {
        const qint32 stato = NumeroIniziale(v);
        // The third state is allowed only when the stored value is 2; otherwise a click by the
        // user just switches between 0 and 1.
        b->setTristate(stato == 2);
        b->setCheckState(stato == 1   ? Qt::Checked
                         : stato == 2 ? Qt::PartiallyChecked
                                      : Qt::Unchecked);
    } else if (auto* i = qobject_cast<QLabel*>(x)) {
        QPixmap immagine;
        if (!v.isEmpty() && QFileInfo(v).isFile())
            immagine.load(v);
        // A path whose file is missing shows no picture, never the previous record's.
        i->setPixmap(immagine);
        i->setProperty(FinestraCampi::ProprietaTag, v);
    }
}

void CaricaValoriRecord(FinestraCampi& w, qint32 n, qint32 c) {
    // Row 0 is an empty placeholder: the real formulas start at row 1, where CalcolaFormule begins
    // to read.
    w.TabellaFormule.assign(1, RigaFormula{});
    QHash<qint32, QString> formule;
    for (const DefinizioneCampo& d : LeggiCampi(c))
        formule.insert(d.id, d.formula);
    const QHash<qint32, QString> valori = ValoriRecord(c, n);
    for (QWidget* x : w.ControlliDati()) {
        // isHidden() looks at the control's own state, so controls of a window that is not on
        // screen yet are still loaded.
        if (x->isHidden())
            continue;
        const qint32 f = IdCampoControllo(x, c);
        if (f <= 0)
            continue;
        const QString formula = formule.value(f);
        if (!formula.isEmpty())
            w.TabellaFormule.push_back({FinestraCampi::Chiave(x), formula, QString::number(f)});
        // A field with no stored value leaves its control as it was, with whatever it held before
        // the call.
        const auto v = valori.constFind(f);
        if (v != valori.cend())
            ImpostaValoreControllo(x, *v);
    }
    // With a record number of 0 or less there is no record to compute on, so the formulas are only
    // listed and the title stays.
    if (n > 0) {
        CalcolaFormule(w, c, n);
        w.setWindowTitle(QStringLiteral("Record N. ") + QString::number(n));
    }
    // Comes after the formulas, so that computed results are not taken for edits.
    segnaMostrati(w);
}

void CalcolaFormule(FinestraCampi& w, qint32 c, qint32 n) {
    // The same results the record stores; a formula on a field of another kind shows the
    // field's stored value, as it is stored.
    const QHash<qint32, QString> risultati = RisultatiFormule(c, n);
    // Each formula row finds its control by key, so that many formulas cost no more than
    // one pass over the controls.
    QHash<QString, QWidget*> perChiave;
    for (QWidget* x : w.ControlliDati())
        perChiave.insert(FinestraCampi::Chiave(x), x);
    for (size_t r = 1; r < w.TabellaFormule.size(); ++r) {
        // The id was stored as text by CaricaValoriRecord, so "12" becomes field 12 again. A row
        // whose control or result is not found is passed over.
        const auto risultato = risultati.constFind(w.TabellaFormule[r].idCampo.toInt());
        QWidget* x = perChiave.value(w.TabellaFormule[r].chiave);
        // impostaTesto acts on text boxes only; a control of another kind keeps the stored value
        // it was loaded with.
        if (x && risultato != risultati.cend())
            impostaTesto(x, *risultato);
    }
}

// The marks of the values last shown are not touched: after clearing, a text box that had shown
// "abc" counts as changed until the next load or save.
void PulisciControlli(FinestraCampi& w) {
    for (QWidget* x : w.ControlliDati()) {
        if (auto* i = qobject_cast<QLabel*>(x)) {
            i->setPixmap(QPixmap());
            i->setProperty(FinestraCampi::ProprietaTag, QString());
        } else if (auto* k = qobject_cast<QCheckBox*>(x)) {
            // Turns off the third state that a stored 2 may have switched on for the previous
            // record.
            k->setTristate(false);
            k->setCheckState(Qt::Unchecked);
        } else if (auto* s = qobject_cast<QSlider*>(x)) {
            s->setValue(0);
        } else {
            impostaTesto(x, QString());
        }
    }
}

// Checks the text boxes in order and stops at the first required one left empty, giving it the
// focus. Defaults already filled in before that point stay in the window.
bool VerificaCampiObbligatori(FinestraCampi& w, qint32 c) {
    for (QWidget* x : w.ControlliDati()) {
        if (!qobject_cast<QLineEdit*>(x) && !qobject_cast<QPlainTextEdit*>(x))
            continue;
        const auto campo = LeggiCampo(IdCampoControllo(x, c));
        if (!campo)
            continue;
        // The default goes in before the required check, so a required field with a default
        // passes. Being put in after the marks were set, it counts as a change and is written by
        // SalvaModificheRecord.
        if (TestoValoreControllo(x).isEmpty() && !campo->predefinito.isEmpty())
            impostaTesto(x, campo->predefinito);
        if (campo->richiesto && TestoValoreControllo(x).isEmpty()) {
            dialogs::MsgBox(QStringLiteral("Valore del campo ") + campo->nome +
                                QStringLiteral(" non specificato!"),
                            dialogs::vbCritical | dialogs::vbOKOnly, QStringLiteral("Errore..."));
            x->setFocus();
            return false;
        }
    }
    return true;
}

namespace {

// A window left open on a collection that was deleted meanwhile saves nothing, and says so.
bool collezioneEsistente(qint32 c) {
    if (EsisteCollezione(c))
        return true;
    dialogs::MsgBox(QStringLiteral("La collezione di questa finestra è stata eliminata: il record "
                                   "non è stato salvato!"),
                    dialogs::vbExclamation | dialogs::vbOKOnly, TitoloPlus);
    return false;
}

// After a save the window shows what was stored, formula results included.
void mostraFormuleSalvate(FinestraCampi& w, qint32 c, qint32 n) {
    // The values are read again from the database because the stored results may differ from those
    // on screen once other fields have changed. Only formula fields are refreshed.
    const QHash<qint32, QString> valori = ValoriRecord(c, n);
    QSet<qint32> formule;
    for (const DefinizioneCampo& d : LeggiCampi(c))
        if (!d.formula.isEmpty())
            formule.insert(d.id);
    for (QWidget* x : w.ControlliDati()) {
        const qint32 f = FinestraCampi::IdCampo(x);
        const auto v = valori.constFind(f);
        if (formule.contains(f) && v != valori.cend())
            impostaTesto(x, *v);
    }
}

} // namespace

bool SalvaNuovoRecord(FinestraCampi& w, qint32 c, qint32& numeroRecord) {
    if (!collezioneEsistente(c))
        return false;
    try {
        // Every field goes in, changed or not, since a new record has no earlier values. When the
        // call throws, numeroRecord keeps the value the caller gave it.
        numeroRecord = AggiungiRecord(c, valoriDaScrivere(w, c, false));
    } catch (const dao::DaoError& e) {
        dialogs::MsgBox(QStringLiteral("Errore in fase di inserimento Record\r\n") +
                            e.Description(),
                        dialogs::vbOKOnly, TitoloPlus);
        return false;
    }
    mostraFormuleSalvate(w, c, numeroRecord);
    // Follows the refresh of the formulas: in the opposite order their new results would look like
    // edits at the next save.
    segnaMostrati(w);
    return true;
}

bool SalvaModificheRecord(FinestraCampi& w, qint32 c, qint32 n) {
    if (!collezioneEsistente(c))
        return false;
    try {
        // If one field out of ten was edited, just that pair is passed. On failure the marks are
        // not renewed, so another attempt sends the same changes again.
        AggiornaRecord(c, n, valoriDaScrivere(w, c, true));
    } catch (const dao::DaoError& e) {
        dialogs::MsgBox(QStringLiteral("Errore in fase di modifica Record\r\n") + e.Description(),
                        dialogs::vbOKOnly, TitoloPlus);
        return false;
    }
    mostraFormuleSalvate(w, c, n);
    segnaMostrati(w);
    return true;
}
