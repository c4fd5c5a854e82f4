/*
 * Brings outside collections into the manager, from a profile database or from a delimited text
 * file. ImportaStrutturaEDati asks for the kind and the path and hands the path to one of two
 * import functions, which ask for the rest before they write. Most dialogs leave their answer in a
 * public string that stays empty unless their OK handler fills it, so callers test the string
 * after MostraModale; the password dialog, whose blank answer is valid, is read through result().
 * Progress and outcomes go to the main window's status bar, and a collection that was created
 * becomes a row of Form1's list.
 */
#include "plus/ui/importa.h"

#include "core/statologin.h"
#include "platform/dialogs.h"
#include "plus/ambiente.h"
#include "plus/fileesterno.h"
#include "plus/importazioni.h"
#include "plus/ui/comando.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// OK and Annulla below the dialog's own controls.
void bottoniOkAnnulla(QDialog* d, QVBoxLayout* v, QPushButton*& ok, QPushButton*& annulla) {
    // The buttons are made without a parent: v is already the dialog's layout, so addLayout below
    // makes the dialog their parent and owner.
    ok = new QPushButton(QStringLiteral("OK"));
    annulla = new QPushButton(QStringLiteral("Annulla"));
    ok->setDefault(true);
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(ok);
    h->addWidget(annulla);
    v->addLayout(h);
    // Only Annulla is wired here. The caller connects OK, since it may have an answer to store
    // before accept() closes the dialog.
    QObject::connect(annulla, &QPushButton::clicked, d, &QDialog::reject);
}

// The hourglass while an import writes.
struct Clessidra {
    // Override cursors form a stack, so each one set needs one restore; leaving that to the
    // destructor covers an import that ends by an exception too.
    Clessidra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Clessidra() { QApplication::restoreOverrideCursor(); }
};

// Giving List1 to the item's constructor puts the row in the list and makes the list its owner.
// The id travels in UserRole, and Idtabella ends on the collection added last when several come
// in.
void aggiungiAlManager(Form1& m, qint32 id, const QString& nome) {
    (new QListWidgetItem(nome, m.List1))->setData(Qt::UserRole, id);
    m.Idtabella = id;
}

// The function returned holds a reference to the manager, not a copy, so it must not be kept
// longer than the window lives.
MostraStatoFn stato(const Form1& m) {
    return [&m](const QString& t) { MostraStato(&m, t); };
}

} // namespace

// The answer doubles as a file extension: ImportaStrutturaEDati turns "dat" into the filter
// "*.dat". One option is checked from the start, so OK always has something to store.
frmTipoFileDaImportare::frmTipoFileDaImportare(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Seleziona il tipo di File dal quale intendi partire"));
    OptFile = new QRadioButton(QStringLiteral(
        "File di testo (es. tabella esportata da programmi quali Excel, Access...)"));
    OptVelmora = new QRadioButton(QStringLiteral("Collezione di Velmora"));
    OptFile->setChecked(true);
    auto* v = new QVBoxLayout(this);
    v->addWidget(OptFile);
    v->addWidget(OptVelmora);
    bottoniOkAnnulla(this, v, OKButton, CancelButton);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        TipoFile = OptVelmora->isChecked() ? QStringLiteral("dat") : QStringLiteral("txt");
        accept();
    });
}

frmScegliTabellaVelmora::frmScegliTabellaVelmora(const QStringList& tabelle, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Impostazione Importazione da Velmora"));
    Combo1 = new QComboBox;
    Combo1->addItems(tabelle);
    Combo1->setAccessibleName(QStringLiteral("Collezione"));
    optOnlyOne = new QRadioButton(QStringLiteral("Importa Solo la Collezione selezionata"));
    OptTutte = new QRadioButton(QStringLiteral("Importa Tutte le Collezioni"));
    OptTutte->setChecked(true);
    // Matches the preselected OptTutte by hand: clicked comes from the user's clicks and not from
    // setChecked, so the connections below do not run for the initial state.
    Combo1->setEnabled(false);
    connect(optOnlyOne, &QRadioButton::clicked, Combo1, [this] { Combo1->setEnabled(true); });
    connect(OptTutte, &QRadioButton::clicked, Combo1, [this] { Combo1->setEnabled(false); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(optOnlyOne);
    v->addWidget(Combo1);
    v->addWidget(OptTutte);
    bottoniOkAnnulla(this, v, OKButton, CancelButton);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // With no tables to list, currentText() is empty and the caller ends just as after
        // Annulla.
        CollezioneDaImportare =
            OptTutte->isChecked() ? QStringLiteral("tutte") : Combo1->currentText();
        accept();
    });
}

frmImportaExt1::frmImportaExt1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Che tipo di file si intende importare?"));
    Option1 = new QRadioButton(QStringLiteral("Record separati da  ;  (punto e virgola)"));
    Option2 = new QRadioButton(QStringLiteral("Record separati da  ,  (virgola)"));
    Option3 = new QRadioButton(QStringLiteral("Record separati da  TAB  (tabulatore)"));
    Option1->setChecked(true);
    Label1 = new QLabel(QStringLiteral(
        "Se intendi importare record presenti in tabelle EXCEL o ACCESS ricorda che dai "
        "suddetti programmi puoi tranquillamente esportare le tabelle che ti interessano in "
        "almeno uno dei 3 tipi di file supportati da Plus for Velmora"));
    Label1->setWordWrap(true);
    auto* immagine = new QLabel;
    immagine->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* suggerimento = new QHBoxLayout;
    suggerimento->addWidget(immagine, 0, Qt::AlignTop);
    suggerimento->addWidget(Label1, 1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Option1);
    v->addWidget(Option2);
    v->addWidget(Option3);
    v->addLayout(suggerimento);
    bottoniOkAnnulla(this, v, OKButton, CancelButton);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // Option1 is checked at the start and the three exclude each other, so the last branch can
        // only mean Option3. Each answer is exactly one character, which ImportaFileTesto takes
        // with at(0).
        Separatore = Option1->isChecked()   ? QStringLiteral(";")
                     : Option2->isChecked() ? QStringLiteral(",")
                                            : QStringLiteral("\t");
        accept();
    });
    resize(460, sizeHint().height());
}

frmPasswordImportazione::frmPasswordImportazione(QWidget* parent) : QDialog(parent) {
    setWindowTitle(TitoloPlus);
    auto* l = new QLabel(QStringLiteral("Inserire la password di protezione (se necessaria):"));
    txtPassword = new QLineEdit;
    txtPassword->setEchoMode(QLineEdit::Password);
    l->setBuddy(txtPassword);
    txtPassword->setAccessibleName(l->text());
    auto* v = new QVBoxLayout(this);
    v->addWidget(l);
    v->addWidget(txtPassword);
    QPushButton *ok = nullptr, *annulla = nullptr;
    bottoniOkAnnulla(this, v, ok, annulla);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Climbs the parent chain from the given widget to the first frmMAIN. A null widget, or a chain
// without one, shows nothing; an empty text wipes the message on show.
void MostraStato(const QWidget* finestra, const QString& testo) {
    for (const QWidget* p = finestra; p; p = p->parentWidget())
        if (auto* f = qobject_cast<const frmMAIN*>(p)) {
            f->Sbar1->showMessage(testo);
            return;
        }
}

void ImportaStrutturaEDati(Form1& m) {
    frmTipoFileDaImportare tipo(&m);
    MostraModale(tipo);
    const QString k = tipo.TipoFile.toLower();
    if (k.isEmpty())
        return;
    dialogs::FileRequest r;
    r.Title = QStringLiteral("Scegli il file...");
    r.Filters = {{QStringLiteral("File Database"), QStringLiteral("*.") + k},
                 {QStringLiteral("Tutti i files"), QStringLiteral("*.*")}};
    r.InitialFolder = PercorsoProgramma;
    const QString percorso = dialogs::FileDialog(r);
    if (percorso.isEmpty())
        return;
    // The kind chosen in the first dialog decides, not the extension of the file: an "elenco.csv"
    // picked through "*.*" after "txt" still goes to the text import.
    if (k == QLatin1String("dat"))
        ImportaDaDatabaseVelmora(m, percorso);
    else
        ImportaFileTesto(m, percorso);
}

void ImportaDaDatabaseVelmora(Form1& m, const QString& percorso) {
    frmPasswordImportazione chiave(&m);
    MostraModale(chiave);
    // Annulla does not end the import here: it counts as an empty password, because the profile
    // may have none.
    const QString password =
        chiave.result() == QDialog::Accepted ? chiave.txtPassword->text() : QString();
    // A FIFO or a device would hang the engine's open; only a regular file goes on.
    if (FileEsterno f = ApriFileEsterno(percorso); !f.file) {
        // This f lasts only for the if statement; the database is opened afterwards from the path.
        dialogs::MsgBox(f.errore, dialogs::vbExclamation | dialogs::vbOKOnly, TitoloPlus);
        return;
    }
    dao::Database db;
    try {
        db = ApriProfiloDaImportare(percorso, password);
    } catch (const dao::DaoError& e) {
        // Only a wrong password is explained here and ends the import quietly; any other database
        // error goes on to the caller unchanged.
        if (e.Number() == dao::err::NotValidPassword) {
            dialogs::MsgBox(QStringLiteral("Password Errata!"), dialogs::vbOKOnly, TitoloPlus);
            return;
        }
        throw;
    }
    // The profile's schema is read once for all the tables it holds.
    const std::vector<dao::TableDef> schema = SchemaProfilo(db);
    QStringList tabelle;
    for (const dao::TableDef& t : schema)
        tabelle << t.Name;
    frmScegliTabellaVelmora scelta(tabelle, &m);
    MostraModale(scelta);
    const QString quale = scelta.CollezioneDaImportare;
    if (quale.isEmpty())
        return;
    // With tables A and B, "tutte" gives both names in the schema's order, while B picked alone
    // gives a list of just B.
    const QStringList daImportare = quale == QLatin1String("tutte") ? tabelle : QStringList{quale};
    // Set after the last dialog, so the user never answers a question under the hourglass.
    Clessidra clessidra;
    try {
        // Called back with a collection's outcome: an id below 1 means it was not created, which
        // gets a status text and no row in the list.
        ImportaTabelleVelmora(db, schema, daImportare, stato(m), [&](const Collezione& c) {
            if (c.id < 1)
                MostraStato(&m, QStringLiteral("Impossibile Creare la Collezione"));
            else
                aggiungiAlManager(m, c.id, c.nome);
        });
    } catch (const dao::DaoError&) {
        // Clears the progress text, which would otherwise stay in the status bar after the
        // failure. Rows already added to the manager's list are not taken back.
        MostraStato(&m, QString());
        throw;
    }
}

void ImportaFileTesto(Form1& m, const QString& percorso) {
    frmImportaExt1 separatore(&m);
    MostraModale(separatore);
    // Also guards at(0) further down, which needs at least one character.
    if (separatore.Separatore.isEmpty())
        return;
    const QString nome = dialogs::InputBox(QStringLiteral("Digita il nome della Collezione che "
                                                          "intendi Importare?"),
                                           QStringLiteral("Nome collezione?"))
                             .trimmed();
    // The name is required, and one of spaces alone is empty after trimming. The description asked
    // next may stay empty without ending the import.
    if (nome.isEmpty())
        return;
    const QString descrizione =
        dialogs::InputBox(QStringLiteral("Se desideri puoi anche accompagnare alla tua "
                                         "collezione una breve descrizione?"),
                          QStringLiteral("Descrivi la tua collezione"))
            .trimmed();
    // Never waits on a FIFO or a device: only a regular file is read.
    FileEsterno f = ApriFileEsterno(percorso);
    // A null f.file comes with its reason in f.errore. Otherwise f has to stay alive through the
    // import, which reads from *f.file.
    if (!f.file) {
        dialogs::MsgBox(f.errore, dialogs::vbExclamation | dialogs::vbOKOnly, TitoloPlus);
        return;
    }
    EsitoImportazioneTesto esito;
    {
        // The inner block takes the hourglass away before the message boxes below; esito is
        // declared outside it to survive.
        Clessidra clessidra;
        // Read and written a line at a time; the header is checked before anything is
        // written, so a file of another kind leaves no collection.
        esito = ImportaTestoDelimitato(*f.file, separatore.Separatore.at(0), nome, descrizione,
                                       stato(m));
    }
    // The order matters: an error text is shown in a box first, then a taken name or a missing id
    // gets a status text, and only past both tests is there a collection to list.
    if (!esito.errore.isEmpty()) {
        MostraStato(&m, QString());
        dialogs::MsgBox(esito.errore, dialogs::vbOKOnly, TitoloPlus);
        return;
    }
    if (esito.nomeOccupato || esito.id < 1) {
        MostraStato(&m, QStringLiteral("Impossibile Creare la Collezione"));
        return;
    }
    // Skipped lines or a warning do not undo the collection, so it is listed before the outcome is
    // put into words.
    aggiungiAlManager(m, esito.id, nome);
    if (esito.saltate.empty() && esito.avviso.isEmpty()) {
        MostraStato(&m, QStringLiteral("Inserimento Completato."));
        return;
    }
    QString testo = QStringLiteral("Inserimento terminato: %1 record inseriti").arg(esito.record);
    if (!esito.saltate.empty()) {
        // Lines with fewer values than the header are left out: the user is told which.
        QStringList numeri;
        // Names at most the first 20 lines: 25 skipped give 20 numbers and "...", while exactly 20
        // are listed in full without the dots.
        for (size_t i = 0; i < esito.saltate.size() && i < 20; ++i)
            numeri << QString::number(esito.saltate[i]);
        if (esito.saltate.size() > 20)
            numeri << QStringLiteral("...");
        testo += QStringLiteral(", %1 righe con meno valori dell'intestazione non importate "
                                "(righe %2)")
                     .arg(esito.saltate.size())
                     .arg(numeri.join(QStringLiteral(", ")));
    }
    testo += u'.';
    // A file that changed while it was read: what was taken of it.
    if (!esito.avviso.isEmpty())
        testo += u' ' + esito.avviso;
    MostraStato(&m, testo);
    // The status bar cuts a text this long at the window's edge: the box shows all of it.
    dialogs::MsgBox(testo, dialogs::vbExclamation | dialogs::vbOKOnly,
                    QStringLiteral("Importazione terminata"));
}
