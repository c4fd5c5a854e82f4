/*
 * Checks how an update notice is judged without using the network. The notice is a text with
 * fields split by "|": latest version, upgrade link and size, lowest version the upgrade applies
 * to, full package link and size. Its numbers are compared with the installed version, itself
 * reduced to one integer, and the outcome is offered, up to date or not available. The address of
 * the notice comes from a setting with a default.
 */
#include "core/aggiornamento.h"
#include "core/impostazioni.h"
#include "core/valore.h"

#include <gtest/gtest.h>

using Stato = EsitoAggiornamento::Stato;

// The digits of the three parts are joined, not weighted: 3, 7, 0 gives 370 and 3, 10, 0 gives
// 3100. So 4.0.0, as 400, compares lower than 3.10.0.
TEST(Aggiornamento, VersionNumbersFollowTheDigitsAndFit16Bits) {
    EXPECT_EQ(NumeroVersioneInstallata(3, 7, 0), 370);
    EXPECT_EQ(NumeroVersioneInstallata(3, 10, 0), 3100);
    EXPECT_EQ(NumeroVersioneInstallata(4, 0, 0), 400);
    EXPECT_EQ(NumeroVersioneInstallata(1, 0, 1), 101);
    EXPECT_EQ(NumeroVersioneInstallata(400, 10, 0), 0); // 40010 does not fit

    // Fractions round with ties to the even number, so 370.5 gives 370 and 371.5 gives 372. Text
    // after the number is ignored.
    const struct {
        const char* campo;
        int numero;
    } ultime[] = {
        {"371", 371},     {" 371 beta", 371}, {"370.5", 370}, {"371.5", 372},
        {"3.7e2", 370},   {"-5", -5},         {"abc", 0},     {"", 0},
        {"32767", 32767}, {"40000", 0}, // overflow counts as 0
    };
    for (const auto& u : ultime)
        EXPECT_EQ(NumeroUltimaVersione(u.campo), u.numero) << u.campo;
    EXPECT_DOUBLE_EQ(ValoreNumerico("360.7|x"), 360.7);
    EXPECT_DOUBLE_EQ(ValoreNumerico(".5"), 0.5);
    EXPECT_DOUBLE_EQ(ValoreNumerico("1e"), 1);
}

TEST(Aggiornamento, InformationAcceptedAndCompared) {
    const QString upg = "http://velmora.example.org/upg.zip";
    const QString full = "https://velmora.example.org/full.zip";
    const struct {
        QString testo;
        int installato;
        Stato stato;
        // True when the installed number reaches the fourth field: 370 against 360 applies, 370
        // against 371 does not and leaves the full package alone. It can be true with an empty
        // link, so the link needs its own check.
        bool applicabile;
        QString linkUpgrade, dimUpgrade, linkCompleto, dimCompleto;
    } casi[] = {
        {"", 370, Stato::NonDisponibile, false, {}, {}, {}, {}},
        {"<html><body>404</body></html>", 370, Stato::NonDisponibile, false, {}, {}, {}, {}},
        {"371|" + upg + "|1 MB|360|" + full + "|9 MB|error",
         370,
         Stato::NonDisponibile,
         false,
         {},
         {},
         {},
         {}},
        {"371|" + upg + "|1 MB|360|" + full + "|9 MB", 370, Stato::Offerto, true, upg, "1 MB", full,
         "9 MB"},
        {"371|" + upg + "|Error 1 MB|360|" + full + "|9 MB|extra", 370, Stato::Offerto, true, upg,
         "Error 1 MB", full, "9 MB"},
        {"370|" + upg + "|1 MB|360|" + full + "|9 MB",
         370,
         Stato::Aggiornato,
         false,
         {},
         {},
         {},
         {}},
        {"369|" + upg + "|1 MB|360|" + full + "|9 MB",
         370,
         Stato::Aggiornato,
         false,
         {},
         {},
         {},
         {}},
        {"371|" + upg + "|1 MB|371|" + full + "|9 MB\r\n",
         370,
         Stato::Offerto,
         false,
         {},
         {},
         full,
         "9 MB"},
        {"371|" + upg, 370, Stato::Offerto, true, upg, {}, {}, {}}, // missing field 3 counts as 0
        {"400|" + upg + "|1|0|" + full + "|2", 3100, Stato::Aggiornato, false, {}, {}, {}, {}},
        {"99999|" + upg + "|1|0|" + full + "|2", 370, Stato::Aggiornato, false, {}, {}, {}, {}},
        {"1|" + upg + "|1|0|" + full + "|2", 0, Stato::Offerto, true, upg, "1", full, "2"},
        // Links from the network that are not plain web addresses count as no package.
        {"371|file:///etc/passwd|1|0|javascript:alert(1)|2",
         370,
         Stato::Offerto,
         true,
         {},
         {},
         {},
         {}},
        {"371|ftp://velmora.example.org/u.zip|1|0| " + full + "|2",
         370,
         Stato::Offerto,
         true,
         {},
         {},
         {},
         {}},
    };
    for (const auto& c : casi) {
        // Six checks follow for each row; the trace names the notice in whichever of them fails.
        SCOPED_TRACE(c.testo.toStdString());
        // A final "error" field voids the notice, while "Error 1 MB" in a size field is ordinary
        // text. A refused link takes its size with it, and a space before the address is enough
        // for a refusal.
        const EsitoAggiornamento e = ValutaInfoAggiornamento(c.testo, c.installato);
        EXPECT_EQ(e.stato, c.stato);
        EXPECT_EQ(e.upgradeApplicabile, c.applicabile);
        EXPECT_EQ(e.linkUpgrade, c.linkUpgrade);
        EXPECT_EQ(e.dimensioneUpgrade, c.dimUpgrade);
        EXPECT_EQ(e.linkCompleto, c.linkCompleto);
        EXPECT_EQ(e.dimensioneCompleto, c.dimCompleto);
    }
}

TEST(Aggiornamento, AddressIsASettingWithABuiltInDefault) {
    // The default shows while no address has been stored, so this check has to come before the
    // write below.
    EXPECT_EQ(IndirizzoInfoAggiornamento(), UrlAggiornamentoPredefinito);
    EXPECT_TRUE(UrlAggiornamentoPredefinito.endsWith("/velmoraweb/velmora.diz"));
    ScriviImpostazione(SezioneSettings, ChiaveUrlAggiornamento, "http://127.0.0.1:1/v.diz");
    EXPECT_EQ(IndirizzoInfoAggiornamento(), "http://127.0.0.1:1/v.diz");
}
