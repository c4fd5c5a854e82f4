#pragma once
// The entry window: a summary page that creates collections and one page per collection
// showing its current record, with the record bar below the pages.

#include "core/ui/ctooltip.h"
#include "entry/archivio.h"
#include "entry/legami.h"
#include "entry/simili.h"
#include "entry/ui/casellatesto.h"
#include "entry/ui/immagine.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

// Key codes the window's key handler compares with.
constexpr int vbKeyPageUp = 33;
constexpr int vbKeyPageDown = 34;

class frmInserimento : public QWidget {
    Q_OBJECT
public:
    explicit frmInserimento(QWidget* parent = nullptr);
    ~frmInserimento() override;

    // The window's single instance, loaded on first use; Caricato() is nullptr while it
    // is not loaded. Scarica() unloads it.
    static frmInserimento& Istanza();
    static frmInserimento* Caricato();
    static void Scarica();

    // Set by the main window: writes a panel of its status bar (panel 1: the position).
    static inline std::function<void(int pannello, const QString& testo)> SBAR;

    // Public procedures used by other windows.
    short CaricaSchedeDaDatabase();
    void AggiornaTxtRecap();

    // The tab control as the other windows use it.
    int Tab() const;
    // False when the page on show was kept (the user chose to stay with an unsaved edit, or
    // its save was refused).
    bool setTab(int tab);
    int Tabs() const;
    bool TabVisible(int tab) const;
    void setTabVisible(int tab, bool visible);
    QString TabCaption(int tab) const;

    // The controls of a collection page, reached through the binding tables' names.
    CasellaTesto* Casella(int indice, int k) const;
    const std::vector<CasellaTesto*>& Caselle(int indice) const;
    QCheckBox* Spunta(const QString& nome) const;
    const std::vector<QRadioButton*>& Gruppo(const QString& nome) const;
    QSlider* Cursore(const QString& nome) const;
    QLabel* Etichetta(const QString& nome) const;
    // Selects or clears one option button as code does, raising its click when it turns on.
    static void ImpostaOpzione(QRadioButton* bottone, bool valore);

    // A choice control's state as StatoMostrato counts it, and setting it as the display does
    // (an option group with no button for the state shows none selected).
    int StatoControllo(const Legame& l) const;
    void ImpostaStato(const Legame& l, int stato);
    // Whether the control bound by `l` still shows what the display puts there for the
    // current record's stored value: such a control is written neither by the page save nor
    // at once, so showing or leaving a record never changes it.
    bool MostraMemorizzato(int indice, const Legame& l) const;
    // The Kinder columns whose name or tick differs from the stored ones (names only when
    // asked).
    std::vector<ValoreColonna> KinderCambiati(bool nomi) const;

    // Event handlers.
    void Form_Load();
    void Form_KeyUp(int KeyCode, int Shift);
    void STAB_Click(int PreviousTab);
    void ImageOK_Click();
    void Command7_Click();
    void Command2_Click();
    // Removes the current page's collection with its table.
    void cmdRimuoviScheda_Click();

    // Writes every control of page `tab` (1..12) into the current record of its collection
    // in one edit. False when a column or the engine refused the record: the user has been
    // told which field, the stored record is unchanged and the caller must not move.
    bool SalvaRecord(int tab);

    // Whether page `tab` holds an edit that deferred saving has not written yet: a control
    // the user changed from what the display showed for the stored record.
    bool ModificheInSospeso(int tab);
    // Before page `tab` is left (another page, the window closed, the program ended): an edit
    // not saved yet is asked about, to save it as a move would, drop it or stay. False when
    // the user stays or the save was refused (the user has been told why).
    bool LasciaPagina(int tab);
    // The same for the page on show; an error while saving (shown to the user) keeps it too.
    bool LasciaPaginaInVista();

    // Runs the check of the address-book box being edited, as leaving it would; false when
    // the check refused its text (the box keeps the focus and the caller stops).
    bool VerificaInSospeso();

    // Record bar.
    void cmdInizio_Click();
    void cmdPrevRecord_Click();
    void cmdNextRecord_Click();
    void cmdFine_Click();
    void cmdNewRecord_Click();
    void cmdDelRecord_Click();

    // Choice controls; with immediate saving each writes its column at once.
    void CheckFilm_Click();
    void CheckBiancoNero_Click();
    void CheckCartoline_Click();
    void CheckBolli_Click();
    void CheckBolli2_Click();
    void CheckTelefono_Click();
    void Option2_Click(int Index);
    void Option5_Click(int Index);
    void Option6_Click(int Index);
    void OptionFumetto_Click(int Index);
    void OptionSex_Click(int Index);
    void OptionGenereCanzone_Click(int Index);
    void OptionGenereFilm_Click(int Index);
    void OptionGenereGame_Click(int Index);
    void sliderCanz_Change();
    void SliderFilm_Change();
    void SliderGiochi_Change();
    void SliderLibri_Change();

    // Kinder characters.
    void ListKinder_Click();
    void ListKinder_ItemCheck(int Index);
    void ListKinder_MouseUp(int Button, int Shift, float X, float Y);
    void cmdKinder_Click();

    // Text boxes' change handlers (argument: the box index).
    void txtCanzoni_Change(int Index);
    void txtFilm_Change(int Index);
    void txtGiochi_Change(int Index);
    void txtCartoline_Change(int Index);
    void txtMonete_Change(int Index);
    void txtBolli_Change(int Index);
    void txtTelefono_Change(int Index);
    void txtRubrica_Change(int Index);
    void txtKinder_Change(int Index);
    void txtLibri_Change(int Index);
    void txtImmagini_Change(int Index);
    void txtFumetti_Change(int Index);

    // ---- Field editing of the collection pages (frminserimento_caselle.cpp) ----
    // Focus, key and mouse handlers of the text-box arrays (argument: the box index). A key
    // handler discards the character by setting KeyAscii to 0; the Kinder boxes have none.
    void txtCanzoni_GotFocus(int Index);
    void txtFilm_GotFocus(int Index);
    void txtGiochi_GotFocus(int Index);
    void txtCartoline_GotFocus(int Index);
    void txtMonete_GotFocus(int Index);
    void txtBolli_GotFocus(int Index);
    void txtTelefono_GotFocus(int Index);
    void txtRubrica_GotFocus(int Index);
    void txtKinder_GotFocus(int Index);
    void txtLibri_GotFocus(int Index);
    void txtImmagini_GotFocus(int Index);
    void txtFumetti_GotFocus(int Index);
    void txtCanzoni_KeyPress(int Index, int& KeyAscii);
    void txtFilm_KeyPress(int Index, int& KeyAscii);
    void txtGiochi_KeyPress(int Index, int& KeyAscii);
    void txtCartoline_KeyPress(int Index, int& KeyAscii);
    void txtMonete_KeyPress(int Index, int& KeyAscii);
    void txtBolli_KeyPress(int Index, int& KeyAscii);
    void txtTelefono_KeyPress(int Index, int& KeyAscii);
    void txtRubrica_KeyPress(int Index, int& KeyAscii);
    void txtLibri_KeyPress(int Index, int& KeyAscii);
    void txtImmagini_KeyPress(int Index, int& KeyAscii);
    void txtFumetti_KeyPress(int Index, int& KeyAscii);
    // Button: 1 left, 2 right, 4 middle; Shift: Shift 1 + Ctrl 2 + Alt 4.
    void txtCanzoni_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtFilm_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtGiochi_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtCartoline_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtMonete_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtBolli_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtTelefono_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtRubrica_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtKinder_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtLibri_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtImmagini_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void txtFumetti_MouseUp(int Index, int Button, int Shift, float X, float Y);
    // The address book's e-mail and web boxes are checked as the focus leaves them;
    // Cancel keeps the focus in the box.
    void txtRubrica_Validate(int Index, bool& Cancel);
    // Lists every distinct value of the column at the mouse pointer and puts the one
    // chosen into the box (through its change handler).
    void Suggerisci(const QString& tabella, const QString& colonna, CasellaTesto* casella);
    // The picture box previewing a page's picture path; nullptr for pages without one.
    Immagine* Anteprima(int indice) const;

    // Kinder list as the display fills it: ten items with tick marks.
    void ListKinderClear();
    int ListKinderAddItem(const QString& testo);
    void ListKinderSetSelected(int indice, bool spuntato);
    int ListKinderListCount() const;
    QString ListKinderList(int indice) const;
    bool ListKinderSelected(int indice) const;

    // The window's own tooltips (the identity box's explanation).
    cTooltip Tooltip;

    // ---- Similar records, picture and media buttons, picture zoom, contact links ----
    // (frminserimento_media.cpp)

    // Windows of other parts of the program that this window opens. Each part installs its
    // own at start-up; a button whose window is not installed stays disabled.
    // The related-records window, shown modally for one lookup.
    static inline std::function<void(const DatiSimili& dati)> FinestraSimili;
    // The main window's scanner: the acquired picture's path, or "" (annulla set when no
    // source was chosen; errore, when known, says why the scan failed).
    static inline std::function<QString(bool& annulla, QString& errore)> ACQUISISCI;
    // What a scan that went wrong shows, here and from the main window's menu: the cause
    // when it is known, else the advice to check the device.
    static inline const QString TestoScansioneFallita =
        QStringLiteral("Scansione non effettuata correttamente!\r\n"
                       "Assicurarsi di aver selezionato la periferica di Acquisizione "
                       "corretta\r\ne che la stessa sia attualmente accesa e collegata al "
                       "computer.");
    static QString TestoScansioneFallitaPer(const QString& causa) {
        return causa.isEmpty()
                   ? TestoScansioneFallita
                   : QStringLiteral("Scansione non effettuata correttamente!\r\n") + causa;
    }
    // The tag editor on one MP3 file and the song tree, both modal.
    static inline std::function<void(const QString& file)> ApriEditorTag;
    static inline std::function<void()> ApriAlberoMp3;
    // Enables the scan, tag-editor and song-tree buttons whose window is installed.
    void AbilitaPulsantiMedia();

    // Lists the records of the recordset (a clone, moved here) that meet the criterion in
    // the related-records window; returns when the window has been closed.
    void VisualizzaDATISimili(dao::Recordset& rs, const CriterioSimili& criterio,
                              const QStringList& colonne, qint16 frame);
    void ImagePLAYlist_Click(int Index);
    void ImageFilmPLS_Click();
    void ImageGiochiPLS_Click();
    void ImageCartolinePLS_Click();
    void ImageMonetePLS_Click();
    void ImageBolliPLS_Click();
    void ImageTelefonoPLS_Click();
    void ImageRubricaPLS_Click();
    void ImageLibriPLS_Click(int Index);
    void ImageImmaginiPLS_Click();
    void ImageFumettiPLS_Click(int Index);

    // Browse buttons of the picture boxes and of the MP3 box.
    void cmdBroweFilm_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void cmdBrowseKinder_Click();
    void cmdBrowseLibri_Click();
    void cmdBrowseImmagini_Click();
    void cmdBrowseFumetti_Click();
    void cmdBrowseCanzoni_Click();
    // Scan buttons.
    void cmdScanFilm_Click();
    void cmdScanGame_Click();
    void cmdScanCartoline_Click();
    void cmdScanBolli_Click();
    void cmdScanTelef_Click();
    void cmdScanOvini_Click();
    void cmdScanLibri_Click();
    void cmdScanImmagini_Click();
    void cmdScanFumetti_Click();
    // Song buttons.
    void cmdPlaySong_Click();
    void cmdStopSuona_Click();
    void cmdEditTagID3_Click();
    void cmdTreeviewMp3_Click();

    // Switches the pictures page's picture between fitted and natural size.
    void ImageImmagini_Click();
    // Sizes ImageImmagini for its mode: the whole box when it stretches, otherwise the
    // picture's own size within the box (also after a new picture is loaded).
    void AdattaImageImmagini();
    // The address book's mail and web links.
    void LabelMail_Click();
    void lblWeb_Click();

private:
    void collegaEventiMedia();
    void cercaSimili(ImmagineSimili immagine, int indice);
    void sfogliaImmagine(CasellaTesto* casella);
    void scansiona(CasellaTesto* casella);
    void ridaiFuoco();

public:
    // ---- end of similar records and media ----

    // Controls. Names are the ones the rest of the program and its tests use.
    QTabWidget* STAB = nullptr;

    QGroupBox* FrameCollezioni = nullptr;
    QToolButton* cmdNewRecord = nullptr;
    QToolButton* cmdDelRecord = nullptr;
    QToolButton* cmdInizio = nullptr;
    QToolButton* cmdPrevRecord = nullptr;
    QLineEdit* txtRecord = nullptr;
    QLineEdit* txtID = nullptr;
    QToolButton* cmdNextRecord = nullptr;
    QToolButton* cmdFine = nullptr;
    QToolButton* cmdRimuoviScheda = nullptr;
    QLabel* Pic1 = nullptr;

    // Page 0.
    QGroupBox* Frame8 = nullptr;
    std::vector<QRadioButton*> Option1;
    Immagine* ImageOK = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Image3 = nullptr;
    QPushButton* Command7 = nullptr;
    CasellaTesto* txtRecap = nullptr;
    QPushButton* Command2 = nullptr;

    // Text-box arrays of the collection pages.
    std::vector<CasellaTesto*> txtCanzoni, txtFilm, txtGiochi, txtCartoline, txtMonete, txtBolli,
        txtTelefono, txtRubrica, txtKinder, txtLibri, txtImmagini, txtFumetti;

    // Songs.
    std::vector<QRadioButton*> OptionGenereCanzone, Option2;
    QSlider* sliderCanz = nullptr;
    QLabel* lblGiudizioCanzone = nullptr;
    std::vector<Immagine*> ImagePLAYlist;
    QToolButton* cmdTreeviewMp3 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QPushButton* cmdBrowseCanzoni = nullptr;
    QToolButton* cmdEditTagID3 = nullptr;
    QToolButton* cmdPlaySong = nullptr;
    QToolButton* cmdStopSuona = nullptr;

    // Films.
    std::vector<QRadioButton*> OptionGenereFilm, Option5;
    QCheckBox* CheckFilm = nullptr;
    QCheckBox* CheckBiancoNero = nullptr;
    QSlider* SliderFilm = nullptr;
    QLabel* lblGiudizioFilm = nullptr;
    Immagine* ImageFilm = nullptr;
    Immagine* ImageFilmPLS = nullptr;
    QPushButton* cmdBroweFilm = nullptr;
    QPushButton* cmdScanFilm = nullptr;

    // Video games.
    std::vector<QRadioButton*> OptionGenereGame, Option6;
    QSlider* SliderGiochi = nullptr;
    QLabel* lblGiudizioGiochi = nullptr;
    Immagine* ImageGiochi = nullptr;
    Immagine* ImageGiochiPLS = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* cmdScanGame = nullptr;

    // Postcards.
    QCheckBox* CheckCartoline = nullptr;
    Immagine* ImageCartoline = nullptr;
    Immagine* ImageCartolinePLS = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* cmdScanCartoline = nullptr;

    // Coins.
    Immagine* ImageMonetePLS = nullptr;

    // Stamps.
    QCheckBox* CheckBolli = nullptr;
    QCheckBox* CheckBolli2 = nullptr;
    Immagine* ImageBolli = nullptr;
    Immagine* ImageBolliPLS = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* cmdScanBolli = nullptr;

    // Phone cards.
    QCheckBox* CheckTelefono = nullptr;
    Immagine* ImageTelefono = nullptr;
    Immagine* ImageTelefonoPLS = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* cmdScanTelef = nullptr;

    // Address book.
    std::vector<QRadioButton*> OptionSex;
    Immagine* ImageRubricaPLS = nullptr;
    QLabel* LabelMail = nullptr;
    QLabel* lblWeb = nullptr;

    // Kinder series.
    QListWidget* ListKinder = nullptr;
    QPushButton* cmdKinder = nullptr;
    Immagine* ImageKinder = nullptr;
    QPushButton* cmdBrowseKinder = nullptr;
    QPushButton* cmdScanOvini = nullptr;

    // Books.
    QSlider* SliderLibri = nullptr;
    QLabel* lblGiudizioLibri = nullptr;
    Immagine* ImageLibri = nullptr;
    std::vector<Immagine*> ImageLibriPLS;
    QPushButton* cmdBrowseLibri = nullptr;
    QPushButton* cmdScanLibri = nullptr;

    // Pictures.
    Immagine* ImageImmagini = nullptr;
    Immagine* ImageImmaginiPLS = nullptr;
    QPushButton* cmdBrowseImmagini = nullptr;
    QPushButton* cmdScanImmagini = nullptr;

    // Comics.
    std::vector<QRadioButton*> OptionFumetto;
    Immagine* ImageFumetti = nullptr;
    std::vector<Immagine*> ImageFumettiPLS;
    QPushButton* cmdBrowseFumetti = nullptr;
    QPushButton* cmdScanFumetti = nullptr;

    // The record bar's room counts on the summary page too, where the bar is hidden: a size
    // given there (a tiling, the user's) is still enough once a collection page shows.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CollegaSchede();
    void costruisciPagina0(QWidget* pagina);
    void costruisciBarraRecord();
    void costruisciPagine();
    void collegaEventi();
    void casellaCambiata(int indice, int k);
    void collegaScelte();
    // The immediate write of one check box, option group or slider bound to `controllo`.
    void scriviScelta(int indice, const QString& controllo, int bottone = -1);
    void scriviKinder(bool nomi);
    // What precedes every move of the record bar; false when the move must not happen.
    bool primaDellaMossa(int k);

    // ---- Field editing (frminserimento_caselle.cpp) ----
    friend class EventiCaselle;
    void collegaCaselle();
    void cambioCasella(int indice, int k);
    void gotFocusCasella(int indice, int k);
    void keyPressCasella(int indice, int k, int& KeyAscii);
    void mouseUpCasella(int indice, int k, int Button, int Shift);
    void anteprima(int indice, const QString& testo);

    std::array<std::vector<CasellaTesto*>*, 13> m_caselle{};
    QHash<QString, QCheckBox*> m_spunte;
    QHash<QString, std::vector<QRadioButton*>*> m_gruppi;
    QHash<QString, QSlider*> m_cursori;
    QHash<QString, QLabel*> m_etichette;
    QBoxLayout* m_sotto = nullptr; // the record bar's place below the scrolling pages
    bool m_caricamento = false;    // page changes while loading are not the user's
    int m_tabPrecedente = 0;
    const QEvent* m_ultimoTasto = nullptr;
    QPointer<QWidget> m_ultimoRicevente;
    bool m_kinderSceltoOra = false; // the list's current item changed since the last press
};

// Runs an event handler; an error that reaches it is shown to the user instead of ending
// the program.
void EseguiEvento(const std::function<void()>& gestore);
