// Each tests/fixtures/exchange/<format>/<case>.in names a collection, a data file, what is
// exported and the template; <case>.expected holds the exported bytes. Setting
// VELMORA_UPDATE_GOLDEN=1 rewrites the expected files from the current output.

#include "export_archivio.h"

#include "exchange/esportazione.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace esportazioni;

// The keys are both the fixture folder names and the first part of each test parameter, so a new
// format needs an entry here before its folder is looked at.
const std::map<QString, FormatoEsportazione> kFormati{{"txt", FormatoEsportazione::Testo},
                                                      {"xls", FormatoEsportazione::Xls},
                                                      {"html", FormatoEsportazione::Html},
                                                      {"rtf", FormatoEsportazione::Rtf}};
// Values allowed for "ambito" in a .in file. The lookup uses at(), so a missing or misspelt one
// throws instead of falling back to some scope.
const std::map<QString, AmbitoEsportazione> kAmbiti{{"record", AmbitoEsportazione::Record},
                                                    {"collezione", AmbitoEsportazione::Collezione},
                                                    {"ricerca", AmbitoEsportazione::Ricerca}};

// Builds parameters such as "html/scheda" from html/scheda.in, chopped(3) taking off ".in". A
// folder that is missing or has no .in file adds no cases and raises no error.
std::vector<std::string> casi() {
    std::vector<std::string> out;
    for (const auto& [formato, _] : kFormati)
        for (const QString& f : QDir(cartellaFixture() + "/" + formato)
                                    .entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name))
            out.push_back((formato + "/" + f.chopped(3)).toStdString());
    return out;
}

class EsportazioneAttesa : public testing::TestWithParam<std::string> {
protected:
    LocaleItaliano m_locale;
};

TEST_P(EsportazioneAttesa, ByteEsatti) {
    const QString base = cartellaFixture() + "/" + QString::fromStdString(GetParam());
    const auto in = chiavi(QString::fromUtf8(leggiFile(base + ".in")));
    const int indice = in.value("collezione").toInt();
    const AmbitoEsportazione ambito = kAmbiti.at(in.value("ambito"));
    const FormatoEsportazione formato =
        kFormati.at(GetParam().substr(0, GetParam().find('/')).c_str());

    Archivio archivio(indice);
    // The rows go in before the record set is opened and positioned on one of them.
    archivio.riempi(in.value("dati"));
    auto rs = ambito == AmbitoEsportazione::Ricerca ? archivio.ricerca() : archivio.tabella();
    // "corrente" counts from 1 in the fixture while AbsolutePosition counts from 0: "3" becomes 2,
    // and a missing key gives 0, the first record.
    const int corrente = in.value("corrente", "1").toInt() - 1;
    rs->setAbsolutePosition(corrente);

    // A fixture value fits on one line, so line breaks in the template are written as escapes and
    // turned back here.
    const QByteArray dati = DescrizioneFormato(formato).Contenuto(ambito, *rs, indice,
                                                                  senzaEscape(in.value("modello")));
    EXPECT_EQ(rs->AbsolutePosition(), corrente);
    // An unset or non-numeric variable reads as 0, which leaves the expected files alone. When
    // they are rewritten, the QFile closes at the end of the block, so the comparison below reads
    // the new bytes.
    if (qEnvironmentVariableIntValue("VELMORA_UPDATE_GOLDEN")) {
        QFile f(base + ".expected");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    EXPECT_EQ(dati.toStdString(), leggiFile(base + ".expected").toStdString());
}

// Test names may not contain a slash, so "html/scheda" becomes "html_scheda".
INSTANTIATE_TEST_SUITE_P(Fixture, EsportazioneAttesa, testing::ValuesIn(casi()), [](const auto& i) {
    std::string n = i.param;
    for (char& c : n)
        if (c == '/')
            c = '_';
    return n;
});

} // namespace
