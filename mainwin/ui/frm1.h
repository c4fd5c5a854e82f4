#pragma once
// The main window: an MDI frame with the menus, the toolbar and the status bar, hosting the
// entry window and opening the other windows and programs.

#include "exchange/esportazione.h"
#include "mainwin/comandi.h"
#include "platform/dao.h"
#include "platform/scanner.h"
#include "printing/ui/impostastampa.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class frmAbout;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

class frm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit frm1(QWidget* parent = nullptr);
    ~frm1() override;

    // The window's single instance while it is open (nullptr otherwise).
    static frm1* Istanza();

    void MDIForm_Load();
    // Sets a panel (1: record position and progress, 2: user) of the status bar.
    void SBAR(int pannello, const QString& testo);
    QString TestoPannello(int pannello) const;

    // Makes a collection's recordset the current one; other indices keep the previous.
    void GetCurrentRSbyTab(int indice);
    // The current recordset, checked: nullptr when its collection is not open.
    dao::Recordset* RecordsetCorrente() const;
    // Moves a collection to a 0-based record position when it lies inside the collection.
    void MuoviRecordbyAbsNumber(int indice, qint32 posizione);
    void StatusBar1_PanelClick(int pannello);

    // Child-window arrangement: 0 cascade, 1 one above the other, 2 side by side, 3 icons.
    void Arrange(int codice);
    void Toolbar1_ButtonClick(const QString& chiave);

    void mnuInserimento_Click();
    void mnuInserimentoDatiRubrica_Click();
    void mnuPLUS_Click();
    void mnuEuroConvertitore_Click();
    void mnuGuida_Click();
    void mnuOpzioni_Click();
    void mnuAbout_Click();
    void mnuAggiornaVelmora_Click();
    // Creates the songs table when missing (any letter case counts as existing).
    void PreparaCanzoni();
    void mnuImportaArchiviodaFile_Click();
    void mnuImportaRubricaWin_Click();
    // Adds the contacts of an address book exported as text to the address-book collection.
    void ImportaRubricaWin(const QString& percorso);
    void mnuImportaCDPlayer_Click();
    void mnuImportaImmagini_Click();
    void mnuImportaMp3_Click();
    // The MP3 import window, installed by the music part before the window is built; its
    // menu entry and toolbar button stay disabled while it is unset.
    static inline std::function<void(frm1&)> ApriImportazioneMp3;
    // The MP3 import window's own size, so that the first-start frame can host it whole.
    static inline std::function<QSize()> DimensioneImportazioneMp3;

    // Places the window above the others or releases it.
    void ImpostaPrimoPiano(bool sopra);
    bool PrimoPiano() const;

    QMdiArea* Mdi() const { return m_mdi; }
    // The outer size of the largest child: the entry window, the search window with its
    // results and the MP3 import window; `affiancate` widens it to hold the entry and search
    // windows side by side, as a double click on a search result tiles them.
    QSize DimensioneFiglie(bool affiancate = false) const;
    QMdiSubWindow* Ospita(QWidget* figlia);

    // Replaces the entry window's save before a jump (tests count the saves).
    static inline std::function<bool(int pagina)> SalvaPagina;

    // Opens the CD lookup window, which sits above this library; unset, its menu is off.
    static inline std::function<void()> FinestraCDDB;
    void mnuCddb_Click();

    // Where programs are started from; tests replace it.
    static inline std::function<bool(const QString& programma, qint64* pid)> AvviaProgramma;

    // Export and print commands; the two submenus set their items' state as they open.
    void mnuEsporta_Click();
    void mnuStampa_Click();
    void mnuEsportaCollezione_Click();
    void mnuEsportaRecord_Click();
    void mnuEsportaRicerca_Click();
    void mnuStampaCollezione_Click();
    void mnuStampaRecord_Click();
    void mnuStampaRicerca_Click();
    ImpostazioneStampa& Stampa() { return *m_stampa; }
    void mnuBackup_Click();
    void mnuRestore_Click();
    // Closes the MP3 import window before a restore; set by the music library.
    static inline std::function<void()> ScaricaMP3;

    // Scanning: the choice of the device, and one scan into a bitmap file whose path comes
    // back (empty with annullato set when the user cancelled, empty alone when it failed;
    // errore, when given, gets why the scan failed, or nothing when no cause is known).
    void mnuAcquisisciImmaginiSRC_Click();
    QString ACQUISISCI(bool& annullato, QString* errore = nullptr);
    void mnuAcquisisciImmagini_Click();
    // Replaces the device choice window (tests); the chosen index, or -1 when cancelled.
    static inline std::function<int(const std::vector<scanner::Device>&)> ScegliSorgente;

    // Asks for the FTP settings and sends every file of the folder (asked for first when
    // empty; the folder chosen comes back in the argument).
    void PubblicaCollezioneSuFTP(QString& cartella);
    // The multi-page site of a collection (then the offer to publish it) or of the last
    // search; errors end them without a word, as for every export.
    void EsportaCollezioneHtmlPlus(int indice, const QString& file);
    void EsportaRicercaHtmlPlus(int indice, const QString& file);
    void mnuUploadFTP_Click();

    double IdTaskPlus = 0;
    bool SorgenteSelezionata = false;
    QString Sorgente; // the device chosen for scans

    QMenu* mnuEsegui;
    QAction* mnuTrova;
    QAction* mnuInserimento;
    QAction* mnuPLUS;
    QAction* mnuInserimentoDatiRubrica;
    QMenu* mnuStampa;
    QAction* mnuStampaRecord;
    QAction* mnuStampaRicerca;
    QAction* mnuStampaCollezione;
    QMenu* mnuEsporta;
    QAction* mnuEsportaCollezione;
    QAction* mnuEsportaRicerca;
    QAction* mnuEsportaRecord;
    QAction* mnuBackup;
    QAction* mnuRestore;
    QAction* mnuEuroConvertitore;
    QAction* mnuUploadFTP;
    QMenu* mnuImport;
    QMenu* mnuImportaCanzoni;
    QAction* mnuImportaCDPlayer;
    QAction* mnuCddb;
    QAction* mnuImportaMp3;
    QMenu* mnuImportaImmaginiALL;
    QAction* mnuImportaImmagini;
    QMenu* mnuAcquisisciImmaginiAll;
    QAction* mnuAcquisisciImmaginiSRC;
    QAction* mnuAcquisisciImmagini;
    QAction* mnuImportaRubricaWin;
    QAction* mnuImportaArchiviodaFile;
    QMenu* mnuWindow;
    QAction* mnuOpzioni;
    QAction* mnuWindowArrangeIcons;
    QAction* mnuWindowTileVertical;
    QAction* mnuWindowTileHorizontal;
    QAction* mnuWindowCascade;
    QMenu* mnuhelp;
    QAction* mnuAbout;
    QAction* mnuGuida;
    QAction* mnuAggiornaVelmora;
    QToolBar* Toolbar1;
    std::map<QString, QAction*> PulsantiToolbar;

signals:
    void Chiuso();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void costruisciMenu();
    void costruisciToolbar();
    void aggiornaElencoFinestre();
    void mostraImportate(int indice);
    void MDIForm_Unload();

    QMdiArea* m_mdi;
    QLabel* m_pannelli[2];
    QPointer<frmAbout> m_about;
    int m_indiceCorrente = 0;  // collection of RecordsetCorrente; 0 for none
    bool m_primoAvvio = false; // sized for its children, not by the user's last session
    void esporta(AmbitoComando ambito, int pagina);
    // The folder the export dialog opens in.
    QString cartellaEsportazione() const;
    // A failed export: the status text cleared and a message saying what failed.
    void segnalaEsportazione(EsitoEsportazione esito, const QString& file,
                             const QStringList& immaginiOmesse = {});
    void stampa(const std::function<RisultatoStampa(printer::Superficie&, int copie)>& f);
    int paginaCorrente() const;
    // The recordset of an entry-window page made current; nullptr for no collection page.
    dao::Recordset* recordsetPagina(int pagina);
    void aggiornaVoci(QAction* collezione, QAction* record, QAction* ricerca);
    std::unique_ptr<ImpostazioneStampa> m_stampa;
    // The export dialog's name and filter, proposed again at its next use in this run.
    QString m_fileDialogo;
    int m_filtroDialogo = 1;
    QList<QAction*> m_voceFinestre;
};
