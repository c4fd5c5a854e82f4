#include "dao_fixture.h"

#include <QFile>

namespace {

using namespace daotest;

// The online copy keeps the rows and the protection of the file it copies, while the
// source stays open and in use.
TEST(DaoBackup, CopyOpensWithTheSamePasswordOnly) {
    for (const QString& password : {QString(), QStringLiteral("chiave")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(filePath());
        QFile::remove(filePath("copia.dat"));
        dao::Database db = dao::DBEngine::CreateDatabase(filePath(), connectText(password));
        db.AppendTableDef(fixtureDef());
        db.Execute("INSERT INTO [Schede Prova] (titolo) VALUES (?)", {"uno"});
        auto rs = db.OpenRecordset(kTable); // held open across the copy
        dao::DBEngine::BackupDatabase(db, filePath("copia.dat"), connectText(password));
        EXPECT_THROW(
            dao::DBEngine::BackupDatabase(db, filePath("copia.dat"), connectText(password)),
            dao::DaoError)
            << "an existing target is never overwritten";
        rs->Close();
        db.Close();
        dao::Database copia =
            dao::DBEngine::OpenDatabase(filePath("copia.dat"), false, true, connectText(password));
        EXPECT_EQ(copia.CountRows(kTable), 1);
        copia.Close();
        if (!password.isEmpty()) {
            EXPECT_THROW(dao::DBEngine::OpenDatabase(filePath("copia.dat"), false, true,
                                                     connectText("altra")),
                         dao::DaoError);
        }
    }
}

} // namespace
