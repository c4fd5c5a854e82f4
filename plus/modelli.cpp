#include "plus/modelli.h"

#include "core/statologin.h"
#include "platform/ini.h"
#include "plus/ambiente.h"
#include "plus/campi.h"
#include "plus/importazioni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString Tabella = QStringLiteral("tabella");
const QString Campi = QStringLiteral("campi");
const char* const ChiaviCampo[] = {"nome",    "default", "required", "tipo",  "etichetta",
                                   "formula", "left",    "top",      "width", "height",
                                   "special", "tooltip", "tabindex"};

} // namespace

QString LeggiValoreIni(const QString& sezione, const QString& chiave, const QString& file) {
    return ini::GetPrivateProfileString(sezione, chiave, QString(), file);
}

void ScriviValoreIni(const QString& sezione, const QString& chiave, const QString& valore,
                     const QString& file) {
    if (!ini::WritePrivateProfileString(sezione, chiave, valore, file))
        throw std::runtime_error(
            QStringLiteral("Impossibile scrivere il file %1").arg(file).toStdString());
}

EsitoModello EsportaModello(qint32 idCollezione, const QString& file) {
    auto rs = DatabaseCollezioni.OpenRecordset(
        QStringLiteral("select nome, descrizione from collezioni where id=?"), {idCollezione});
    if (rs->EOF())
        return EsitoModello::TabellaNonTrovata;
    ScriviValoreIni(Tabella, QStringLiteral("nome"), rs->Fields(0).Value().toString(), file);
    ScriviValoreIni(Tabella, QStringLiteral("descrizione"), rs->Fields(1).Value().toString(), file);
    const std::vector<DefinizioneCampo> campi = LeggiCampi(idCollezione);
    if (campi.empty())
        return EsitoModello::CampiNonTrovati;
    int i = 0;
    for (const DefinizioneCampo& d : campi) {
        const QString n = QString::number(++i);
        const QString valori[] = {d.nome,
                                  d.predefinito,
                                  d.richiesto ? QStringLiteral("True") : QStringLiteral("False"),
                                  d.tipo,
                                  d.etichetta,
                                  d.formula,
                                  QString::number(d.left),
                                  QString::number(d.top),
                                  QString::number(d.width),
                                  QString::number(d.height),
                                  d.special,
                                  d.tooltip,
                                  QString::number(d.tabindex)};
        for (size_t k = 0; k < std::size(ChiaviCampo); ++k)
            ScriviValoreIni(Campi, QString::fromLatin1(ChiaviCampo[k]) + n, valori[k], file);
    }
    ScriviValoreIni(Campi, QStringLiteral("n"), QString::number(i), file);
    return EsitoModello::Scritto;
}

Collezione CreaCollezioneDaModello(const QString& file) {
    // A template deleted since it was chosen makes nothing.
    if (!QFileInfo(file).isFile())
        return {};
    const QString nome =
        NomeCollezioneLibero(LeggiValoreIni(Tabella, QStringLiteral("nome"), file));
    const QString descrizione = LeggiValoreIni(Tabella, QStringLiteral("descrizione"), file);
    dao::Transaction t(DatabaseCollezioni);
    const qint32 id = CreaCollezione(nome, descrizione);
    if (id < 1)
        return {};
    const qint32 n = NumeroIniziale(LeggiValoreIni(Campi, QStringLiteral("n"), file));
    auto rs = DatabaseCollezioni.OpenRecordset(QStringLiteral("campi"));
    for (qint32 i = 1; i <= n; ++i) {
        auto valore = [&](const char* chiave) {
            return LeggiValoreIni(Campi, QString::fromLatin1(chiave) + QString::number(i), file);
        };
        rs->AddNew();
        rs->Fields(QStringLiteral("id_collezione")) = id;
        for (const char* testo :
             {"nome", "default", "tipo", "etichetta", "formula", "special", "tooltip"})
            rs->Fields(QString::fromLatin1(testo)) = valore(testo);
        for (const char* numero : {"left", "top", "width", "height", "tabindex"})
            rs->Fields(QString::fromLatin1(numero)) = NumeroIniziale(valore(numero));
        // Written as the word true or false: read back as that word.
        rs->Fields(QStringLiteral("required")) =
            valore("required").trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        rs->Update();
    }
    rs->Close();
    t.Commit();
    return {id, nome};
}

QString CartellaModelli() {
    QString cartella = PercorsoProgramma + QStringLiteral("modelli");
    QDir().mkpath(cartella);
    return cartella;
}

QString CopiaModelloNellaCartella(const QString& file) {
    const QString cartella = CartellaModelli();
    const QString nome = QFileInfo(file).fileName();
    QString destinazione = cartella + '/' + nome;
    for (int k = 1; QFileInfo::exists(destinazione) && k <= 1000; ++k)
        destinazione = cartella + '/' + QString::number(k) + nome;
    if (QFileInfo::exists(destinazione))
        QFile::remove(destinazione);
    return QFile::copy(file, destinazione) ? destinazione : QString();
}
