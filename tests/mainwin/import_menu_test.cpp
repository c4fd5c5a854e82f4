#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "core/utilita.h"
#include "entry/ui/frminserimento.h"
#include "exchange/ui/frmimporta.h"
#include "exchange/ui/frmimportaimmagini.h"
#include "mainwin/ui/frm1.h"
#include "platform/dialogs.h"
#include "support/testenv.h"

#include <QAction>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class MenuImporta : public testing::Test {
protected:
    void SetUp() override {
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("Mario.dat");
        const QString path = PercorsoProgramma + FileUtenteCorrente;
        ASSERT_TRUE(CreaDatabaseUtente(path, QString()));
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
        MostraFinestraImport = [this](QDialog& d) {
            finestre << d.metaObject()->className();
            d.reject();
        };
        w = std::make_unique<frm1>();
        w->MDIForm_Load();
    }
    void TearDown() override {
        w.reset();
        MostraFinestraImport = nullptr;
        frmInserimento::Scarica();
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Close();
        FileUtenteCorrente.clear();
    }
    dialogs::ScriptGuard script;
    std::unique_ptr<frm1> w;
    QStringList finestre;
};

TEST_F(MenuImporta, EntriesAreAliveAndOpenTheirImports) {
    for (QAction* a : {w->mnuImportaArchiviodaFile, w->mnuImportaRubricaWin, w->mnuImportaCDPlayer,
                       w->mnuImportaImmagini, w->PulsantiToolbar["importa"],
                       w->PulsantiToolbar["importaimmagini"]})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString() << a->objectName().toStdString();

    w->PulsantiToolbar["importa"]->trigger();
    w->PulsantiToolbar["importaimmagini"]->trigger();
    w->mnuImportaArchiviodaFile->trigger();
    w->mnuImportaImmagini->trigger();
    EXPECT_EQ(finestre, QStringList({"frmImporta1", "frmImportaImmagini", "frmImporta1",
                                     "frmImportaImmagini"}));
}

TEST_F(MenuImporta, CDPlayerListFillsTheSongsAndShowsTheirPage) {
    QFile elenco(CartellaWindows() + "cdplayer.ini");
    ASSERT_TRUE(elenco.open(QIODevice::WriteOnly));
    elenco.write("[1]\r\nartist=A\r\ntitle=B\r\n0=Uno\r\n1=Due\r\n");
    elenco.close();
    w->mnuImportaCDPlayer->trigger();
    frmInserimento& e = frmInserimento::Istanza();
    EXPECT_TRUE(e.TabVisible(colCanzoni));
    EXPECT_EQ(e.Tab(), colCanzoni);
    ASSERT_NE(RecordsetCollezione(colCanzoni), nullptr);
    EXPECT_EQ(RecordsetCollezione(colCanzoni)->RecordCount(), 3); // first record + 2 tracks
}

} // namespace
