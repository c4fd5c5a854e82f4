#include "core/letturalimitata.h"

#include "support/testenv.h"

#include <QBuffer>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Only a regular file opens, a link followed to one; a FIFO, a device or a folder, or a link
// to one, is refused without being read. The FIFO's writing end is held open here, so that
// an open that waited would not hang the test: the answer tells.
TEST(LetturaLimitata, SoloUnFileRegolareSiApre) {
    const QString d = testenv::root() + "/";
    testenv::writeFile("file.txt", "testo");
    ASSERT_TRUE(QDir().mkpath(d + "cartella"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "tubo").constData(), 0600), 0);
    const int scrittura = ::open(QFile::encodeName(d + "tubo").constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(scrittura, 0);
    const struct {
        const char* nome;
        QString collegamentoA; // the name is a link to this when given
        AperturaFileRegolare esito;
    } casi[] = {
        {"file.txt", {}, AperturaFileRegolare::Aperto},
        {"al-file", d + "file.txt", AperturaFileRegolare::Aperto},
        {"tubo", {}, AperturaFileRegolare::NonRegolare},
        {"al-tubo", d + "tubo", AperturaFileRegolare::NonRegolare},
        {"zero", "/dev/zero", AperturaFileRegolare::NonRegolare},
        {"cartella", {}, AperturaFileRegolare::NonRegolare},
        {"alla-cartella", d + "cartella", AperturaFileRegolare::NonRegolare},
        {"manca", {}, AperturaFileRegolare::NonTrovato},
        {"al-nulla", d + "manca", AperturaFileRegolare::NonTrovato},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (!c.collegamentoA.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.collegamentoA, d + c.nome));
        }
        QFile f;
        EXPECT_EQ(ApriFileRegolare(d + c.nome, f), c.esito);
        EXPECT_EQ(f.isOpen(), c.esito == AperturaFileRegolare::Aperto);
        if (f.isOpen()) {
            EXPECT_EQ(f.readAll(), "testo");
        }
    }
    ::close(scrittura);
}

} // namespace
