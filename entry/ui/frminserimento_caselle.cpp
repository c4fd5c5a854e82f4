// The text boxes of the twelve collection pages: what a change does (tooltips, picture
// preview, playback stop, the immediate write), select-all on focus, key filters,
// suggestions of stored values on a modified click, and the address book's checks. The
// rules themselves are the tables of entry/modifica.h.

#include "core/collezioni.h"
#include "core/recordsetcollezione.h"
#include "core/utilita.h"
#include "entry/archivio.h"
#include "entry/modifica.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/frmsuggerisci.h"
#include "platform/audio.h"
#include "platform/comandi.h"
#include "platform/dao.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>

#include <array>

namespace {

// Scale from Qt's pixels to the twips that the MouseUp handlers receive: a release at pixel (10,
// 4) is passed on as (150, 60).
constexpr int TwipsPerPixel = 15;

using GotFocus = void (frmInserimento::*)(int);
using KeyPress = void (frmInserimento::*)(int, int&);
using MouseUp = void (frmInserimento::*)(int, int, int, float, float);

// The three handler tables are indexed by collection number. Slot 0 is empty because
// collegaCaselle counts from 1. An entry's position has to match the collection constant its
// handler passes on, otherwise a box would be treated by the rules of another page.
const std::array<GotFocus, 13> gestoriFocus = {
    nullptr,
    &frmInserimento::txtCanzoni_GotFocus,
    &frmInserimento::txtFilm_GotFocus,
    &frmInserimento::txtGiochi_GotFocus,
    &frmInserimento::txtCartoline_GotFocus,
    &frmInserimento::txtMonete_GotFocus,
    &frmInserimento::txtBolli_GotFocus,
    &frmInserimento::txtTelefono_GotFocus,
    &frmInserimento::txtRubrica_GotFocus,
    &frmInserimento::txtKinder_GotFocus,
    &frmInserimento::txtLibri_GotFocus,
    &frmInserimento::txtImmagini_GotFocus,
    &frmInserimento::txtFumetti_GotFocus,
};

// The Kinder boxes take any character: they have no key handler.
const std::array<KeyPress, 13> gestoriTasti = {
    nullptr,
    &frmInserimento::txtCanzoni_KeyPress,
    &frmInserimento::txtFilm_KeyPress,
    &frmInserimento::txtGiochi_KeyPress,
    &frmInserimento::txtCartoline_KeyPress,
    &frmInserimento::txtMonete_KeyPress,
    &frmInserimento::txtBolli_KeyPress,
    &frmInserimento::txtTelefono_KeyPress,
    &frmInserimento::txtRubrica_KeyPress,
    nullptr,
    &frmInserimento::txtLibri_KeyPress,
    &frmInserimento::txtImmagini_KeyPress,
    &frmInserimento::txtFumetti_KeyPress,
};

// Apart from slot 0 this table and gestoriFocus have no empty entry, and eventFilter calls through
// both without a null test. A further collection therefore needs a real handler in each of them;
// only gestoriTasti may hold nullptr.
const std::array<MouseUp, 13> gestoriMouse = {
    nullptr,
    &frmInserimento::txtCanzoni_MouseUp,
    &frmInserimento::txtFilm_MouseUp,
    &frmInserimento::txtGiochi_MouseUp,
    &frmInserimento::txtCartoline_MouseUp,
    &frmInserimento::txtMonete_MouseUp,
    &frmInserimento::txtBolli_MouseUp,
    &frmInserimento::txtTelefono_MouseUp,
    &frmInserimento::txtRubrica_MouseUp,
    &frmInserimento::txtKinder_MouseUp,
    &frmInserimento::txtLibri_MouseUp,
    &frmInserimento::txtImmagini_MouseUp,
    &frmInserimento::txtFumetti_MouseUp,
};

// The pointer over boxes that offer suggestions: a text beam with a small list beside it.
QCursor puntatoreSuggerimento() {
    // Whatever is not drawn has to stay transparent, so the pixmap is filled before painting; a
    // new QPixmap has undefined content.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    g.drawLine(5, 3, 5, 20);
    g.drawLine(2, 3, 8, 3);
    g.drawLine(2, 20, 8, 20);
    g.setBrush(QColor(255, 255, 192));
    g.drawRect(11, 10, 14, 13);
    // Draws three rows, at y = 13, 16 and 19; the next step, 22, is past the limit. They stay
    // inside the rectangle, whose outline runs from y = 10 to y = 23.
    for (int y = 13; y <= 20; y += 3)
        g.drawLine(13, y, 23, y);
    // The painter must let go of the pixmap before the cursor is built from it.
    g.end();
    // The hot spot (5, 11) lies on the stem of the beam, about halfway between its ends at y = 3
    // and y = 20, so a click lands where the beam points and not where the small list is drawn.
    return QCursor(p, 5, 11);
}

} // namespace

// Routes the text boxes' own events to the window's handlers.
class EventiCaselle : public QObject {
public:
    // The window is also the Qt parent, so the filter is deleted together with it and
    // collegaCaselle does not have to keep the pointer.
    explicit EventiCaselle(frmInserimento& f) : QObject(&f), m_f(f) {}

    // Inserting an object twice replaces its first entry. A several-line box is entered under two
    // objects, the editor and its viewport, both with the same pair of numbers.
    void aggiungi(QObject* oggetto, int indice, int k) { m_caselle.insert(oggetto, {indice, k}); }

protected:
    // Sees each event before the box does. The result is true only for a key that the handler
    // refused; in the other cases the box goes on to process the event itself, after the handler
    // has run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto trovata = m_caselle.constFind(watched);
        if (trovata == m_caselle.constEnd())
            return false;
        const int indice = trovata->first;
        const int k = trovata->second;
        frmInserimento& f = m_f;
        switch (event->type()) {
        case QEvent::FocusIn:
            // When verificaUscita puts the focus back, the select-all is skipped, so the rejected
            // text keeps its cursor and selection for the user to correct.
            if (!m_ripristino)
                EseguiEvento([&] { (f.*gestoriFocus[static_cast<size_t>(indice)])(k); });
            break;
        case QEvent::FocusOut:
            verificaUscita(static_cast<QWidget*>(watched), indice, k);
            break;
        case QEvent::KeyPress: {
            const KeyPress gestore = gestoriTasti[static_cast<size_t>(indice)];
            auto* e = static_cast<QKeyEvent*>(event);
            // A negative code marks a key that is not to be filtered; it goes straight to the box,
            // as do all keys of a page without a key handler.
            int codice = CodiceTasto(e->key(), e->modifiers(), e->text());
            if (!gestore || codice < 0)
                break;
            // The handler receives codice by reference and refuses the key by setting it to 0. Any
            // other value it might store has no effect, because only the comparison with 0 follows
            // and the box still gets the original event.
            EseguiEvento([&] { (f.*gestore)(k, codice); });
            if (codice == 0)
                return true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Button numbers are 1 for left, 2 for right and 4 for middle; other buttons give 0.
            // mouseUpCasella reacts to 1 alone.
            const int bottone = e->button() == Qt::LeftButton     ? 1
                                : e->button() == Qt::RightButton  ? 2
                                : e->button() == Qt::MiddleButton ? 4
                                                                  : 0;
            // The position is relative to the watched object, which for a several-line box is the
            // viewport and not the whole editor.
            const QPointF p = e->position();
            const int shift = StatoModificatori(e->modifiers());
            EseguiEvento([&] {
                (f.*gestoriMouse[static_cast<size_t>(indice)])(
                    k, bottone, shift, static_cast<float>(p.x() * TwipsPerPixel),
                    static_cast<float>(p.y() * TwipsPerPixel));
            });
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // The focus is leaving a box for another control of the window: the address book's
    // check may keep it there.
    void verificaUscita(QWidget* casella, int indice, int k) {
        // Handing the focus back takes it away from another box, which may belong to the address
        // book too. Without the flag that box would be checked in turn, and two boxes with bad
        // text could send the focus back and forth.
        if (indice != colRubrica || m_ripristino)
            return;
        // Qt records the new focus widget before it delivers FocusOut, so this is already the
        // control the user is moving to.
        QWidget* verso = QApplication::focusWidget();
        // There is no widget when the whole application loses the focus, and a widget outside this
        // window is no descendant of it. In both cases the user is not moving on within the window
        // and the text is left unchecked for now.
        if (!verso || verso == casella || !m_f.isAncestorOf(verso))
            return;
        // Has to start as false: txtRubrica_Validate sets it only to refuse and leaves it alone
        // when the box has no check or the text is good.
        bool annulla = false;
        frmInserimento& f = m_f;
        EseguiEvento([&] { f.txtRubrica_Validate(k, annulla); });
        if (!annulla)
            return;
        // The box could be destroyed before the timer fires; the QPointer then becomes null and
        // the lambda does nothing.
        QPointer<QWidget> indietro(casella);
        // The return is put off to the next turn of the event loop, because the change of focus
        // that sent this event is still in progress.
        QTimer::singleShot(0, this, [this, indietro] {
            if (!indietro)
                return;
            // The focus events caused by setFocus arrive during the call, so the flag has to be up
            // before it and can be cleared right after it.
            m_ripristino = true;
            indietro->setFocus(Qt::OtherFocusReason);
            m_ripristino = false;
        });
    }

    // A reference, not a copy: the handlers are called on the window that created this filter.
    frmInserimento& m_f;
    // Maps each watched object to its collection number and to the position of the box on that
    // page.
    QHash<QObject*, std::pair<int, int>> m_caselle;
    bool m_ripristino = false; // the focus goes back to a box whose check failed
};

// To be called once, after the boxes exist, since each one is dereferenced without a test. A
// second call would install a second filter and run every handler twice per event.
void frmInserimento::collegaCaselle() {
    auto* eventi = new EventiCaselle(*this);
    const QCursor puntatore = puntatoreSuggerimento();
    for (int indice = 1; indice <= NumeroCollezioni; ++indice) {
        const auto& caselle = Caselle(indice);
        for (int k = 0; k < static_cast<int>(caselle.size()); ++k) {
            CasellaTesto* c = caselle[static_cast<size_t>(k)];
            QWidget* w = c->widget();
            // Mouse events of a several-line box reach its viewport.
            QWidget* superficie = c->testo() ? c->testo()->viewport() : w;
            // The editor itself is registered for focus and key events, whatever its kind; the
            // viewport is added below for the mouse.
            eventi->aggiungi(w, indice, k);
            w->installEventFilter(eventi);
            if (superficie != w) {
                // A one-line box has no viewport, so superficie equals w and nothing is registered
                // twice.
                eventi->aggiungi(superficie, indice, k);
                superficie->installEventFilter(eventi);
            }
            // A box without a rule still gets the filter, so it selects its text on focus, but it
            // has no special pointer, key filter or suggestions.
            const RegolaCasella* r = RegolaPerCasella(indice, k);
            if (r && r->puntatore)
                superficie->setCursor(puntatore);
        }
    }
}

// ---- change ----

void frmInserimento::txtCanzoni_Change(int Index) {
    // This handler and the eleven after it only add their collection number. What a change does
    // depends on the rule found by cambioCasella, so a different behaviour for one box belongs in
    // the rule table and not here.
    cambioCasella(colCanzoni, Index);
}
void frmInserimento::txtFilm_Change(int Index) {
    cambioCasella(colFilm, Index);
}
void frmInserimento::txtGiochi_Change(int Index) {
    cambioCasella(colVideoGiochi, Index);
}
void frmInserimento::txtCartoline_Change(int Index) {
    cambioCasella(colCartoline, Index);
}
void frmInserimento::txtMonete_Change(int Index) {
    cambioCasella(colMonete, Index);
}
void frmInserimento::txtBolli_Change(int Index) {
    cambioCasella(colFrancobolli, Index);
}
void frmInserimento::txtTelefono_Change(int Index) {
    cambioCasella(colSchedeTelefoniche, Index);
}
void frmInserimento::txtRubrica_Change(int Index) {
    cambioCasella(colRubrica, Index);
}
void frmInserimento::txtKinder_Change(int Index) {
    cambioCasella(colOviniKinder, Index);
}
void frmInserimento::txtLibri_Change(int Index) {
    cambioCasella(colLibri, Index);
}
void frmInserimento::txtImmagini_Change(int Index) {
    cambioCasella(colImmagini, Index);
}
void frmInserimento::txtFumetti_Change(int Index) {
    cambioCasella(colFumetti, Index);
}

// Runs the effects of a change in a fixed order: tooltip, playback, preview, then the write. Each
// has its own PassaOltre call, and the write comes last because its early returns would otherwise
// cut off the effects that do not depend on the saving mode.
void frmInserimento::cambioCasella(int indice, int k) {
    const RegolaCasella* r = RegolaPerCasella(indice, k);
    CasellaTesto* c = Casella(indice, k);
    if (!r || !c)
        return;
    // The text is read once, so the tooltip, the preview and the stored value all work from the
    // same string.
    const QString testo = c->Text();

    // What follows the text whatever the saving mode, also while a record is shown.
    if (r->tooltip == TooltipCasella::DurataSecondi)
        PassaOltre([&] { c->setToolTipText(FormattaDurata(testo)); });
    if (r->tooltip == TooltipCasella::Testo)
        PassaOltre([&] { c->setToolTipText(testo); });
    // The second argument true is the stopping form of the call, as in cmdStopSuona_Click; a new
    // file name does not start playing by itself.
    if (r->fermaRiproduzione)
        PassaOltre([&] { SuonaFile(testo, true); });
    if (r->anteprima)
        PassaOltre([&] { anteprima(indice, testo); });

    // The immediate write of this box's column alone.
    PassaOltre([&] {
        // The returns in this lambda leave only the write. With deferred saving nothing is stored
        // at this point.
        if (SalvataggioDifferito())
            return;
        // Without an open recordset, or with one that has no records, there is no row to receive
        // the value.
        dao::Recordset* rs = RecordsetCollezione(indice);
        if (!rs || rs->RecordCount() < 1)
            return;
        // This kind of tooltip follows the text only when the immediate write is possible: with
        // deferred saving or an empty collection it keeps its former content.
        if (r->tooltip == TooltipCasella::TestoSalvando)
            PassaOltre([&] { c->setToolTipText(testo); });
        // Stays empty until the column has been read, which lets ValoreDaScrivere tell a value
        // that was not obtained from a column that holds a null.
        std::optional<QVariant> memorizzato;
        PassaOltre([&] { memorizzato = rs->Fields(r->colonna).Value(); });
        // No result means that nothing is to be written. Otherwise the list passed on has one
        // pair, so the other columns of the record are not touched.
        if (const auto valore = ValoreDaScrivere(*r, testo, memorizzato, c->MultiLine()))
            ScriviSubito(indice, {{r->colonna, *valore}});
    });
}

// ---- picture preview ----

Immagine* frmInserimento::Anteprima(int indice) const {
    // Songs, coins and the address book have no preview and give nullptr, which anteprima takes as
    // nothing to do. A page that gains a picture needs a case here as well as the flag in its
    // rule.
    switch (indice) {
    case colFilm:
        return ImageFilm;
    case colVideoGiochi:
        return ImageGiochi;
    case colCartoline:
        return ImageCartoline;
    case colFrancobolli:
        return ImageBolli;
    case colSchedeTelefoniche:
        return ImageTelefono;
    case colOviniKinder:
        return ImageKinder;
    case colLibri:
        return ImageLibri;
    case colImmagini:
        return ImageImmagini;
    case colFumetti:
        return ImageFumetti;
    default:
        return nullptr;
    }
}

void frmInserimento::anteprima(int indice, const QString& testo) {
    Immagine* figura = Anteprima(indice);
    if (!figura)
        return;
    // An empty box or a path with no file clears the picture. The early return also leaves the
    // pictures page's box at its present size.
    if (testo.isEmpty() || !FileEsiste(testo)) {
        figura->setPixmap(QPixmap());
        return;
    }
    // A file that cannot be read as a picture (a metafile, a damaged file) shows none, never
    // the previous record's.
    QPixmap p;
    // The path is used literally by load, so blanks around it are removed first. If loading fails,
    // p stays null and the next line clears the picture.
    p.load(testo.trimmed());
    figura->setPixmap(p);
    // Only the pictures page has a zoom, and in natural size its box depends on the picture just
    // set. It is hidden while it is resized so that the intermediate state is not seen.
    if (figura == ImageImmagini) {
        figura->setVisible(false);
        AdattaImageImmagini();
        figura->setVisible(true);
    }
}

// ---- focus ----

void frmInserimento::gotFocusCasella(int indice, int k) {
    // Selects the whole content, so that typing after entering a box replaces it. The code relies
    // on a box having either a one-line or a several-line editor: when riga() is null, testo() is
    // used without a test.
    CasellaTesto* c = Casella(indice, k);
    if (!c)
        return;
    if (QLineEdit* riga = c->riga()) {
        riga->setSelection(0, static_cast<int>(riga->text().size()));
        return;
    }
    // textCursor() returns a copy; the selection shows only after the copy is given back with
    // setTextCursor.
    QTextCursor cursore = c->testo()->textCursor();
    cursore.select(QTextCursor::Document);
    c->testo()->setTextCursor(cursore);
}

// The focus handlers are reached through gestoriFocus and differ only in the collection number,
// which must be the one of their slot in that table.
void frmInserimento::txtCanzoni_GotFocus(int Index) {
    gotFocusCasella(colCanzoni, Index);
}
void frmInserimento::txtFilm_GotFocus(int Index) {
    gotFocusCasella(colFilm, Index);
}
void frmInserimento::txtGiochi_GotFocus(int Index) {
    gotFocusCasella(colVideoGiochi, Index);
}
void frmInserimento::txtCartoline_GotFocus(int Index) {
    gotFocusCasella(colCartoline, Index);
}
void frmInserimento::txtMonete_GotFocus(int Index) {
    gotFocusCasella(colMonete, Index);
}
void frmInserimento::txtBolli_GotFocus(int Index) {
    gotFocusCasella(colFrancobolli, Index);
}
void frmInserimento::txtTelefono_GotFocus(int Index) {
    gotFocusCasella(colSchedeTelefoniche, Index);
}
void frmInserimento::txtRubrica_GotFocus(int Index) {
    gotFocusCasella(colRubrica, Index);
}
void frmInserimento::txtKinder_GotFocus(int Index) {
    gotFocusCasella(colOviniKinder, Index);
}
void frmInserimento::txtLibri_GotFocus(int Index) {
    gotFocusCasella(colLibri, Index);
}
void frmInserimento::txtImmagini_GotFocus(int Index) {
    gotFocusCasella(colImmagini, Index);
}
void frmInserimento::txtFumetti_GotFocus(int Index) {
    gotFocusCasella(colFumetti, Index);
}

// ---- key filters ----

void frmInserimento::keyPressCasella(int indice, int k, int& KeyAscii) {
    // Without a rule every key is accepted. If the filter refuses code 97, for example, KeyAscii
    // becomes 0, eventFilter returns true and the letter a never reaches the box.
    const RegolaCasella* r = RegolaPerCasella(indice, k);
    if (r && !TastoAccettato(r->filtro, KeyAscii))
        KeyAscii = 0;
}

// Eleven handlers follow, one for each page except Kinder. If that page is ever to filter keys, it
// needs a handler here and its entry in gestoriTasti.
void frmInserimento::txtCanzoni_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colCanzoni, Index, KeyAscii);
}
void frmInserimento::txtFilm_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colFilm, Index, KeyAscii);
}
void frmInserimento::txtGiochi_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colVideoGiochi, Index, KeyAscii);
}
void frmInserimento::txtCartoline_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colCartoline, Index, KeyAscii);
}
void frmInserimento::txtMonete_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colMonete, Index, KeyAscii);
}
void frmInserimento::txtBolli_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colFrancobolli, Index, KeyAscii);
}
void frmInserimento::txtTelefono_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colSchedeTelefoniche, Index, KeyAscii);
}
void frmInserimento::txtRubrica_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colRubrica, Index, KeyAscii);
}
void frmInserimento::txtLibri_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colLibri, Index, KeyAscii);
}
void frmInserimento::txtImmagini_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colImmagini, Index, KeyAscii);
}
void frmInserimento::txtFumetti_KeyPress(int Index, int& KeyAscii) {
    keyPressCasella(colFumetti, Index, KeyAscii);
}

// ---- suggestions ----

void frmInserimento::mouseUpCasella(int indice, int k, int Button, int Shift) {
    if (Button != 1)
        return;
    // The required modifier is asked for on each click and not kept, so the answer current at that
    // moment decides.
    const int richiesto = ModificatoreFacilitato();
    const RegolaCasella* r = RegolaPerCasella(indice, k);
    // The modifiers must match exactly, not just include the required one: if 2 is required, a
    // state of 3 opens no list.
    if (!r || !r->suggerisce || Shift != richiesto)
        return;
    // The page's caption serves as the table name and the rule's column as the field whose stored
    // values are listed.
    Suggerisci(TabCaption(indice), r->colonna, Casella(indice, k));
}

// The mouse handlers drop the position: the suggestion list is placed by the global pointer
// position in Suggerisci.
void frmInserimento::txtCanzoni_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colCanzoni, Index, Button, Shift);
}
void frmInserimento::txtFilm_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colFilm, Index, Button, Shift);
}
void frmInserimento::txtGiochi_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colVideoGiochi, Index, Button, Shift);
}
void frmInserimento::txtCartoline_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colCartoline, Index, Button, Shift);
}
void frmInserimento::txtMonete_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colMonete, Index, Button, Shift);
}
void frmInserimento::txtBolli_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colFrancobolli, Index, Button, Shift);
}
void frmInserimento::txtTelefono_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colSchedeTelefoniche, Index, Button, Shift);
}
void frmInserimento::txtRubrica_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colRubrica, Index, Button, Shift);
}
void frmInserimento::txtKinder_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colOviniKinder, Index, Button, Shift);
}
void frmInserimento::txtLibri_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colLibri, Index, Button, Shift);
}
void frmInserimento::txtImmagini_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colImmagini, Index, Button, Shift);
}
void frmInserimento::txtFumetti_MouseUp(int Index, int Button, int Shift, float, float) {
    mouseUpCasella(colFumetti, Index, Button, Shift);
}

void frmInserimento::Suggerisci(const QString& tabella, const QString& colonna,
                                CasellaTesto* casella) {
    QStringList valori;
    try {
        // If the values cannot be read from the database, the click simply has no effect; no
        // message is shown. Other kinds of exception are passed on to the caller.
        valori = ValoriSuggeriti(tabella, colonna);
    } catch (const dao::DaoError&) {
        return;
    }
    frmSuggerisci lista(this);
    lista.Combo->addItems(valori);
    // With no stored values, or no box to fill, the window is never shown.
    if (lista.Combo->count() < 1 || !casella)
        return;
    lista.Combo->setCurrentIndex(0);
    // The fixed point is used only when there is no screen to take a pointer position from.
    QPoint punto(200, 200);
    if (QGuiApplication::primaryScreen())
        punto = QCursor::pos();
    // Nothing keeps it on the screen: the list opens where the pointer is.
    lista.move(punto);
    // The call returns once the list is closed, so the Tag and the current text read below are the
    // user's final ones.
    lista.MostraModale();
    // Only the ESC mark discards the choice. Closing the list in any other way puts the current
    // entry, initially the first, into the box.
    if (lista.Tag != QLatin1String("ESC"))
        casella->setText(lista.Combo->currentText());
}

// ---- address book checks ----

void frmInserimento::txtRubrica_Validate(int Index, bool& Cancel) {
    // Called by verificaUscita when the focus moves to another control of the window. It only ever
    // sets Cancel to true, so the caller must pass it in as false.
    const RegolaCasella* r = RegolaPerCasella(colRubrica, Index);
    CasellaTesto* c = Casella(colRubrica, Index);
    if (!r || !c || r->verifica == Verifica::Nessuna)
        return;
    const bool email = r->verifica == Verifica::Email;
    const QString testo = c->Text();
    // No value means the text is refused; a value is the accepted text, which may differ from what
    // was typed.
    const std::optional<QString> buono = email ? VerificaEmail(testo) : VerificaWeb(testo);
    if (!buono) {
        // The message is modal, so verificaUscita schedules the return of the focus only after the
        // user has closed it.
        Cancel = true;
        dialogs::Beep();
        dialogs::MsgBox(email ? MessaggioEmail : MessaggioWeb, dialogs::vbInformation,
                        dialogs::applicationTitle());
        return;
    }
    // A text that is already in its accepted form is not set again, which spares the box a
    // needless change.
    if (*buono != testo)
        c->setText(*buono);
}
