/*
 * Gives each test a throwaway user profile: a database file is created and opened before the test
 * and deleted after it. The globals FileUtenteCorrente and DatabaseCorrente and the single entry
 * window are shared with the code under test, so setup and teardown must run as a pair. Tests add
 * rows with aggiungi and read them back by id with riga, through recordsets opened just for that.
 * Status bar text lands in stato, keyed by panel number.
 */
#pragma once
// A logged-in user with a real profile database, the entry window loaded on demand and the
// status bar captured.

#include "core/collezioni.h"
#include "core/databaseutente.h"
#include "core/recordsetcollezione.h"
#include "core/statologin.h"
#include "entry/ui/frminserimento.h"
#include "platform/dao.h"
#include "support/testenv.h"

#include <QFile>
#include <QLocale>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using Riga = std::vector<std::pair<QString, QVariant>>;

class Profilo : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        InizializzaPercorsi();
        FileUtenteCorrente = QStringLiteral("mario.dat");
        const QString path = PercorsoProgramma + FileUtenteCorrente;
        ASSERT_TRUE(CreaDatabaseUtente(path, QString()));
        DatabaseCorrente = ApriDatabaseUtente(path, QString());
        // The callback captures this fixture, so TearDown must reset it before the fixture goes
        // away.
        frmInserimento::SBAR = [this](int pannello, const QString& testo) {
            stato[pannello] = testo;
        };
    }

    void TearDown() override {
        // The window goes first, then the recordsets, then the database under them, and the file
        // is removed once it has been closed.
        frmInserimento::Scarica();
        ChiudiRecordsetCollezione(0);
        DatabaseCorrente.Close();
        QFile::remove(PercorsoProgramma + FileUtenteCorrente);
        frmInserimento::SBAR = nullptr;
        FileUtenteCorrente.clear();
        QLocale::setDefault(QLocale::system());
    }

    static void crea(int indice) { CreaTabellaCollezione(indice, NomeCollezione(indice)); }

    // Appends a row with the given columns (the others stay Null) and returns its id.
    static int aggiungi(int indice, const Riga& valori) {
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(indice));
        rs->AddNew();
        for (const auto& [colonna, valore] : valori)
            rs->Fields(colonna) = valore;
        rs->Update();
        // The id is read after moving to the last row, so the code does not depend on where Update
        // leaves the recordset.
        rs->MoveLast();
        const int id = rs->Fields(QStringLiteral("id")).Value().toInt();
        rs->Close();
        return id;
    }

    // Every column of the stored row with that id.
    static QVariantMap riga(int indice, int id) {
        auto rs = DatabaseCorrente.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE id = ?")
                                                     .arg(dao::QuoteName(NomeCollezione(indice))),
                                                 {id});
        QVariantMap m;
        // An unknown id gives an empty map, so a column looked up in it reads as an invalid
        // QVariant.
        if (rs->RecordCount() < 1)
            return m;
        for (int i = 0; i < rs->FieldCount(); ++i)
            m.insert(rs->Fields(i).Name(), rs->Fields(i).Value());
        rs->Close();
        return m;
    }

    static std::vector<int> ids(int indice) {
        auto rs = DatabaseCorrente.OpenRecordset(NomeCollezione(indice));
        std::vector<int> out;
        while (rs->RecordCount() > 0 && !rs->EOF()) {
            out.push_back(rs->Fields(QStringLiteral("id")).Value().toInt());
            rs->MoveNext();
        }
        rs->Close();
        return out;
    }

    static frmInserimento& f() { return frmInserimento::Istanza(); }

    std::map<int, QString> stato;
};
