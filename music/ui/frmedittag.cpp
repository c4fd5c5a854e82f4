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
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Typed text stops at the box's length; text put there by the window is shown whole (a
// track "3/12" in a box of three characters) and may still be shortened.
class LimiteDigitato : public QValidator {
public:
    LimiteDigitato(QLineEdit* casella, int limite) : QValidator(casella), m_limite(limite) {
        connect(casella, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_lunghezza = t.size(); });
    }
    State validate(QString& testo, int&) const override {
        return testo.size() > m_limite && testo.size() > m_lunghezza ? Invalid : Acceptable;
    }

private:
    int m_limite;
    qsizetype m_lunghezza = 0; // of the text the box holds before this change
};

QLineEdit* casella(QWidget* padre, int limite) {
    auto* e = new QLineEdit(padre);
    e->setValidator(new LimiteDigitato(e, limite));
    return e;
}

QLineEdit* soloLettura(QWidget* padre) {
    auto* e = new QLineEdit(padre);
    e->setReadOnly(true);
    e->setFrame(false);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e->setPalette(p);
    return e;
}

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
    VScroll->setFixedHeight(2 * VScroll->sizeHint().width() + 2);
    VScroll->setRange(0, 0);
    VScroll->setPageStep(1);
    // The stepper never keeps the keyboard focus.
    VScroll->setFocusPolicy(Qt::NoFocus);
    File1 = new QListWidget(this);
    File1->hide();
    File1->setEnabled(false);

    txtTitolo = casella(this, 30);
    txtArtista = casella(this, 30);
    txtAlbum = casella(this, 30);
    txtAnno = casella(this, 4);
    txtTraccia = casella(this, 3);
    txtCommento = casella(this, 30);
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

    connect(txtFileName, &QLineEdit::textChanged, this,
            [this] { EseguiEvento([this] { txtFileName_Change(); }); });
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
    cboGenre->setCurrentIndex(0);
    resize(7200 / 15, 4700 / 15);
}

namespace {

void mostraModale(frmEditTAG& w) {
    if (frmEditTAG::MostraModale)
        frmEditTAG::MostraModale(w);
    else
        w.exec();
}

} // namespace

void frmEditTAG::Mostra(const QString& file) {
    frmEditTAG w;
    w.txtFileName->setText(file);
    w.VScroll->setEnabled(false);
    mostraModale(w);
}

void frmEditTAG::MostraDaLista(int riga) {
    FormMP3Playlist* lista = FormMP3Playlist::Caricato();
    if (!lista || lista->LV1->topLevelItemCount() == 0 || riga < 1)
        return;
    frmEditTAG w;
    w.VScroll->setRange(1, lista->LV1->topLevelItemCount());
    w.VScroll->setValue(riga);
    w.txtFileName->setText(lista->LV1->topLevelItem(riga - 1)->text(4));
    mostraModale(w);
}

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
    const int genere = cboGenre->findText(v.genere, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cboGenre->setCurrentIndex(genere > 0 ? genere : 0);
    txtDurata->setText(v.durata);
    txtOriginale->setText(v.originale);
}

void frmEditTAG::SalvaTAG() {
    const QString file = txtFileName->text();
    if (EzyID3Pro1.Filename.isEmpty() || EzyID3Pro1.Filename != file)
        return;
    EzyID3Pro1.Song = txtTitolo->text();
    EzyID3Pro1.Artist = txtArtista->text();
    EzyID3Pro1.Album = txtAlbum->text();
    EzyID3Pro1.Comment = txtCommento->text();
    EzyID3Pro1.Genre = cboGenre->currentText();
    EzyID3Pro1.Year = txtAnno->text();
    bool numero = false;
    const int traccia = txtTraccia->text().trimmed().toInt(&numero);
    if (numero)
        EzyID3Pro1.Track = static_cast<qint16>(std::clamp(traccia, -32768, 32767));
    if (EzyID3Pro1.Save() != id3::Esito::Ok)
        dialogs::MsgBox(QStringLiteral("Impossibile salvare il tag nel file:\r\n") + file,
                        dialogs::vbCritical, QStringLiteral("Errore..."));
}

void frmEditTAG::cmdBrowse_Click() {
    const QString file =
        DialogoFile(this, 1, QStringLiteral("Apri file..."), QString(),
                    QStringLiteral("MP3 File") + QChar() + QStringLiteral("*.mp3") + QChar(),
                    QDir::currentPath(), QStringLiteral("mp3"));
    if (file.isEmpty())
        return;
    QDir::setCurrent(QFileInfo(file).absolutePath());
    txtFileName->setText(file);
}

void frmEditTAG::ImpostaCartella(const QString& cartella) {
    m_cartella = cartella;
    File1->setEnabled(true);
    File1->clear();
    File1->addItems(FileMp3Cartella(cartella));
}

void frmEditTAG::VScroll_Change() {
    const int i = VScroll->value();
    if (File1->isEnabled()) {
        if (i < 0 || i >= File1->count())
            return;
        txtFileName->setText(UnisciPercorso(m_cartella, File1->item(i)->text()));
        File1->setCurrentRow(i);
        return;
    }
    FormMP3Playlist* lista = FormMP3Playlist::Caricato();
    if (!lista || i < 1 || i > lista->LV1->topLevelItemCount())
        return;
    QTreeWidgetItem* riga = lista->LV1->topLevelItem(i - 1);
    txtFileName->setText(riga->text(4));
    lista->LV1->setCurrentItem(riga);
}

frmEditTAG* ApriEditorTagDaRigaComando(QString percorso) {
    auto* w = new frmEditTAG;
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (fileVisibile(percorso)) {
        w->txtFileName->setText(percorso);
        w->VScroll->setEnabled(false);
        w->show();
        return w;
    }
    if (percorso == QLatin1String("OPEN"))
        percorso = SfogliaCartella(
            nullptr, QStringLiteral("Scegli la cartella contenente i File Mp3 da editare..."));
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
        const QSignalBlocker blocco(w->VScroll);
        w->VScroll->setRange(0, n - 1);
        w->VScroll->setValue(0);
        w->File1->setCurrentRow(0);
        w->Tooltip.ToolText(w->VScroll,
                            QStringLiteral("Scorre i file trovati nella directory corrente"));
    } else {
        w->VScroll->setEnabled(false);
    }
    w->txtFileName->setText(UnisciPercorso(percorso, w->File1->item(0)->text()));
    w->show();
    return w;
}
