/*
 * Runs the four import commands: a delimited-file wizard, the address book, the CD list and a
 * picture folder. Each one picks its source, wraps it in a reader and passes AggiungiRecord
 * callbacks that supply the next record, report progress and give the current position. The
 * collection is prepared first, through mostraCollezione or apriCollezione, because the records go
 * into its table. Afterwards the collection's count is refreshed and segnalaEsito merges the
 * reader's account with the writer's into one message. Every command body runs inside comando,
 * which turns an exception into a message box.
 */
#include "exchange/ui/importazioni.h"

#include "core/collezioni.h"
#include "core/impostazioni.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/ui/avanzamento.h"
#include "core/utilita.h"
#include "core/valore.h"
#include "entry/conversioni.h"
#include "entry/ui/frminserimento.h"
#include "entry/ui/visualizzarecord.h"
#include "exchange/importacdplayer.h"
#include "exchange/importadelimitato.h"
#include "exchange/importaimmagini.h"
#include "exchange/importarubrica.h"
#include "exchange/ui/frmimporta.h"
#include "exchange/ui/frmimportaimmagini.h"
#include "platform/comandi.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <climits>
#include <functional>
#include <type_traits>

using namespace dialogs;

namespace {

const QString TitoloImpossibile = QStringLiteral("Impossibile importare!");

// The text is dropped while no SBAR handler is set, so the imports can report their status without
// checking whether anything displays it.
void sbar(const QString& testo) {
    if (frmInserimento::SBAR)
        frmInserimento::SBAR(1, testo);
}

// A failure that undid an import is told; a stop asked by the user is not. An import that
// went through but refused or passed over anything ends with a summary of it, the reader's
// account (missing values, lines passed over) joined to the writer's; `nota` says what was
// taken of a file that changed while it was read.
void segnalaEsito(EsitoImport esito, const Resoconto& lettore = {}, const QString& nota = {},
                  const std::function<QString(qint64)>& luogo = {}) {
    // Annullato covers both a failure and a stop by the user; only a non-empty Errore tells them
    // apart.
    if (esito.Annullato) {
        if (!esito.Errore.isEmpty())
            MsgBox(QStringLiteral("Importazione non riuscita: nessun record è stato aggiunto.") +
                       QStringLiteral("\r\n") + esito.Errore,
                   vbCritical, TitoloImpossibile);
        return;
    }
    // esito is a by-value copy, so the merge leaves the caller's result alone. It has to come
    // before the Vuoto() test, or an import where only the reader passed something over would end
    // without a word.
    esito.Scarti.Unisci(lettore);
    if (esito.Scarti.Vuoto() && nota.isEmpty())
        return;
    // With an empty account only `nota` can have led here, so the text is the plain count of
    // records added. Otherwise the summary is used, and `luogo` lets it name a place in the source
    // by something other than a number.
    QString testo = esito.Scarti.Vuoto() ? Resoconto::Importati(esito.Aggiunti)
                                         : esito.Scarti.Riepilogo(esito.Aggiunti, luogo);
    if (!nota.isEmpty())
        testo += QStringLiteral("\r\n\r\n") + nota;
    MsgBox(testo, vbExclamation, QStringLiteral("Importazione terminata"));
}

// Why an import file could not be read, when there is more to say than that.
QString motivoApertura(const RigheDaFile& righe) {
    // The reason starts with its own line break, so callers can append it straight to their
    // message; for any other state the result is empty and the message stays as it was.
    return righe.Stato() == RigheDaFile::Apertura::NonUnFile
               ? QStringLiteral("\r\n") + righe.Motivo()
               : QString();
}

// Makes the collection's page exist, creating its table, and selects it: always, or only
// when it was created. False when the user stayed on the page on show (an unsaved edit).
bool mostraCollezione(int indice, bool sempre = true) {
    // The table is created before the page is made visible. If the user then refuses to leave the
    // current page, the result is false but the new table and page remain.
    frmInserimento& entry = frmInserimento::Istanza();
    const bool nuova = !entry.TabVisible(indice);
    if (nuova) {
        CreaTabellaCollezione(indice, entry.TabCaption(indice));
        entry.setTabVisible(indice, true);
    }
    // Short-circuits to true without touching the tabs when `sempre` is false and the page was
    // already visible. With `sempre` true, or a page just created, the answer is whatever setTab
    // gives.
    return !(sempre || nuova) || entry.setTab(indice);
}

// Opens the collection's shared recordset on its table when it is not open yet.
void apriCollezione(int indice) {
    // Assumes the table exists, since nothing is created here. A DaoError from opening it goes to
    // the caller: ImportaRubricaWin catches it and carries on, while ImportaCDPlayer lets it end
    // the import.
    if (!RecordsetCollezione(indice))
        ImpostaRecordsetCollezione(indice, DatabaseCorrente.OpenRecordset(NomeCollezione(indice)));
}

// Table names are matched without regard to case. An unknown table gives an empty list, which the
// wizard's field loop turns into no fields to choose from.
std::vector<dao::FieldDef> colonneTabella(const QString& tabella) {
    for (const dao::TableDef& td : DatabaseCorrente.TableDefs())
        if (td.Name.compare(tabella, Qt::CaseInsensitive) == 0)
            return td.Fields;
    return {};
}

// A command's unexpected failure is shown; the program goes on.
template <typename F> auto comando(F&& corpo) -> decltype(corpo()) {
    // The body's locals are destroyed before a handler runs, so progress windows and cursor guards
    // are already gone when the error box opens.
    try {
        return corpo();
    } catch (const dao::DaoError& e) {
        MsgBox(e.Description(), vbCritical, TitoloImpossibile);
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), vbCritical, TitoloImpossibile);
    }
    // Bodies that return a value yield a default one after a failure, which is 0 for the int
    // commands, the same answer as an import that never started. Void bodies need the branch
    // compiled out.
    if constexpr (!std::is_void_v<decltype(corpo())>)
        return {};
}

} // namespace

int ImportaArchivioDaFile(QWidget* proprietario) {
    return comando([&]() -> int {
        // A default QChar is null, and a null separator after the first step ends the wizard.
        QChar separatore;
        {
            // The inner block destroys this dialog before the file dialog opens; only the
            // separator outlives it.
            frmImporta1 passo1(proprietario);
            MostraModale(passo1);
            separatore = passo1.Separatore();
        }
        if (separatore.isNull())
            return 0;

        FileRequest richiesta;
        richiesta.Title = QStringLiteral("Scegli il File da Importare");
        richiesta.Filters = {{QStringLiteral("Tutti i File"), QStringLiteral("*.*")}};
        richiesta.InitialFolder = PercorsoProgramma;
        const QString percorso = FileDialog(richiesta);
        if (percorso.isEmpty())
            return 0;

        int indice = 0;
        QString tabella;
        {
            frmImporta2 passo2(proprietario);
            MostraModale(passo2);
            if (passo2.Combo1->count() == 0 || passo2.Combo1->currentIndex() < 0)
                return 0;
            tabella = passo2.Combo1->currentText();
            // Rows count from 0 and collections from 1, so the first row gives 1. The rows must
            // therefore stay in collection order.
            indice = passo2.Combo1->currentIndex() + 1;
        }
        // Has to come before colonneTabella, which reads the columns of a table that may only be
        // created here. From this point on every early exit returns `indice`, even with nothing
        // imported, because the page is already on show.
        if (!mostraCollezione(indice))
            return 0;

        RigheDaFile righe(percorso);
        if (!righe.Aperto()) {
            MsgBox(QStringLiteral("Errore: impossibile leggere il file!") + motivoApertura(righe),
                   vbOKOnly, TitoloImpossibile);
            return indice;
        }
        RecordDelimitati record = RecordDaRighe(righe, separatore);
        QStringList intestazione;
        // One name past the most columns is enough to refuse the header.
        const RecordDelimitati::Esito letta = record.Prossimo(intestazione, MassimoColonne + 1);
        const auto colonneFile = ColonneIntestazione(intestazione);
        // The header is judged by ColonneIntestazione alone; `letta` and the number of names only
        // choose the explanation added to the message.
        if (!colonneFile) {
            QString perche;
            if (letta == RecordDelimitati::Esito::TroppoLungo)
                perche = QStringLiteral("\r\nLa prima riga è più lunga di %1 MB.")
                             .arg(MegabyteMassimiRiga);
            else if (intestazione.size() > MassimoColonne)
                perche =
                    QStringLiteral("\r\nLa prima riga ha più di %1 colonne.").arg(MassimoColonne);
            MsgBox(QStringLiteral("Errore: formato file non corretto!") + perche, vbOKOnly,
                   TitoloImpossibile);
            return indice;
        }

        const std::vector<dao::FieldDef> colonne = colonneTabella(tabella);
        QStringList campi;
        // Starts at 1, so the table's first column is not offered as a target, although the reader
        // still receives the full column list.
        for (size_t i = 1; i < colonne.size(); ++i)
            campi << colonne[i].Name;
        frmImporta3 passo3(proprietario);
        passo3.Riempi(*colonneFile, campi);
        MostraModale(passo3);
        std::vector<CoppiaImport> coppie = passo3.Coppie();
        if (coppie.empty())
            return indice;

        // Continues on the same `record` that supplied the header, so the data starts with the
        // record after it. `coppie` is moved from and must not be used below.
        LettoreDelimitato lettore(record, std::move(coppie), colonne, Oggi());
        Avanzamento avanzamento(proprietario, QStringLiteral("Importazione in corso..."));
        // The callbacks hold references to the reader, the file and the progress box, all of which
        // must outlive this call. SaltaValore loses only a refused value and keeps the rest of the
        // record.
        const EsitoImport esito = AggiungiRecord(
            DatabaseCorrente, indice, [&](RecordImport& r) { return lettore.Prossimo(r); },
            [&] { return avanzamento(righe.Letti(), righe.Dimensione()); },
            ValoreRifiutato::SaltaValore, [&] { return lettore.Riga(); });
        PassaOltre([&] { AggiornaConteggio(indice); });
        segnalaEsito(esito, lettore.Scarti(), righe.Avviso());
        return indice;
    });
}

void ImportaRubricaComando(QWidget* proprietario) {
    Q_UNUSED(proprietario);
    comando([&] {
        // Switches page only if the page had to be created. The result is ignored on purpose of
        // the flow: the import continues even if the user stays on the current page, since the
        // table exists either way.
        mostraCollezione(colRubrica, false);
        // The setting means "hide the notice": "True" in any letter case or a non-zero number such
        // as 1 suppresses it, and a missing setting counts as "False" and shows it.
        const QString avviso = LeggiImpostazione(ChiaveAvvisoRubrica, QStringLiteral("False"));
        const bool nascosto =
            avviso.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            ValoreNumerico(avviso) != 0;
        if (!nascosto) {
            const QString a_capo = QStringLiteral("\r\n");
            const QString testo =
                QStringLiteral("Per Importare la rubrica di Windows è necessario "
                               "preventivamente procedere all'esportazione della medesima.") +
                a_capo +
                QStringLiteral("per fare ciò Avviare la Rubrica stessa e scegliere dal menu "
                               "FILE -> ESPORTA -> ALTRA RUBRICA...") +
                a_capo +
                QStringLiteral("Selezionare File di Testo (Comma Separated Values) quindi "
                               "cliccare ESPORTA. Vi verrà ora chiesto il percorso del file "
                               "nel quale esportare la rubrica.") +
                a_capo +
                QStringLiteral("scegliete quello che preferite e cliccate sul Pulsante AVANTI") +
                a_capo +
                QStringLiteral("Per finire non vi resta che selezionare i campi da esportare "
                               "(se avete dubbi selezionateli pure tutti) e cliccare sul "
                               "bottone FINE") +
                a_capo + a_capo +
                QStringLiteral("Visualizzare ancora in futuro questo Avvertimento?");
            // The question is whether to show the notice again, so No stores "True" for hidden.
            // Yes stores nothing, and the notice returns next time.
            if (MsgBox(testo, vbYesNo | vbQuestion, QStringLiteral("Operazioni preliminari...")) ==
                vbNo)
                ScriviImpostazione(ChiaveAvvisoRubrica, QStringLiteral("True"));
        }
        FileRequest richiesta;
        richiesta.Title = QStringLiteral("Scegli il File Rubrica da Importare");
        richiesta.Filters = {
            {QStringLiteral("File di Testo (comma separated values)"), QStringLiteral("*.csv")}};
        richiesta.InitialFolder = PercorsoProgramma;
        const QString percorso = FileDialog(richiesta).trimmed();
        // A name that is there but is no regular file goes on, to be refused with a word.
        if (!percorso.isEmpty() && (FileEsiste(percorso) || QFileInfo::exists(percorso)))
            ImportaRubricaWin(percorso);
    });
}

// Has its own comando, so it can be called without ImportaRubricaComando; when called from there,
// its failures are reported here and do not reach the outer one.
void ImportaRubricaWin(const QString& percorso) {
    comando([&] {
        // Failing to open the shared recordset does not stop the import, because AggiungiRecord is
        // given the database itself. The flag only keeps the closing status text from claiming
        // full success.
        bool saltato = false;
        try {
            apriCollezione(colRubrica);
        } catch (const dao::DaoError&) {
            saltato = true;
        }
        RigheDaFile righe(percorso);
        LettoreRubrica lettore(righe, Oggi());
        // The order matters: the header is read only once the file is known to be open.
        if (!righe.Aperto() || !lettore.Intestazione()) {
            MsgBox(QStringLiteral("File non valido!") + motivoApertura(righe), vbCritical,
                   QStringLiteral("Attenzione..."));
            return;
        }
        sbar(QStringLiteral("Importazione Avviata"));
        Avanzamento avanzamento(frmInserimento::Caricato(), QStringLiteral("Importazione Avviata"));
        // Named because two parties call it: the writer, and the reader in the middle of a long
        // contact.
        auto continua = [&] { return avanzamento(righe.Letti(), righe.Dimensione()); };
        // A contact may span any number of lines: the box keeps answering while it is read.
        lettore.ImpostaAttesa(continua);
        const EsitoImport esito = AggiungiRecord(
            DatabaseCorrente, colRubrica, [&](RecordImport& r) { return lettore.Prossimo(r); },
            continua, ValoreRifiutato::SaltaValore, [&] { return lettore.Riga(); });
        PassaOltre([&] { AggiornaConteggio(colRubrica); });
        segnalaEsito(esito, lettore.Scarti(), righe.Avviso());
        if (esito.Annullato) {
            sbar(QStringLiteral("Importazione annullata"));
            return;
        }
        // The "Correttamente" text needs all four: recordset opened, writer's result complete,
        // nothing passed over by the reader, and no notice about the file. One skipped value is
        // enough for the plain text.
        sbar(saltato || !esito.Completo() || !lettore.Scarti().Vuoto() || !righe.Avviso().isEmpty()
                 ? QStringLiteral("Importazione terminata")
                 : QStringLiteral("Importazione Eseguita Correttamente"));
    });
}

void ImportaCDPlayer() {
    comando([&] {
        // The file name is joined directly to the folder, which must therefore end with a
        // separator.
        const QString percorso = CartellaWindows() + QStringLiteral("cdplayer.ini");
        RigheDaFile righe(percorso);
        if (!righe.Aperto()) {
            MsgBox((righe.Stato() == RigheDaFile::Apertura::NonTrovato
                        ? QStringLiteral("Elenco dei CD non trovato: ")
                        : QStringLiteral("Elenco dei CD non leggibile: ")) +
                       percorso + motivoApertura(righe),
                   vbExclamation, QStringLiteral("Attenzione..."));
            return;
        }
        apriCollezione(colCanzoni);
        LettoreCDPlayer lettore(righe, Oggi());
        Avanzamento avanzamento(frmInserimento::Caricato(),
                                QStringLiteral("Importazione in corso..."));
        // SaltaRecord drops a whole track when one of its values is refused, unlike the delimited
        // and address-book imports, which lose just the value.
        const EsitoImport esito = AggiungiRecord(
            DatabaseCorrente, colCanzoni, [&](RecordImport& r) { return lettore.Prossimo(r); },
            [&] { return avanzamento(righe.Letti(), righe.Dimensione()); },
            ValoreRifiutato::SaltaRecord, [&] { return lettore.Riga(); });
        PassaOltre([&] { AggiornaConteggio(colCanzoni); });
        segnalaEsito(esito, lettore.Scarti(), righe.Avviso());
    });
}

namespace {

// Status texts of a search pass, by pattern.
struct TestiRicerca {
    QString inCorso;
    QString completata;
};

TestiRicerca testiRicerca(const QString& modello) {
    // Drops the two leading characters, so "*.jpg" becomes "JPG"; a pattern must begin with "*."
    // for the text to read properly.
    const QString tipo = modello.mid(2).toUpper();
    // The GIF pass has always read so.
    const QString inCorso = tipo == QLatin1String("GIF")
                                ? QStringLiteral("Ricerca File GIF corso...")
                                : QStringLiteral("Ricerca File %1 in corso...").arg(tipo);
    return {inCorso, QStringLiteral("Ricerca File %1 Completata").arg(tipo)};
}

// Makes one search pass per pattern and appends the results to List1, which ImportaImmagini then
// uses as its work list. With a single pattern the caller's "in corso" text stays up during the
// search; with several, each pass announces itself.
void cercaImmagini(frmImportaImmagini& dlg, const QString& cartella, int tipo, bool sotto) {
    const QStringList modelli = ModelliImmagini(tipo);
    const bool tutti = modelli.size() > 1;
    for (const QString& modello : modelli) {
        if (tutti)
            dlg.StatusBar1->showMessage(testiRicerca(modello).inCorso);
        // Painted at once, because the search below blocks and no event would draw the new text
        // until it ended.
        dlg.StatusBar1->repaint();
        dlg.List1->addItems(CercaImmagini(cartella, {modello}, sotto));
        dlg.repaint();
        QCoreApplication::processEvents();
        dlg.StatusBar1->showMessage(tutti ? testiRicerca(modello).completata
                                          : QStringLiteral("Ricerca File di Immagine (") + modello +
                                                QStringLiteral(") Completata"));
    }
    if (tutti)
        dlg.StatusBar1->showMessage(QStringLiteral("Ricerca File di Immagine Completata"));
}

} // namespace

int ImportaImmagini(QWidget* proprietario) {
    return comando([&]() -> int {
        frmImportaImmagini dlg(proprietario);
        MostraModale(dlg);
        if (dlg.Tag == QLatin1String("no"))
            return 0;

        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Undoes the busy state on every way out, including early returns and exceptions. It is
        // declared after `dlg` and so destroyed before it, which keeps the reference valid.
        // Override cursors stack, so this one restore matches the one set above.
        struct Ripristino {
            frmImportaImmagini& d;
            ~Ripristino() {
                QApplication::restoreOverrideCursor();
                d.StatusBar1->show();
                d.cmdOK->setEnabled(true);
                d.cmdCancel->setEnabled(true);
                d.hide();
            }
        } ripristino{dlg};

        // The choices are read once, before any events are processed, so the whole run uses the
        // same values.
        const QString cartella = dlg.Cartella();
        const int tipo = dlg.Combo1->currentIndex();
        const bool sotto = dlg.Check1->isChecked();
        dlg.cmdOK->setEnabled(false);
        dlg.cmdCancel->setEnabled(false);
        dlg.StatusBar1->showMessage(QStringLiteral("Ricerca File di Immagine in corso..."));
        // Modal while it works: events run, the other windows wait.
        dlg.setWindowModality(Qt::ApplicationModal);
        // Unlike the modal run above, show() returns at once, and the dialog now serves as the
        // progress window. Modality takes effect when a window is shown, so it has to be set
        // before this.
        dlg.show();
        dlg.repaint();
        cercaImmagini(dlg, cartella, tipo, sotto);

        const qint64 n = dlg.List1->count();
        // Checked before mostraCollezione, so a fruitless search creates neither table nor page.
        if (n == 0) {
            MsgBox(QStringLiteral("Nessuna Immagine trovata!"), vbOKOnly);
            return 0;
        }
        dlg.StatusBar1->showMessage(
            QStringLiteral("Inserimento immagini nel Database in corso..."));
        if (!mostraCollezione(colImmagini))
            return 0;

        dlg.StatusBar1->hide();
        dlg.show();
        dlg.repaint();
        dlg.PBar->setRange(0, 1000);
        dlg.PBar->setValue(0);
        QStringList percorsi;
        percorsi.reserve(static_cast<qsizetype>(n));
        for (int k = 0; k < dlg.List1->count(); ++k)
            percorsi << dlg.List1->item(k)->text();
        // Without an open recordset, the default text size stands in for the real size of the
        // "immagine" field.
        dao::Recordset* rs = RecordsetCollezione(colImmagini);
        const int lunghezza =
            rs ? rs->Fields(QStringLiteral("immagine")).Size() : dao::dbDefaultTextSize;
        LettoreImmagini lettore(percorsi, lunghezza, Oggi());
        QElapsedTimer tempo;
        tempo.start();
        // A picture record is worth nothing without its file: any refused value leaves the
        // whole record out.
        const EsitoImport esito = AggiungiRecord(
            DatabaseCorrente, colImmagini, [&](RecordImport& r) { return lettore.Prossimo(r); },
            [&] {
                // Redraws and handles events at most once every 40 ms, so that short records do
                // not spend their time on the bar. The callback returns true in every case and so
                // never asks the writer to stop.
                if (tempo.elapsed() >= 40) {
                    dlg.PBar->setValue(Millesimi(lettore.Posizione(), n));
                    QCoreApplication::processEvents();
                    tempo.restart();
                }
                return true;
            },
            ValoreRifiutato::SaltaRecord, [&] { return lettore.Posizione(); });
        dlg.PBar->setValue(1000);
        // A separate copy, used for the status text only. segnalaEsito merges the reader's account
        // itself, so giving it this merged one would count the reader's entries twice.
        Resoconto scarti = esito.Scarti;
        scarti.Unisci(lettore.Scarti());
        dlg.StatusBar1->showMessage(
            esito.Annullato || !scarti.Vuoto()
                ? QStringLiteral("Inserimento immagini nel Database terminato: %1 di %2 inserite")
                      .arg(esito.Aggiunti)
                      .arg(n)
                : QStringLiteral("Inserimento immagini nel Database Completato!"));
        PassaOltre([&] { AggiornaConteggio(colImmagini); });
        // Positions count from 1, so place 1 is percorsi[0]. A place outside the list gives an
        // empty string instead of an invalid index.
        segnalaEsito(esito, lettore.Scarti(), {}, [&](qint64 posto) {
            return posto >= 1 && posto <= percorsi.size() ? percorsi[posto - 1] : QString();
        });
        // Returned even when no picture was added, because the collection's page is on show by
        // now.
        return static_cast<int>(colImmagini);
    });
}
