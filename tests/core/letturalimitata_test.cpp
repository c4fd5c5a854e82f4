#include "core/letturalimitata.h"

#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace {

// A file as a writer changes it while it is read: after each read, `cambio` acts on the bytes.
class FileCheCambia : public QIODevice {
public:
    FileCheCambia(QByteArray& dati, std::function<void(QByteArray&)> cambio, bool sequenziale)
        : m_dati(dati), m_cambio(std::move(cambio)), m_sequenziale(sequenziale) {}
    bool isSequential() const override { return m_sequenziale; }
    qint64 size() const override { return m_sequenziale ? 0 : m_dati.size(); }

protected:
    qint64 readData(char* dove, qint64 quanti) override {
        const qint64 n = std::min(quanti, m_dati.size() - m_pos);
        if (n <= 0)
            return 0;
        std::copy_n(m_dati.constData() + m_pos, n, dove);
        m_pos += n;
        if (m_cambio)
            m_cambio(m_dati);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray& m_dati;
    std::function<void(QByteArray&)> m_cambio;
    bool m_sequenziale;
    qint64 m_pos = 0;
};

// A copy takes what the file held when it began, however a writer goes on; a file cut meanwhile
// ends the copy where its bytes end; either is told. A device of no known size is copied as it
// comes, to its end.
TEST(LetturaLimitata, CopiaCioCheIlFileContenevaAllInizio) {
    const QByteArray inizio(10000, 'a');
    int letture = 0;
    const struct {
        const char* nome;
        std::function<void(QByteArray&)> cambio;
        bool sequenziale;
        QByteArray copia;
        bool cresciuto, accorciato;
    } casi[] = {
        {"invariato", {}, false, inizio, false, false},
        {"cresce a ogni lettura",
         [&](QByteArray& d) {
             if (++letture < 1000)
                 d += QByteArray(4096, 'z');
         },
         false, inizio, true, false},
        {"accorciato dopo la prima lettura", [](QByteArray& d) { d.truncate(100); }, false,
         QByteArray(1000, 'a'), false, true},
        {"dimensione non nota",
         [](QByteArray& d) {
             if (d.size() < 12000)
                 d += "zz";
         },
         true, inizio + QByteArray(2000, 'z'), false, false},
    };
    for (const auto& c : casi) {
        letture = 0;
        QByteArray dati = inizio;
        FileCheCambia sorgente(dati, c.cambio, c.sequenziale);
        ASSERT_TRUE(sorgente.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) << c.nome;
        QByteArray scritti;
        QBuffer destinazione(&scritti);
        destinazione.open(QIODevice::WriteOnly);
        LetturaLimitata lettura;
        lettura.Inizia(sorgente);
        EXPECT_EQ(lettura.Dimensione(), c.sequenziale ? -1 : inizio.size()) << c.nome;
        EXPECT_TRUE(lettura.CopiaIn(destinazione, 1000)) << c.nome;
        EXPECT_EQ(scritti, c.copia) << c.nome;
        EXPECT_EQ(lettura.Cresciuto(), c.cresciuto) << c.nome;
        EXPECT_EQ(lettura.Accorciato(), c.accorciato) << c.nome;
    }
}

// Only a regular file, links resolved, of no more than the bound is opened; a FIFO is
// refused at once rather than waited on, as are a device, a folder and a missing file.
TEST(ApriFileRegolareInLettura, SoloFileRegolariEntroIlLimite) {
    const QString cartella = testenv::root() + "/aprire";
    QDir().mkpath(cartella + "/cartella");
    const QString file = testenv::writeFile(QStringLiteral("aprire/file.txt"), "dieci byte");
    ASSERT_EQ(::mkfifo(QFile::encodeName(cartella + "/tubo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file, cartella + "/link-file"));
    ASSERT_TRUE(QFile::link(cartella + "/tubo", cartella + "/link-tubo"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), cartella + "/link-zero"));
    const struct {
        const char* nome;
        qint64 massimo;
        bool aperto;
    } casi[] = {
        {"file.txt", -1, true},   {"file.txt", 10, true},  {"file.txt", 9, false},
        {"link-file", -1, true},  {"tubo", -1, false},     {"link-tubo", -1, false},
        {"link-zero", -1, false}, {"cartella", -1, false}, {"manca", -1, false},
    };
    for (const auto& c : casi) {
        QFile f;
        EXPECT_EQ(ApriFileRegolareInLettura(f, cartella + "/" + c.nome, c.massimo), c.aperto)
            << c.nome << " " << c.massimo;
        EXPECT_EQ(f.isOpen(), c.aperto) << c.nome;
        if (c.aperto) {
            EXPECT_EQ(f.readAll(), "dieci byte") << c.nome;
        }
    }
}

} // namespace
