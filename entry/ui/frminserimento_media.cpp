// The entry window's find-similar pictures, picture and media buttons, the pictures page's
// zoom and the address book's links.

#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/ui/commdlgs.h"
#include "core/utilita.h"
#include "entry/collegamenti.h"
#include "entry/ui/frminserimento.h"
#include "platform/audio.h"
#include "platform/comandi.h"
#include "platform/dialogs.h"

#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// The pictures page's box, in pixels (4095 by 2415 twips).
constexpr int larghezzaImmagini = 4095 / 15;
// Both divisions are exact: the box is 273 pixels wide and 161 high. These values are the fixed
// size when the picture is scaled and the upper limit in natural size.
constexpr int altezzaImmagini = 2415 / 15;

// Runs a handler when a label is clicked with the left button.
class ClicEtichetta : public QObject {
public:
    // The label becomes the parent, so the object is deleted with it. Callers can create it with
    // new and forget the pointer.
    ClicEtichetta(QLabel* etichetta, std::function<void()> gestore)
        : QObject(etichetta), m_gestore(std::move(gestore)) {
        etichetta->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The click is recognised on release. The label that was pressed also receives the release
        // when the pointer has left it, so the rectangle test lets the user cancel by dragging
        // away.
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            auto* w = static_cast<QWidget*>(o);
            if (m->button() == Qt::LeftButton && w->rect().contains(m->position().toPoint()))
                EseguiEvento(m_gestore);
        }
        // The base class returns false, so the label still handles the event after the handler has
        // run.
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_gestore;
};

} // namespace

// To be called once, after the controls have been created. Connecting again would run each handler
// twice per click, which for ImageImmagini would switch the zoom and at once switch it back.
void frmInserimento::collegaEventiMedia() {
    const auto figura = [this](Immagine* i, std::function<void()> gestore) {
        // The handler is moved into the connection, because the local parameter is gone long
        // before the first click.
        connect(i, &Immagine::Click, this, [g = std::move(gestore)] { EseguiEvento(g); });
    };
    // k is captured by value, so each picture keeps its own index; a reference would refer to a
    // loop variable that no longer exists.
    for (int k = 0; k < static_cast<int>(ImagePLAYlist.size()); ++k)
        figura(ImagePLAYlist[static_cast<size_t>(k)], [this, k] { ImagePLAYlist_Click(k); });
    for (int k = 0; k < static_cast<int>(ImageLibriPLS.size()); ++k)
        figura(ImageLibriPLS[static_cast<size_t>(k)], [this, k] { ImageLibriPLS_Click(k); });
    for (int k = 0; k < static_cast<int>(ImageFumettiPLS.size()); ++k)
        figura(ImageFumettiPLS[static_cast<size_t>(k)], [this, k] { ImageFumettiPLS_Click(k); });
    figura(ImageFilmPLS, [this] { ImageFilmPLS_Click(); });
    figura(ImageGiochiPLS, [this] { ImageGiochiPLS_Click(); });
    figura(ImageCartolinePLS, [this] { ImageCartolinePLS_Click(); });
    figura(ImageMonetePLS, [this] { ImageMonetePLS_Click(); });
    figura(ImageBolliPLS, [this] { ImageBolliPLS_Click(); });
    figura(ImageTelefonoPLS, [this] { ImageTelefonoPLS_Click(); });
    figura(ImageRubricaPLS, [this] { ImageRubricaPLS_Click(); });
    figura(ImageImmaginiPLS, [this] { ImageImmaginiPLS_Click(); });
    figura(ImageImmagini, [this] { ImageImmagini_Click(); });

    // Takes a member function without arguments, so the checked state sent by clicked is dropped.
    // With the window as context, Qt removes the connection when the window is destroyed.
    const auto clic = [this](QAbstractButton* b, void (frmInserimento::*gestore)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, gestore] { EseguiEvento([&] { (this->*gestore)(); }); });
    };
    clic(cmdBroweFilm, &frmInserimento::cmdBroweFilm_Click);
    clic(Command3, &frmInserimento::Command3_Click);
    clic(Command4, &frmInserimento::Command4_Click);
    clic(Command5, &frmInserimento::Command5_Click);
    clic(Command6, &frmInserimento::Command6_Click);
    clic(cmdBrowseKinder, &frmInserimento::cmdBrowseKinder_Click);
    clic(cmdBrowseLibri, &frmInserimento::cmdBrowseLibri_Click);
    clic(cmdBrowseImmagini, &frmInserimento::cmdBrowseImmagini_Click);
    clic(cmdBrowseFumetti, &frmInserimento::cmdBrowseFumetti_Click);
    clic(cmdBrowseCanzoni, &frmInserimento::cmdBrowseCanzoni_Click);
    clic(cmdScanFilm, &frmInserimento::cmdScanFilm_Click);
    clic(cmdScanGame, &frmInserimento::cmdScanGame_Click);
    clic(cmdScanCartoline, &frmInserimento::cmdScanCartoline_Click);
    clic(cmdScanBolli, &frmInserimento::cmdScanBolli_Click);
    clic(cmdScanTelef, &frmInserimento::cmdScanTelef_Click);
    clic(cmdScanOvini, &frmInserimento::cmdScanOvini_Click);
    clic(cmdScanLibri, &frmInserimento::cmdScanLibri_Click);
    clic(cmdScanImmagini, &frmInserimento::cmdScanImmagini_Click);
    clic(cmdScanFumetti, &frmInserimento::cmdScanFumetti_Click);
    clic(cmdPlaySong, &frmInserimento::cmdPlaySong_Click);
    clic(cmdStopSuona, &frmInserimento::cmdStopSuona_Click);
    clic(cmdEditTagID3, &frmInserimento::cmdEditTagID3_Click);
    clic(cmdTreeviewMp3, &frmInserimento::cmdTreeviewMp3_Click);

    // The two labels have no click signal of their own, so a filter object owned by each label
    // supplies it.
    new ClicEtichetta(LabelMail, [this] { LabelMail_Click(); });
    new ClicEtichetta(lblWeb, [this] { lblWeb_Click(); });

    // In natural size a picture larger than the box shows its upper-left part.
    ImageImmagini->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageImmagini->setFixedSize(larghezzaImmagini, altezzaImmagini);
    // The page starts with the picture stretched to the box. This property is also the only record
    // of the zoom state, read by ImageImmagini_Click and AdattaImageImmagini.
    ImageImmagini->setScaledContents(true);

    AbilitaPulsantiMedia();
}

// Enables a button only if the function behind it has been set. The state does not follow later
// assignments, so this must be called again whenever one of these functions is set or cleared.
void frmInserimento::AbilitaPulsantiMedia() {
    for (QPushButton* b : {cmdScanFilm, cmdScanGame, cmdScanCartoline, cmdScanBolli, cmdScanTelef,
                           cmdScanOvini, cmdScanLibri, cmdScanImmagini, cmdScanFumetti})
        b->setEnabled(static_cast<bool>(ACQUISISCI));
    cmdEditTagID3->setEnabled(static_cast<bool>(ApriEditorTag));
    cmdTreeviewMp3->setEnabled(static_cast<bool>(ApriAlberoMp3));
}

// Activates the window and focuses the window itself, not the box that had the focus before. It is
// used after actions that may have brought another window to the front.
void frmInserimento::ridaiFuoco() {
    activateWindow();
    setFocus();
}

// ---- similar records ----

void frmInserimento::VisualizzaDATISimili(dao::Recordset& rs, const CriterioSimili& criterio,
                                          const QStringList& colonne, qint16 frame) {
    // Collects the matching rows together with the columns and the frame number, then hands them
    // to FinestraSimili if one is set. The search runs on the recordset it is given and may move
    // it, which is why cercaSimili passes a clone.
    DatiSimili dati;
    dati.colonne = colonne;
    dati.frame = frame;
    dati.righe = CercaSimili(rs, criterio, colonne);
    if (FinestraSimili)
        FinestraSimili(dati);
}

void frmInserimento::cercaSimili(ImmagineSimili immagine, int indice) {
    // The picture and its index choose an entry that names the collection, the box with the text
    // to look for, the column to compare and the columns to show.
    const RicercaSimili& r = RicercaPerImmagine(immagine, indice);
    const CasellaTesto* casella = Casella(r.collezione, r.casella);
    dao::Recordset* rs = RecordsetCollezione(r.collezione);
    if (!casella || !rs)
        return;
    // The search walks a clone, so the page's current record stays where it is.
    std::unique_ptr<dao::Recordset> clone = rs->Clone();
    // The criterion is the text now in the box, whether or not it has been saved.
    VisualizzaDATISimili(*clone, {r.colonna, casella->Text()}, r.colonne,
                         static_cast<qint16>(r.frame));
    // A database error on closing is kept apart from the search, which has already delivered its
    // result; the clone itself is freed by the unique_ptr.
    PassaOltre<dao::DaoError>([&] { clone->Close(); });
}

// Pages with several such pictures pass the index of the one clicked; those with a single picture
// pass 0.
void frmInserimento::ImagePLAYlist_Click(int Index) {
    cercaSimili(ImmagineSimili::PLAYlist, Index);
}
void frmInserimento::ImageFilmPLS_Click() {
    cercaSimili(ImmagineSimili::Film, 0);
}
void frmInserimento::ImageGiochiPLS_Click() {
    cercaSimili(ImmagineSimili::Giochi, 0);
}
void frmInserimento::ImageCartolinePLS_Click() {
    cercaSimili(ImmagineSimili::Cartoline, 0);
}
void frmInserimento::ImageMonetePLS_Click() {
    cercaSimili(ImmagineSimili::Monete, 0);
}
void frmInserimento::ImageBolliPLS_Click() {
    cercaSimili(ImmagineSimili::Bolli, 0);
}
void frmInserimento::ImageTelefonoPLS_Click() {
    cercaSimili(ImmagineSimili::Telefono, 0);
}
void frmInserimento::ImageRubricaPLS_Click() {
    cercaSimili(ImmagineSimili::Rubrica, 0);
}
void frmInserimento::ImageLibriPLS_Click(int Index) {
    cercaSimili(ImmagineSimili::LibriPLS, Index);
}
void frmInserimento::ImageImmaginiPLS_Click() {
    cercaSimili(ImmagineSimili::Immagini, 0);
}
void frmInserimento::ImageFumettiPLS_Click(int Index) {
    cercaSimili(ImmagineSimili::Fumetti, Index);
}

// ---- browse and scan ----

void frmInserimento::sfogliaImmagine(CasellaTesto* casella) {
    // Only the kinds of picture the preview can show are offered.
    QStringList tipi;
    // The list depends on the image plugins present. Without the one for gif, the dialog offers
    // only "*.jpg;*.bmp" and the description names jpg and bmp.
    const QList<QByteArray> leggibili = QImageReader::supportedImageFormats();
    for (const char* tipo : {"jpg", "gif", "bmp"})
        if (leggibili.contains(tipo))
            tipi << QString::fromLatin1(tipo);
    QStringList modelli;
    for (const QString& t : tipi)
        modelli << QStringLiteral("*.") + t;
    // The filter is a description and its patterns, each closed by a null character. With all
    // three kinds it reads "Immagini supportate (jpg, gif, bmp)", null, "*.jpg;*.gif;*.bmp", null.
    const QString filtro = QStringLiteral("Immagini supportate (%1)").arg(tipi.join(", ")) +
                           QChar(0) + modelli.join(';') + QChar(0);
    const QString scelta =
        DialogoFile(this, 1, QStringLiteral("Apri"), {}, filtro, PercorsoProgramma, {}).trimmed();
    // An empty result leaves the path already in the box as it was.
    if (!scelta.isEmpty())
        casella->setText(scelta);
}

// Each browse handler names the box that holds the picture path on its page. The scan handlers
// further down use the same positions, so a box that moves must be changed in both groups.
void frmInserimento::cmdBroweFilm_Click() {
    sfogliaImmagine(txtFilm[5]);
}
void frmInserimento::Command3_Click() {
    sfogliaImmagine(txtGiochi[5]);
}
void frmInserimento::Command4_Click() {
    sfogliaImmagine(txtCartoline[4]);
}
void frmInserimento::Command5_Click() {
    sfogliaImmagine(txtBolli[5]);
}
void frmInserimento::Command6_Click() {
    sfogliaImmagine(txtTelefono[4]);
}
void frmInserimento::cmdBrowseKinder_Click() {
    sfogliaImmagine(txtKinder[1]);
}
void frmInserimento::cmdBrowseLibri_Click() {
    sfogliaImmagine(txtLibri[7]);
}
void frmInserimento::cmdBrowseImmagini_Click() {
    sfogliaImmagine(txtImmagini[3]);
}
void frmInserimento::cmdBrowseFumetti_Click() {
    sfogliaImmagine(txtFumetti[14]);
}

void frmInserimento::cmdBrowseCanzoni_Click() {
    const QString filtro =
        QStringLiteral("File MP3") + QChar(0) + QStringLiteral("*.mp3") + QChar(0);
    const QString scelta =
        DialogoFile(this, 1, QStringLiteral("Apri"), {}, filtro, PercorsoProgramma, {}).trimmed();
    if (!scelta.isEmpty())
        txtCanzoni[6]->setText(scelta);
    // The focus is taken back after a cancelled dialog as well.
    ridaiFuoco();
}

void frmInserimento::scansiona(CasellaTesto* casella) {
    if (!ACQUISISCI)
        return;
    // ACQUISISCI reports through its two arguments as well as its result, and the order of the
    // tests matters: a cancelled scan may also have no path, and it must end without the error
    // message.
    bool annulla = false;
    QString errore;
    const QString percorso = ACQUISISCI(annulla, errore);
    if (annulla)
        return;
    // No path without a cancellation counts as a failed scan; the box keeps its text and the
    // reported error goes into the message.
    if (percorso.isEmpty()) {
        dialogs::MsgBox(TestoScansioneFallitaPer(errore), dialogs::vbOKOnly | dialogs::vbCritical,
                        QStringLiteral("Attenzione..."));
        return;
    }
    casella->setText(percorso);
}

void frmInserimento::cmdScanFilm_Click() {
    scansiona(txtFilm[5]);
}
void frmInserimento::cmdScanGame_Click() {
    scansiona(txtGiochi[5]);
}
void frmInserimento::cmdScanCartoline_Click() {
    scansiona(txtCartoline[4]);
}
void frmInserimento::cmdScanBolli_Click() {
    scansiona(txtBolli[5]);
}
void frmInserimento::cmdScanTelef_Click() {
    scansiona(txtTelefono[4]);
}
void frmInserimento::cmdScanOvini_Click() {
    scansiona(txtKinder[1]);
}
void frmInserimento::cmdScanLibri_Click() {
    scansiona(txtLibri[7]);
}
void frmInserimento::cmdScanImmagini_Click() {
    scansiona(txtImmagini[3]);
}
void frmInserimento::cmdScanFumetti_Click() {
    scansiona(txtFumetti[14]);
}

// ---- song buttons ----

void frmInserimento::cmdPlaySong_Click() {
    // Whatever is playing is stopped before the song in the box is started.
    SuonaFile(QString(), true);
    SuonaFile(txtCanzoni[6]->Text(), false);
    ridaiFuoco();
}

void frmInserimento::cmdStopSuona_Click() {
    SuonaFile(QString(), true);
    ridaiFuoco();
}

void frmInserimento::cmdEditTagID3_Click() {
    const QString file = txtCanzoni[6]->Text();
    // The file name may have been typed by hand, so the editor is opened only for a file that
    // exists.
    if (!ApriEditorTag || !FileEsiste(file))
        return;
    ApriEditorTag(file);
    ridaiFuoco();
}

void frmInserimento::cmdTreeviewMp3_Click() {
    if (ApriAlberoMp3)
        ApriAlberoMp3();
}

// ---- picture zoom ----

void frmInserimento::ImageImmagini_Click() {
    ImageImmagini->hide();
    // Switches between fitted and natural size. The property has to change before
    // AdattaImageImmagini is called, since that method reads it to choose the size.
    ImageImmagini->setScaledContents(!ImageImmagini->hasScaledContents());
    AdattaImageImmagini();
    ImageImmagini->show();
}

void frmInserimento::AdattaImageImmagini() {
    if (ImageImmagini->hasScaledContents()) {
        ImageImmagini->setFixedSize(larghezzaImmagini, altezzaImmagini);
        return;
    }
    const QPixmap figura = ImageImmagini->pixmap();
    // In natural size with no picture there is nothing to measure, so the box keeps its last size.
    if (figura.isNull())
        return;
    // The frame takes its width on both sides, so it is counted twice in each direction; otherwise
    // the picture would lose a strip at the edge.
    const int bordo = 2 * ImageImmagini->frameWidth();
    const QSize propria = figura.deviceIndependentSize().toSize() + QSize(bordo, bordo);
    // The box shrinks to a small picture but never exceeds the page's limits. With a frame of 1, a
    // picture of 200 by 300 needs 202 by 302 and gets 202 by 161, so its lower part is cut off.
    ImageImmagini->setFixedSize(std::min(propria.width(), larghezzaImmagini),
                                std::min(propria.height(), altezzaImmagini));
}

// ---- contact links ----

void frmInserimento::LabelMail_Click() {
    // The link is built from the text now in the box, saved or not. LinkMail can return an empty
    // string, and then nothing is opened.
    const QString testo = txtRubrica[10]->Text();
    if (testo.isEmpty())
        return;
    const QString link = LinkMail(testo);
    if (!link.isEmpty())
        dialogs::ShellOpen(link);
}

void frmInserimento::lblWeb_Click() {
    // Works like LabelMail_Click, but on the web address box and with LinkWeb.
    const QString testo = txtRubrica[12]->Text();
    if (testo.isEmpty())
        return;
    const QString link = LinkWeb(testo);
    if (!link.isEmpty())
        dialogs::ShellOpen(link);
}
