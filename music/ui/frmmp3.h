#pragma once
// The MP3 import window: builds a list of MP3 files (folder scan, file dialog, files dropped
// on the list), plays a listed file, and imports the whole list into the songs collection.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class frm1;

class frmMP3 : public QWidget {
    Q_OBJECT
public:
    explicit frmMP3(QWidget* parent = nullptr);
    ~frmMP3() override;

    // The loaded window, or nullptr.
    static frmMP3* Caricato();
    // Loads the window (once) as a child of the main window's frame and shows it.
    static frmMP3& Apri(frm1& principale);

    // Whether the list holds exactly this text.
    bool Mp3Esistente(const QString& file) const;
    // Imports one file as a new song; false when no row could be stored.
    bool AggiungiMP3(const QString& file);

    // The log as written, lines ended by CR LF.
    QString Log() const { return m_log; }
    QStringList Elenco() const;

    void Form_Load();
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void cmdOK_Click();
    void mnuAscolta_Click();
    void mnuRimuovi_Click();
    void mnuStop_Click();
    // Files dropped on the list, in the order given.
    void ListMP3_OLEDragDrop(const QStringList& file);

    // Log heights, in pixels: five lines while idle, three beside the progress bar during
    // an import (two lines hid what an import had just reported).
    static constexpr int AltezzaLog = 1500 / 15;
    static constexpr int AltezzaLogImportazione = 1050 / 15;
    // The window's own size, for the main window's first size.
    static QSize DimensioneIniziale() { return {600, 620}; }

    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command6 = nullptr;
    QPlainTextEdit* Text3 = nullptr;
    QListWidget* ListMP3 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* ComboPath = nullptr;
    QPushButton* Command3 = nullptr;
    QCheckBox* checkSubdir = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label4 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* OptionTAG = nullptr;
    QRadioButton* OptionNoTAG = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuAscolta = nullptr;
    QAction* mnuRimuovi = nullptr;
    QAction* mnuStop = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void scriviLog(const QString& testo, bool aggiungi);
    // The entry window's count of songs follows what an import added.
    void contaAggiornata();
    void Form_Unload();

    QString m_log;
};
