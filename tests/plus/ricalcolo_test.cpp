#include "platform/dialogs.h"
#include "plus/campi.h"
#include "plus/modello.h"
#include "plus/proprieta.h"
#include "plus/ui/form1.h"
#include "plus/ui/frmrecord.h"
#include "plus/ui/valorirecord.h"
#include "plus_fixture.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

const QString TestoAvanzamento = QStringLiteral("Ricalcolo delle formule in corso...");

// Runs `passo` with the recompute's progress box each time the events run while one is up.
class OsservaAvanzamento {
public:
    explicit OsservaAvanzamento(std::function<void(QProgressDialog&)> passo)
        : m_passo(std::move(passo)) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QProgressDialog*>(w);
                    box && box->labelText() == TestoAvanzamento)
                    m_passo(*box);
        });
        m_timer.start();
    }

private:
    std::function<void(QProgressDialog&)> m_passo;
    QTimer m_timer;
};

// A collection "Misure" of n records: a (1 to n), f = a * 2 stored with each record, and
// nota, typed in some records; the manager on it with the grid open for editing.
class Ricalcolo : public DatabasePlus {
protected:
    void prepara(qint32 record, const QString& nome = QStringLiteral("Misure")) {
        c = CreaCollezione(nome, "");
        a = aggiungiCampo(c, {.nome = "a"});
        f = aggiungiCampo(c, {.nome = "f", .formula = "a * 2", .top = 80});
        nota = aggiungiCampo(c, {.nome = "nota", .top = 130});
        dao::Transaction t(DatabaseCollezioni);
        for (qint32 n = 1; n <= record; ++n) {
            aggiungiValore(a, n, QString::number(n));
            aggiungiValore(f, n, QString());
            aggiungiValore(nota, n, n % 3 == 0 ? QString() : "nota " + QString::number(n));
        }
        t.Commit();
        ASSERT_TRUE(MemorizzaFormuleCollezione(c));
    }
    void apriGestore() {
        m = std::make_unique<Form1>();
        CaricaListaCollezioni(m->List1);
        for (int i = 0; i < m->List1->count(); ++i)
            if (m->List1->item(i)->data(Qt::UserRole).toInt() == c)
                m->List1->setCurrentRow(i);
        m->mnuPermettiModifichePropCampi->setChecked(true);
    }
    // A property as stored.
    QString colonna(qint32 campo, const QString& proprieta) const {
        for (const ProprietaCampo& p : LeggiProprietaCampo(campo, c))
            if (p.nome == proprieta)
                return p.valore;
        return {};
    }
    QTreeWidgetItem* riga(qint32 campo, const QString& proprieta) {
        for (int i = 0; i < m->List2->count(); ++i)
            if (m->List2->item(i)->data(Qt::UserRole).toInt() == campo)
                m->List2->setCurrentRow(i);
        for (int i = 0; i < m->Lv1->topLevelItemCount(); ++i)
            if (m->Lv1->topLevelItem(i)->text(1) == proprieta)
                return m->Lv1->topLevelItem(i);
        return nullptr;
    }
    // Every record stores what f's formula (a * k) gives now, and the record window shows
    // it; a sample of records is computed as the window computes it too.
    void verificaRisultati(const char* quando) {
        const QString formula = LeggiCampo(f)->formula;
        ASSERT_TRUE(formula.startsWith("a * ")) << formula.toStdString();
        const int fattore = formula.mid(4).toInt();
        const qint32 record = ContaRecord(c);
        auto rs = DatabaseCollezioni.OpenRecordset(
            "select numerorecord, valore from valori where id_campo=? order by numerorecord", {f});
        qint32 visti = 0;
        for (; !rs->EOF(); rs->MoveNext(), ++visti) {
            const qint32 n = rs->Fields(0).Value().toInt();
            ASSERT_EQ(rs->Fields(1).Value().toString(), QString::number(qint64(n) * fattore))
                << quando << ", record " << n << " of " << formula.toStdString();
        }
        EXPECT_EQ(visti, record) << quando;
        frmRecord w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        for (qint32 n : {1, record / 2, record}) {
            const QHash<qint32, QString> memorizzati = ValoriRecord(c, n);
            const QHash<qint32, QString> calcolati = RisultatiFormule(c, n);
            for (auto r = calcolati.cbegin(); r != calcolati.cend(); ++r)
                EXPECT_EQ(memorizzati.value(r.key()), r.value())
                    << quando << ", record " << n << ", field " << r.key();
            w.Carica(c, n);
            QString mostrato;
            for (QWidget* x : w.ControlliDati())
                if (FinestraCampi::IdCampo(x) == f)
                    mostrato = TestoValoreControllo(x);
            EXPECT_EQ(mostrato, memorizzati.value(f)) << quando << ", record " << n;
            // A value search for what is shown finds the record.
            bool trovato = false;
            for (const ValoreTrovato& v : CercaValori(f, mostrato, true))
                trovato = trovato || v.record == n;
            EXPECT_TRUE(trovato) << quando << ", record " << n;
        }
    }
    QString formula() { return LeggiCampo(f)->formula; }
    dialogs::ScriptGuard script;
    std::unique_ptr<Form1> m;
    qint32 c = 0, a = 0, f = 0, nota = 0;
};

const char* const kFiglioRicalcolo = "VELMORA_RICALCOLO_FIGLIO";

} // namespace

// Not a test: the job of the child process that the test below kills. It gives f a formula
// through the manager's grid; at each step of the progress it writes how far it is and waits
// for a line from the parent before going on.
TEST(RicalcoloFiglio, DISABLED_CambiaLaFormula) {
    const QStringList parti = qEnvironmentVariable(kFiglioRicalcolo).split('|');
    if (parti.size() != 2)
        GTEST_SKIP() << "started only as a child process";
    qputenv("VELMORA_HOME", parti[0].toUtf8());
    InizializzaAmbiente();
    dialogs::ScriptGuard script;
    Form1 m;
    CaricaListaCollezioni(m.List1);
    m.List1->setCurrentRow(0);
    m.mnuPermettiModifichePropCampi->setChecked(true);
    for (int i = 0; i < m.List2->count(); ++i)
        if (m.List2->item(i)->text() == QLatin1String("f"))
            m.List2->setCurrentRow(i);
    OsservaAvanzamento passi([](QProgressDialog& box) {
        std::printf("passo %d\n", box.value());
        std::fflush(stdout);
        // The parent's line goes on; its end (the parent gone) ends this process.
        if (std::fgetc(stdin) < 0)
            std::_Exit(1);
    });
    for (int i = 0; i < m.Lv1->topLevelItemCount(); ++i)
        if (m.Lv1->topLevelItem(i)->text(1) == QLatin1String("formula"))
            m.Lv1->topLevelItem(i)->setText(0, parti[1]);
    std::printf("fatto\n");
    std::fflush(stdout);
    ChiudiDatabase();
}

namespace {

// The child's next mark ("passo <thousandths>" or "fatto"), empty when it ended without one
// or the deadline passed.
QByteArray prossimoSegno(QProcess& p) {
    QDeadlineTimer limite(testenv::kAttesa);
    for (;;) {
        while (p.canReadLine()) {
            const QByteArray r = p.readLine().trimmed();
            if (r.startsWith("passo ") || r == "fatto")
                return r;
        }
        if (p.state() == QProcess::NotRunning) {
            if (!p.canReadLine())
                return {};
            continue;
        }
        if (limite.hasExpired())
            return {};
        p.waitForReadyRead(100);
    }
}

} // namespace

TEST_F(Ricalcolo, AFormulaChangeKilledDuringTheRecomputeLeavesResultsOfTheStoredFormula) {
    prepara(2000);
    ChiudiDatabase();
    // One run of the child, each giving the next formula: it is killed at its step `ferma`
    // (counted from 1; 0: never), while it waits there or just after it was let go on.
    // Gives how many steps were seen and whether the child was killed before its end.
    int fattore = 2;
    auto giro = [&](int ferma, bool inAttesa) {
        ++fattore;
        QProcess figlio;
        // An earlier test may have left this process in a folder since removed.
        figlio.setWorkingDirectory(testenv::root());
        EXPECT_TRUE(testenv::avviaFiglio(
            figlio, "RicalcoloFiglio.DISABLED_CambiaLaFormula",
            {{kFiglioRicalcolo, testenv::programFolder() + "|a * " + QString::number(fattore)}}));
        int passi = 0;
        bool ucciso = false;
        for (;;) {
            const QByteArray segno = prossimoSegno(figlio);
            if (!segno.startsWith("passo "))
                break;
            ++passi;
            if (passi == ferma && inAttesa) {
                figlio.kill();
                ucciso = true;
                break;
            }
            figlio.write("\n");
            figlio.waitForBytesWritten(testenv::kAttesa);
            if (passi == ferma) {
                figlio.kill();
                ucciso = true;
                break;
            }
        }
        figlio.closeWriteChannel();
        if (figlio.state() != QProcess::NotRunning) {
            EXPECT_TRUE(figlio.waitForFinished(testenv::kAttesa));
        }
        EXPECT_TRUE(ucciso || figlio.exitCode() == 0) << figlio.readAllStandardError().data();
        return std::pair{passi, ucciso};
    };
    // A whole run first: how many steps the recompute shows.
    const auto [passi, uccisoPrimo] = giro(0, false);
    ASSERT_FALSE(uccisoPrimo);
    ASSERT_GE(passi, 1);
    InizializzaAmbiente();
    EXPECT_EQ(formula(), "a * 3");
    verificaRisultati("after a whole run");
    ChiudiDatabase();
    QString memorizzata = QStringLiteral("a * 3");

    const struct {
        const char* nome;
        int ferma; // 0: a step drawn at random
        bool inAttesa;
    } casi[] = {
        {"killed at the first step, the field written and no record yet", 1, true},
        {"killed while waiting at a random step", 0, true},
        {"killed while waiting at another random step", 0, true},
        {"killed while waiting at the last step", passi, true},
        {"killed while running on after a random step", 0, false},
        {"killed while running on after another random step", 0, false},
    };
    for (const auto& k : casi) {
        const int ferma = k.ferma > 0 ? k.ferma : QRandomGenerator::global()->bounded(1, passi + 1);
        SCOPED_TRACE(std::string(k.nome) + ", step " + std::to_string(ferma));
        const QString prima = memorizzata;
        const auto [visti, ucciso] = giro(ferma, k.inAttesa);
        // The next start: the collection holds one formula and every result is its own.
        InizializzaAmbiente();
        const QString dopo = formula();
        if (ucciso && k.inAttesa)
            EXPECT_EQ(dopo, prima) << "killed after " << visti << " steps";
        else
            EXPECT_TRUE(dopo == prima || dopo == "a * " + QString::number(fattore))
                << dopo.toStdString();
        verificaRisultati(k.nome);
        memorizzata = dopo;
        ChiudiDatabase();
    }
}

TEST_F(Ricalcolo, AFormulaForAFieldHoldingTypedValuesIsAskedFirst) {
    const struct {
        const char* nome;
        const char* campo;
        const char* proprieta;
        const char* testo;
        std::vector<int> risposte;
        int chiesto;   // records named by the question about typed values, 0: not asked
        bool cambiato; // the property and the records changed
    } casi[] = {
        {"formula on typed values, declined",
         "nota",
         "formula",
         "a * 2",
         {dialogs::vbNo},
         20,
         false},
        {"formula on typed values, accepted",
         "nota",
         "formula",
         "a * 2",
         {dialogs::vbYes},
         20,
         true},
        {"formula changed on a computed field", "f", "formula", "a * 5", {}, 0, true},
        {"formula on a field whose values are all empty", "vuota", "formula", "a + 1", {}, 0, true},
        {"formula changed on a memo field, which shows no result",
         "memo",
         "formula",
         "a * 8",
         {},
         0,
         true},
        {"kind set to textbox on a memo field with a formula, declined",
         "memo",
         "tipo",
         "textbox",
         {dialogs::vbYes, dialogs::vbNo},
         30,
         false},
    };
    int giro = 0;
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        prepara(30, "Misure " + QString::number(++giro)); // nota typed in 20 of them
        const qint32 memo =
            aggiungiCampo(c, {.nome = "memo", .tipo = "memo", .formula = "a * 7", .top = 180});
        const qint32 vuota = aggiungiCampo(c, {.nome = "vuota", .top = 230});
        for (qint32 n = 1; n <= 30; ++n) {
            aggiungiValore(memo, n, "appunto " + QString::number(n));
            aggiungiValore(vuota, n, QString());
        }
        apriGestore();
        const qint32 campo = IdCampoPerNome(c, k.campo);
        const QString prima = colonna(campo, k.proprieta);
        std::vector<QHash<qint32, QString>> valori;
        for (qint32 n = 1; n <= 30; ++n)
            valori.push_back(ValoriRecord(c, n));
        script->msgAnswers.insert(script->msgAnswers.end(), k.risposte.begin(), k.risposte.end());
        const size_t mostrati = script->shown.size();
        riga(campo, k.proprieta)->setText(0, k.testo);

        int chiesto = 0;
        for (size_t i = mostrati; i < script->shown.size(); ++i)
            if (const auto& s = script->shown[i]; s.Prompt.startsWith("La formula sostituirà")) {
                chiesto = k.chiesto;
                EXPECT_EQ(s.Prompt, QStringLiteral("La formula sostituirà con il proprio "
                                                   "risultato il valore del campo %1 in %2 "
                                                   "record: i valori sostituiti non potranno "
                                                   "essere recuperati.\rProcedere ugualmente "
                                                   "alla modifica?")
                                        .arg(k.campo)
                                        .arg(k.chiesto));
                EXPECT_EQ(s.Style,
                          dialogs::vbYesNo | dialogs::vbQuestion | dialogs::vbDefaultButton2);
                EXPECT_EQ(s.Title, TitoloPlus);
            }
        EXPECT_EQ(chiesto, k.chiesto);
        EXPECT_EQ(riga(campo, k.proprieta)->text(0), colonna(campo, k.proprieta));
        if (k.cambiato) {
            EXPECT_EQ(colonna(campo, k.proprieta), k.testo);
        } else {
            EXPECT_EQ(colonna(campo, k.proprieta), prima);
            for (qint32 n = 1; n <= 30; ++n)
                EXPECT_EQ(ValoriRecord(c, n), valori[size_t(n - 1)]) << "record " << n;
        }
        // Accepted, every record holds the formula's result in place of its typed value.
        for (qint32 n = 1; n <= 30; ++n) {
            if (k.cambiato && campo == nota) {
                ASSERT_EQ(ValoriRecord(c, n).value(nota), QString::number(2 * n)) << n;
            }
            ASSERT_EQ(ValoriRecord(c, n).value(memo), valori[size_t(n - 1)].value(memo)) << n;
        }
        verificaRisultati(k.nome);
        m.reset();
    }
}

TEST_F(Ricalcolo, TheRecomputeShowsItsProgressAndIsWhollyDoneOrNotAtAll) {
    prepara(2000);
    apriGestore();
    const struct {
        const char* nome;
        std::function<void(QProgressDialog&)> passo;
        const char* guasto; // a failing update of this record, nullptr for none
        const char* messaggio;
        bool cambiato;
    } casi[] = {
        {"left to finish", [](QProgressDialog&) {}, nullptr, nullptr, true},
        {"Annulla half-way",
         [](QProgressDialog& box) {
             if (box.value() >= 300)
                 box.cancel();
         },
         nullptr,
         "Modifica annullata: i campi e i record della collezione sono rimasti come erano.", false},
        {"an update failing half-way", [](QProgressDialog&) {}, "1500", "guasto", false},
    };
    int giro = 2;
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        const QString prima = formula();
        const QString nuova = "a * " + QString::number(++giro);
        if (k.guasto)
            DatabaseCollezioni.Execute(
                QStringLiteral("create trigger guasto before update of valore on valori when "
                               "new.numerorecord=%1 begin select raise(abort, 'guasto'); end")
                    .arg(k.guasto));
        int massimo = -1, visti = 0;
        bool annullato = false;
        {
            OsservaAvanzamento osserva([&](QProgressDialog& box) {
                ++visti;
                massimo = std::max(massimo, box.value());
                annullato = annullato || box.wasCanceled();
                k.passo(box);
            });
            script->shown.clear();
            riga(f, "formula")->setText(0, nuova);
        }
        if (k.guasto)
            DatabaseCollezioni.Execute(QStringLiteral("drop trigger guasto"));
        // The box was up with the events running, and moved on as records were computed.
        EXPECT_GE(visti, 1);
        EXPECT_GT(massimo, 0);
        if (k.messaggio) {
            ASSERT_EQ(script->count("msgbox"), 1);
            EXPECT_TRUE(script->last("msgbox")->Prompt.contains(k.messaggio))
                << script->last("msgbox")->Prompt.toStdString();
        } else {
            EXPECT_EQ(script->count("msgbox"), 0);
        }
        // The field, its records and the grid all hold the one formula.
        EXPECT_EQ(formula(), k.cambiato ? nuova : prima);
        EXPECT_EQ(riga(f, "formula")->text(0), formula());
        verificaRisultati(k.nome);
    }
}
