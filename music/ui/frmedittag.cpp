/*
 * Shows one MP3 file's tag in edit boxes and writes back the fields that were changed. The text of
 * txtFileName drives everything: openers, the browse button and the stepper set it, and its change
 * signal has txtFileName_Change read the file. After each read ricordaMostrato stores what the
 * boxes show, and SalvaTAG compares against that copy to choose the fields to write. The stepper
 * has two modes, told apart by whether File1 is enabled: positions from 0 in a folder's files, or
 * from 1 in the rows of the playlist window.
 */
#include "music/ui/frmedittag.h"

#include "core/ui/commdlgs.h"
#include "entry/ui/frminserimento.h"
#include "music/mp3tag.h"
#include "music/ui/formmp3playlist.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace {

// Typed text stops at the box's length, or at the length of a longer text the window put
// there (a track "3/12" in a box of three characters, a date in the year's box), which can
// then be edited as it stands: shortened, and typed into again up to its length.
class LimiteDigitato : public QValidator {
public:
    // With a limit of 3, setting "3/12" raises the maximum to 4, so the user can cut it to "3/1"
    // and type a fourth character again. Setting "5" next brings the maximum back to 3.
    LimiteDigitato(QLineEdit* casella, int limite)
        : QValidator(casella), m_limite(limite), m_massimo(limite) {
        // A text the window sets leaves the box unmodified; what the user types does not.
        connect(casella, &QLineEdit::textChanged, this, [this, casella](const QString& t) {
            if (!casella->isModified())
                m_massimo = std::max<qsizetype>(m_limite, t.size());
        });
    }
    // Invalid makes the line edit refuse the keystroke or paste. Text set by the program is not
    // refused, which is how a longer text gets into the box at all.
    State validate(QString& testo, int&) const override {
        return testo.size() > m_massimo ? Invalid : Acceptable;
    }

private:
    qsizetype m_limite;
    // The maximum in force for the text last set by the program; never below m_limite.
    qsizetype m_massimo;
};

// A box of the tag's fields. Title, artist, album and comment take any length: what the
// ID3v1 block cannot hold is saved whole in the file's ID3v2 tag.
QLineEdit* casella(QWidget* padre, int limite = 0) {
    auto* e = new QLineEdit(padre);
    // A limit of 0 leaves the box without a validator, so any length can be typed. The validator
    // is a child of the box and dies with it.
    if (limite > 0)
        e->setValidator(new LimiteDigitato(e, limite));
    return e;
}

QLineEdit* soloLettura(QWidget* padre) {
    auto* e = new QLineEdit(padre);
    e->setReadOnly(true);
    e->setFrame(false);
    QPalette p = e->palette();
    // The background takes the button colour so that the box reads as a label, while its text can
    // still be selected and copied.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e->setPalette(p);
    return e;
}

// A hidden file or a folder counts as not found, both for the editor's boxes and for a path given
// at start.
bool fileVisibile(const QString& percorso) {
    const QFileInfo fi(percorso);
    return fi.isFile() && !fi.isHidden();
}

} // namespace

frmEditTAG::frmEditTAG(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tag ID 3 Editor"));

    txtFileName = soloLettura(this);
    txtFileName->setFocusPolicy(Qt::NoFocus);
    txtFileName->setAccessibleName(QStringLiteral("File"));
    cmdBrowse = new QPushButton(QStringLiteral("..."), this);
    cmdBrowse->setFixedWidth(32);
    cmdBrowse->setToolTip(QStringLiteral("Apri file..."));
    cmdBrowse->setAccessibleName(cmdBrowse->toolTip());
    VScroll = new QScrollBar(Qt::Vertical, this);
    // Leaves room for little more than the two arrows, since the bar serves as a stepper: a hint
    // 16 pixels wide gives a height of 34.
    VScroll->setFixedHeight(2 * VScroll->sizeHint().width() + 2);
    VScroll->setRange(0, 0);
    VScroll->setPageStep(1);
    // The stepper never keeps the keyboard focus.
    VScroll->setFocusPolicy(Qt::NoFocus);
    // Never shown: it holds the names in folder mode, and its enabled state is the flag
    // VScroll_Change reads to tell the two modes apart. It must stay disabled until
    // ImpostaCartella.
    File1 = new QListWidget(this);
    File1->hide();
    File1->setEnabled(false);

    txtTitolo = casella(this);
    txtArtista = casella(this);
    txtAlbum = casella(this);
    txtAnno = casella(this, 4);
    txtTraccia = casella(this, 3);
    txtCommento = casella(this);
    cboGenre = new QComboBox(this);
    cboGenre->addItems(VociGenereEditor());
    cmdSalva = new QPushButton(QStringLiteral("SALVA"), this);
    cmdSalva->setDefault(true);
    cmdExit = new QPushButton(QStringLiteral("ESCI"), this);
    txtCodificatore = soloLettura(this);
    txtCopyright = soloLettura(this);
    txtArtistaOrig = soloLettura(this);
    txtDurata = soloLettura(this);
    txtOriginale = soloLettura(this);

    auto etichetta = [this](const char* testo, QWidget* per) {
        auto* l = new QLabel(QString::fromUtf8(testo), this);
        l->setBuddy(per);
        // The accessible name is the label without its last character, so "Titolo:" gives
        // "Titolo". A label passed here therefore has to end with its colon.
        per->setAccessibleName(l->text().chopped(1));
        return l;
    };
    auto* riga = new QHBoxLayout;
    riga->addWidget(txtFileName, 1);
    riga->addWidget(cmdBrowse);
    riga->addWidget(VScroll);

    auto* sinistra = new QGridLayout;
    sinistra->addWidget(etichetta("Titolo:", txtTitolo), 0, 0, 1, 2);
    sinistra->addWidget(txtTitolo, 1, 0, 1, 2);
    sinistra->addWidget(etichetta("Artista:", txtArtista), 2, 0, 1, 2);
    sinistra->addWidget(txtArtista, 3, 0, 1, 2);
    sinistra->addWidget(etichetta("Album:", txtAlbum), 4, 0, 1, 2);
    sinistra->addWidget(txtAlbum, 5, 0, 1, 2);
    sinistra->addWidget(etichetta("Anno:", txtAnno), 6, 0);
    sinistra->addWidget(etichetta("Traccia:", txtTraccia), 6, 1);
    sinistra->addWidget(txtAnno, 7, 0);
    sinistra->addWidget(txtTraccia, 7, 1);
    sinistra->addWidget(etichetta("Commento:", txtCommento), 8, 0, 1, 2);
    sinistra->addWidget(txtCommento, 9, 0, 1, 2);
    sinistra->addWidget(etichetta("Genere:", cboGenre), 10, 0, 1, 2);
    sinistra->addWidget(cboGenre, 11, 0, 1, 2);

    auto* destra = new QGridLayout;
    destra->addWidget(etichetta("Decodificato da:", txtCodificatore), 0, 0, 1, 2);
    destra->addWidget(txtCodificatore, 1, 0, 1, 2);
    destra->addWidget(etichetta("Copyright:", txtCopyright), 2, 0, 1, 2);
    destra->addWidget(txtCopyright, 3, 0, 1, 2);
    destra->addWidget(etichetta("Artista originario:", txtArtistaOrig), 4, 0, 1, 2);
    destra->addWidget(txtArtistaOrig, 5, 0, 1, 2);
    destra->addWidget(etichetta("Durata:", txtDurata), 6, 0);
    destra->addWidget(etichetta("Originale:", txtOriginale), 6, 1);
    destra->addWidget(txtDurata, 7, 0);
    destra->addWidget(txtOriginale, 7, 1);
    destra->setRowStretch(8, 1);
    destra->addWidget(cmdSalva, 9, 1);
    destra->addWidget(cmdExit, 10, 1);

    auto* colonne = new QHBoxLayout;
    colonne->addLayout(sinistra, 1);
    colonne->addSpacing(12);
    colonne->addLayout(destra, 1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(riga);
    l->addLayout(colonne);
    l->addWidget(File1);

    setTabOrder(txtTitolo, txtArtista);
    setTabOrder(txtArtista, txtAlbum);
    setTabOrder(txtAlbum, txtAnno);
    setTabOrder(txtAnno, txtTraccia);
    setTabOrder(txtTraccia, txtCommento);
    setTabOrder(txtCommento, cboGenre);
    setTabOrder(cboGenre, cmdSalva);
    setTabOrder(cmdSalva, cmdExit);

    // Fires only when the path really differs: setting the path already shown neither rereads the
    // file nor discards edits.
    connect(txtFileName, &QLineEdit::textChanged, this,
            [this] { EseguiEvento([this] { txtFileName_Change(); }); });
    // A genre chosen is the user's even when it is the one shown ("[nessuno]" over a genre
    // the list does not name).
    connect(cboGenre, &QComboBox::activated, this, [this] { m_genereScelto = true; });
    connect(cmdSalva, &QPushButton::clicked, this,
            [this] { EseguiEvento([this] { SalvaTAG(); }); });
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdBrowse, &QPushButton::clicked, this,
            [this] { EseguiEvento([this] { cmdBrowse_Click(); }); });
    connect(VScroll, &QScrollBar::valueChanged, this,
            [this] { EseguiEvento([this] { VScroll_Change(); }); });

    Tooltip.Create(this);
    Tooltip.MaxTipWidth(240);
    Tooltip.DelayTime(2, 20000);
    const QString suggerimento =
        QStringLiteral("Scorre la lista dei File MP3 trovati nella finestra "
                       "\"Visualizzazione Rapida Record Inerenti\"");
    Tooltip.AddTool(VScroll, suggerimento);
    VScroll->setAccessibleName(suggerimento);
    // Changing the index in code does not emit activated, so m_genereScelto stays false here and
    // in VisualizzaTAG.
    cboGenre->setCurrentIndex(0);
    resize(7200 / 15, 4700 / 15);
}

namespace {

// The dialog is a local variable of the caller, so a function put in MostraModale must not keep
// the reference after it returns.
void mostraModale(frmEditTAG& w) {
    if (frmEditTAG::MostraModale)
        frmEditTAG::MostraModale(w);
    else
        w.exec();
}

} // namespace

void frmEditTAG::Mostra(const QString& file) {
    frmEditTAG w;
    // Setting the path before the modal show lets the change signal fill the boxes first.
    w.txtFileName->setText(file);
    w.VScroll->setEnabled(false);
    mostraModale(w);
}

void frmEditTAG::MostraDaLista(int riga) {
    FormMP3Playlist* lista = FormMP3Playlist::Caricato();
    if (!lista || lista->LV1->topLevelItemCount() == 0 || riga < 1)
        return;
    frmEditTAG w;
    // The range starts at 1 because in list mode VScroll_Change takes value i as row i - 1: riga 3
    // stands for item 2. Column 4 of the row is used as the file's path.
    w.VScroll->setRange(1, lista->LV1->topLevelItemCount());
    w.VScroll->setValue(riga);
    w.txtFileName->setText(lista->LV1->topLevelItem(riga - 1)->text(4));
    mostraModale(w);
}

// For a missing file, title and artist carry the message and all boxes are disabled. EzyID3Pro1
// keeps the previous file's name, so SalvaTAG sees that it differs from the box and writes
// nothing, although its button stays enabled.
void frmEditTAG::txtFileName_Change() {
    const bool esiste = fileVisibile(txtFileName->text());
    if (esiste)
        VisualizzaTAG();
    else {
        txtTitolo->setText(QStringLiteral("File non trovato!"));
        txtArtista->setText(QStringLiteral("File non trovato!"));
    }
    for (QLineEdit* e : {txtTitolo, txtArtista, txtAlbum, txtAnno, txtTraccia, txtCommento,
                         txtCodificatore, txtCopyright, txtArtistaOrig, txtDurata, txtOriginale})
        e->setEnabled(esiste);
    cboGenre->setEnabled(esiste);
}

void frmEditTAG::VisualizzaTAG() {
    EzyID3Pro1.Filename = txtFileName->text();
    EzyID3Pro1.Read(); // what cannot be read shows empty
    const VistaTag v = VistaDaTag(EzyID3Pro1);
    txtAnno->setText(v.anno);
    txtArtista->setText(v.artista);
    txtAlbum->setText(v.album);
    txtTitolo->setText(v.titolo);
    txtCopyright->setText(v.copyright);
    txtTraccia->setText(v.traccia);
    txtCodificatore->setText(v.codificatore);
    txtArtistaOrig->setText(v.artistaOrig);
    txtCommento->setText(v.commento);
    // A genre the list does not name gives -1 and shows entry 0. The copy then holds entry 0 too,
    // so saving leaves the file's own genre alone unless the user picks one.
    const int genere = cboGenre->findText(v.genere, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cboGenre->setCurrentIndex(genere > 0 ? genere : 0);
    txtDurata->setText(v.durata);
    txtOriginale->setText(v.originale);
    // Must follow the last box filled: a box set after the copy would look like an edit and be
    // written at the next save.
    ricordaMostrato();
}

// Copies from the boxes and not from the tag, so that a later comparison sees only what the user
// did. The genre shows why: the box may stand on entry 0 while the file holds another name.
void frmEditTAG::ricordaMostrato() {
    m_mostrato.titolo = txtTitolo->text();
    m_mostrato.artista = txtArtista->text();
    m_mostrato.album = txtAlbum->text();
    m_mostrato.anno = txtAnno->text();
    m_mostrato.traccia = txtTraccia->text();
    m_mostrato.commento = txtCommento->text();
    m_mostrato.genere = cboGenre->currentText();
    m_genereScelto = false;
}

namespace {

// A track as the boxes take it: a number, or a number and the count ("3/12").
const QRegularExpression& FormaTraccia() {
    // For "3/12" the first capture is "3", the part SalvaTAG turns into a number. "3/" and "A1" do
    // not match.
    static const QRegularExpression forma(QStringLiteral("^([0-9]+)(/[0-9]+)?$"));
    return forma;
}

// Lists the names in the table's order. Genere has no entry, so a flag for it adds no name.
QString NomiCampi(id3::Campi campi) {
    const std::pair<id3::Campo, const char*> nomi[] = {
        {id3::Campo::Titolo, "Titolo"},     {id3::Campo::Artista, "Artista"},
        {id3::Campo::Album, "Album"},       {id3::Campo::Anno, "Anno"},
        {id3::Campo::Commento, "Commento"}, {id3::Campo::Traccia, "Traccia"},
    };
    QStringList out;
    for (const auto& [campo, nome] : nomi)
        if (campi.testFlag(campo))
            out << QString::fromLatin1(nome);
    return out.join(QStringLiteral(", "));
}

} // namespace

void frmEditTAG::SalvaTAG() {
    const QString file = txtFileName->text();
    // The boxes belong to the file last read. If the path shown is another one, or nothing was
    // read yet, saving would put one file's values into another.
    if (EzyID3Pro1.Filename.isEmpty() || EzyID3Pro1.Filename != file)
        return;
    // Only the fields the user changed are written; the others keep their bytes in the file.
    id3::Campi campi;
    // Every box's text goes into the tag object, but only one that differs from the copy raises
    // its flag in campi, and Save is told to write just those.
    const auto campo = [&campi](QString& membro, const QLineEdit* e, const QString& mostrato,
                                id3::Campo c) {
        membro = e->text();
        if (membro != mostrato)
            campi |= c;
    };
    campo(EzyID3Pro1.Song, txtTitolo, m_mostrato.titolo, id3::Campo::Titolo);
    campo(EzyID3Pro1.Artist, txtArtista, m_mostrato.artista, id3::Campo::Artista);
    campo(EzyID3Pro1.Album, txtAlbum, m_mostrato.album, id3::Campo::Album);
    campo(EzyID3Pro1.Comment, txtCommento, m_mostrato.commento, id3::Campo::Commento);
    campo(EzyID3Pro1.Year, txtAnno, m_mostrato.anno, id3::Campo::Anno);
    EzyID3Pro1.Genre = cboGenre->currentText();
    // The text alone would miss a choice of the entry already shown, such as entry 0 standing in
    // for a genre not in the list; m_genereScelto catches it.
    if (m_genereScelto || EzyID3Pro1.Genre != m_mostrato.genere)
        campi |= id3::Campo::Genere;
    // A track emptied is no track; one that is no number leaves the track as it was.
    const QString traccia = txtTraccia->text().trimmed();
    const QRegularExpressionMatch forma = FormaTraccia().match(traccia);
    EzyID3Pro1.TrackText = forma.hasMatch() ? traccia : QString();
    QString tracciaRifiutata;
    // Compares the text as typed, before trimming: "3" turned into "3 " counts as an edit and
    // writes track 3 again.
    if (txtTraccia->text() != m_mostrato.traccia) {
        if (traccia.isEmpty() || forma.hasMatch()) {
            // "3/12" gives 3 and an emptied box gives 0. The number is capped before the cast,
            // since 40000 would not fit a qint16 and is stored as 32767.
            const qlonglong n = traccia.isEmpty() ? 0 : forma.captured(1).toLongLong();
            EzyID3Pro1.Track = static_cast<qint16>(std::min<qlonglong>(n, 32767));
            campi |= id3::Campo::Traccia;
        } else {
            // A refused track raises no flag, so the other changed fields are still saved; the
            // user is told afterwards.
            tracciaRifiutata = traccia;
        }
    }
    // On failure the copy is left as it was, so the edits still count as changes and pressing the
    // button again retries them.
    if (EzyID3Pro1.Save(campi) != id3::Esito::Ok) {
        dialogs::MsgBox(QStringLiteral("Impossibile salvare il tag nel file:\r\n") + file,
                        dialogs::vbCritical, QStringLiteral("Errore..."));
        return;
    }
    // The file now holds what the boxes show, but for a track that was refused.
    const QString tracciaNelFile = m_mostrato.traccia;
    ricordaMostrato();
    if (!tracciaRifiutata.isEmpty())
        m_mostrato.traccia = tracciaNelFile;

    // Both notices can apply to one save, so they are gathered and shown in a single box.
    QStringList avvisi;
    if (EzyID3Pro1.CampiTagliati)
        avvisi << QStringLiteral("Il tag ID3v2 del file non si può modificare: questi campi sono "
                                 "stati salvati accorciati nel tag ID3v1: %1.")
                      .arg(NomiCampi(EzyID3Pro1.CampiTagliati));
    if (!tracciaRifiutata.isEmpty())
        avvisi << QStringLiteral("La traccia \"%1\" non è un numero: la traccia non è stata "
                                 "cambiata.")
                      .arg(tracciaRifiutata);
    if (!avvisi.isEmpty())
        dialogs::MsgBox(avvisi.join(QStringLiteral("\r\n\r\n")), dialogs::vbExclamation,
                        QStringLiteral("Tag ID 3 Editor"));
}

void frmEditTAG::cmdBrowse_Click() {
    // In the filter string a null character ends the description and another ends the pattern.
    const QString file =
        DialogoFile(this, 1, QStringLiteral("Apri file..."), QString(),
                    QStringLiteral("MP3 File") + QChar() + QStringLiteral("*.mp3") + QChar(),
                    QDir::currentPath(), QStringLiteral("mp3"));
    if (file.isEmpty())
        return;
    // Changes the working folder of the whole process, which is also where this dialog opens next
    // time.
    QDir::setCurrent(QFileInfo(file).absolutePath());
    txtFileName->setText(file);
}

// Enabling File1 is what switches the stepper to folder mode. The stepper's range is not set here;
// the caller does that once it knows how many files there are.
void frmEditTAG::ImpostaCartella(const QString& cartella) {
    m_cartella = cartella;
    File1->setEnabled(true);
    File1->clear();
    File1->addItems(FileMp3Cartella(cartella));
}

void frmEditTAG::VScroll_Change() {
    const int i = VScroll->value();
    // Folder mode: the value is the index in File1, which holds bare names, so m_cartella is put
    // in front to get the path.
    if (File1->isEnabled()) {
        if (i < 0 || i >= File1->count())
            return;
        txtFileName->setText(UnisciPercorso(m_cartella, File1->item(i)->text()));
        File1->setCurrentRow(i);
        return;
    }
    FormMP3Playlist* lista = FormMP3Playlist::Caricato();
    // The playlist window may have been closed or have lost rows since the range was set; such a
    // step is ignored.
    if (!lista || i < 1 || i > lista->LV1->topLevelItemCount())
        return;
    QTreeWidgetItem* riga = lista->LV1->topLevelItem(i - 1);
    txtFileName->setText(riga->text(4));
    // Moves the playlist's current row along, so that window follows the file being edited.
    lista->LV1->setCurrentItem(riga);
}

frmEditTAG* ApriEditorTagDaRigaComando(QString percorso) {
    auto* w = new frmEditTAG;
    // The window lives on the heap and frees itself on closing. The branches that give up before
    // showing it must delete it themselves.
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (fileVisibile(percorso)) {
        w->txtFileName->setText(percorso);
        w->VScroll->setEnabled(false);
        w->show();
        return w;
    }
    // Tested after the file check, so a visible file named "OPEN" in the working folder is opened
    // as a file. Otherwise the folder picked takes the place of percorso.
    if (percorso == QLatin1String("OPEN"))
        percorso = SfogliaCartella(
            nullptr, QStringLiteral("Scegli la cartella contenente i File Mp3 da editare..."));
    // Covers the cancelled browser, an empty argument and a path that is no folder.
    if (percorso.isEmpty() || !QFileInfo(percorso).isDir()) {
        delete w;
        return nullptr;
    }
    w->ImpostaCartella(percorso);
    const int n = w->File1->count();
    if (n == 0) {
        dialogs::MsgBox(QStringLiteral("Nessun file MP3 trovato nella cartella specificata!"),
                        dialogs::vbOKOnly);
        delete w;
        return nullptr;
    }
    if (n > 1) {
        // Keeps the stepper quiet while its range is set, so the first file is loaded by the path
        // set below and not by a step.
        const QSignalBlocker blocco(w->VScroll);
        w->VScroll->setRange(0, n - 1);
        w->VScroll->setValue(0);
        w->File1->setCurrentRow(0);
        w->Tooltip.ToolText(w->VScroll,
                            QStringLiteral("Scorre i file trovati nella directory corrente"));
    } else {
        w->VScroll->setEnabled(false);
    }
    // Comes after the stepper is ready and loads the first file; n is at least 1 here, so item 0
    // exists.
    w->txtFileName->setText(UnisciPercorso(percorso, w->File1->item(0)->text()));
    w->show();
    return w;
}
