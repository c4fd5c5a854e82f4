/*
 * Checks how settings are stored, read and carried from one store to another. Each is reached by
 * section and name, or by a ready-made key that also brings a default; the user's section is
 * derived from FileUtenteCorrente, so assigning that global switches user. A backup writes one
 * user's section to a .reg file, and an import puts it back. Besides reading values back, several
 * tests look at the stored file's bytes or its section names, to catch what a matching read and
 * write would hide.
 */
#include "core/impostazioni.h"
#include "core/statologin.h"
#include "platform/registry.h"

#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives no bytes, so an empty result is also what a store never
// written to looks like.
QByteArray fileUtente() {
    QFile f(registry::HiveFilePath(registry::Hive::CurrentUser));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList sezioniUtenti() {
    return registry::SubKeys(registry::Hive::CurrentUser,
                             registry::SettingsKey(Impostazioni, "Settings"));
}

class ImpostazioniTest : public testing::Test {
protected:
    void SetUp() override { FileUtenteCorrente = "Mario.dat"; }
    void TearDown() override { FileUtenteCorrente.clear(); }
};

} // namespace

TEST_F(ImpostazioniTest, UserSectionComesFromTheUserFileInCapitals) {
    // ß stays as it is, because the usual capital form STRASSE would be longer than the file's
    // name. a.dat.dat loses both extensions, while Anna, which has none, gives a section without a
    // user name.
    const std::pair<const char*, const char*> casi[] = {
        {"Mario.dat", "Settings\\MARIO"},   {"città.dat", "Settings\\CITTÀ"},
        {"Straße.dat", "Settings\\STRAßE"}, // same length as the file's spelling
        {"a.dat.dat", "Settings\\A"},       {"Anna", "Settings\\"},
        {"Anna.DAT", "Settings\\ANNA"}, // profile extensions in any case
    };
    for (const auto& [file, sezione] : casi) {
        FileUtenteCorrente = file;
        EXPECT_EQ(SezioneUtente(), sezione) << file;
    }
}

TEST_F(ImpostazioniTest, MarioAndMARIOShareOneSection) {
    ScriviImpostazione(SezioneUtente(), "SaveAlways", "yes");
    FileUtenteCorrente = "MARIO.dat";
    EXPECT_EQ(LeggiImpostazione(SezioneUtente(), "SaveAlways", "no"), "yes");
    // Section and name both differ in case from the first write, yet the value is replaced, not
    // doubled: the checks below find one section and one name, spelled as first written.
    ScriviImpostazione("settings\\Mario", "saveALWAYS", "1"); // a hand-edited 1
    FileUtenteCorrente = "mario.dat";
    EXPECT_EQ(LeggiImpostazione(ChiaveSaveAlways), "1");
    EXPECT_EQ(sezioniUtenti(), QStringList{"MARIO"});
    EXPECT_EQ(registry::ValueNames(registry::Hive::CurrentUser,
                                   registry::SettingsKey(Impostazioni, "Settings\\MARIO")),
              QStringList{"SaveAlways"});
}

TEST_F(ImpostazioniTest, UnsetKeysReadAsTheirDefaults) {
    QSet<QString> nomi;
    for (const ChiaveImpostazione& k : TutteLeChiavi)
        nomi.insert(k.Nome.toString().toLower());
    // Names are compared without case, so two keys with the same name would bring the count below
    // 35. Adding a key with a new name means raising this number.
    EXPECT_EQ(nomi.size(), 35);

    EXPECT_EQ(LeggiImpostazione(ChiaveSaveAlways), "no");
    EXPECT_EQ(LeggiImpostazione(ChiaveModalitaFacilitata), "2");
    EXPECT_EQ(LeggiImpostazione(ChiaveMainWidth), "9500");
    EXPECT_EQ(LeggiImpostazione(ChiaveCddbServer), CddbServerPredefinito);
    EXPECT_EQ(LeggiImpostazione(ChiaveCddbServer, ""), ""); // the options window's reading
    EXPECT_EQ(LeggiImpostazione(ChiaveCddbTimeOut), "30");
    EXPECT_EQ(LeggiImpostazione(ChiaveShellMp3Class), "mp3file");
    EXPECT_EQ(LeggiImpostazione("Settings\\NESSUNO", "qualsiasi", "42"), "42");
    EXPECT_TRUE(fileUtente().isEmpty()); // reading created nothing

    // Shared keys go to their own sections, not to the user's.
    ScriviImpostazione(ChiaveShellMp3Class, "mp3.audio");
    ScriviImpostazione(ChiaveInstallPath, "/opt/velmora");
    // Read back by section and name, in another case, to show where each shared key went.
    EXPECT_EQ(LeggiImpostazione("OPZIONI", "shellmp3class", "mp3file"), "mp3.audio");
    EXPECT_EQ(LeggiImpostazione("settings", "INSTALLPATH", ""), "/opt/velmora");
    EXPECT_EQ(LeggiImpostazione(SezioneUtente(), "installpath", "vuoto"), "vuoto");

    // A removed state is an empty text, which is a stored value, not the default.
    ScriviImpostazione(ChiaveShellMp3Class, "");
    EXPECT_EQ(LeggiImpostazione(ChiaveShellMp3Class), "");

    ScriviImpostazione(ChiaveModalitaFacilitata, "4");
    // The raw bytes are checked because reading back would also succeed if the accented name were
    // stored garbled but consistently.
    EXPECT_TRUE(fileUtente().contains("\"modalitàFacilitata\"=\"4\""));
}

TEST_F(ImpostazioniTest, TheFtpPasswordNeverLandsInTheStore) {
    ScriviImpostazione(ChiaveFtpServer, "ftp.example.com");
    ScriviImpostazione(ChiaveFtpPass, "segreto1");
    // Whether addressed by key or by section and name in another case, the password is dropped.
    // The search for segreto below covers both attempts.
    ScriviImpostazione(SezioneUtente(), "FTPPass", "segreto2");
    EXPECT_EQ(LeggiImpostazione(ChiaveFtpPass), "");
    EXPECT_FALSE(fileUtente().contains("segreto"));
    // Shows that the file does hold settings; the check above would also pass on an empty one.
    EXPECT_TRUE(fileUtente().contains("ftp.example.com"));

    // A plain value left from earlier is still read, kept out of a backup, and can be
    // cleared.
    registry::SaveSetting(Impostazioni, SezioneUtente(), "ftppass", "vecchia");
    EXPECT_EQ(LeggiImpostazione(ChiaveFtpPass), "vecchia");
    const QString reg = testenv::root() + "/Mario.dat.reg";
    ASSERT_TRUE(EsportaImpostazioniUtente("Mario", reg));
    QFile f(reg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray copia = f.readAll();
    EXPECT_TRUE(copia.contains("ftp.example.com"));
    EXPECT_FALSE(copia.contains("vecchia"));
    ScriviImpostazione(ChiaveFtpPass, "");
    EXPECT_FALSE(fileUtente().contains("vecchia"));
}

TEST_F(ImpostazioniTest, BackupOfTheSectionRestoresIntoTheCapitalisedSection) {
    ScriviImpostazione(SezioneUtente(), "modalitàFacilitata", "4");
    // Quotes and backslashes have to be escaped in a .reg file, so this value shows whether export
    // and import agree.
    ScriviImpostazione(SezioneUtente(), "EsportaTxtSeparatore", "--- \"%R\" di %T \\ %N");
    ScriviImpostazione(SezioneUtente() + "\\Finestre", "Ultima", "frmFind");
    // Anna is current during the backup, so the export must go by the name it is given. Her yes
    // must not travel with it: in the new store below she reads no again.
    FileUtenteCorrente = "Anna.dat";
    ScriviImpostazione(SezioneUtente(), "SaveAlways", "yes");

    // Backup under the file's spelling.
    const QString reg = testenv::root() + "/backup/Mario.dat.reg";
    QDir().mkpath(testenv::root() + "/backup");
    ASSERT_TRUE(EsportaImpostazioniUtente("Mario", reg));
    EXPECT_FALSE(EsportaImpostazioniUtente("Nessuno", reg + ".2"));
    QFile f(reg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\Mario]"));

    // Restore over changed values, and into a store that never saw the user.
    FileUtenteCorrente = "Mario.dat";
    ScriviImpostazione(SezioneUtente(), "modalitàFacilitata", "1");
    ASSERT_TRUE(ImportaImpostazioni(reg));
    // The file says Mario, but no third section of that spelling appears.
    EXPECT_EQ(sezioniUtenti(), (QStringList{"MARIO", "ANNA"}));
    EXPECT_EQ(LeggiImpostazione(ChiaveModalitaFacilitata), "4");

    // The store's place follows this variable, so the values read after the next import can only
    // have come from the backup.
    qputenv("XDG_CONFIG_HOME", (testenv::root() + "/nuova").toUtf8());
    ASSERT_TRUE(ImportaImpostazioni(reg));
    EXPECT_EQ(LeggiImpostazione(ChiaveModalitaFacilitata), "4");
    EXPECT_EQ(LeggiImpostazione(ChiaveEsportaTxtSeparatore), "--- \"%R\" di %T \\ %N");
    EXPECT_EQ(LeggiImpostazione(SezioneUtente() + "\\FINESTRE", "ultima", ""), "frmFind");
    FileUtenteCorrente = "Anna.dat";
    EXPECT_EQ(LeggiImpostazione(ChiaveSaveAlways), "no");

    // A settings file may name only the program's own keys.
    const QString estraneo = testenv::writeFile(
        "estraneo.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_CLASSES_ROOT\\mp3file\\shell\\open\\command]\r\n"
                        "@=\"/bin/sh -c danno\"\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings]\r\n"
                        "\"urlAggiornamento\"=\"http://altrove.example/v.diz\"\r\n"
                        "\"installpath\"=\"/altrove\"\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Velmora\\opzioni]\r\n"
                        "\"shellmp3\"=\"true\"\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Velmora\\Settings\\ANNA]\r\n"
                        "\"SaveAlways\"=\"yes\"\r\n");
    // Stored before the import, so that an overwrite would show.
    ScriviImpostazione(SezioneSettings, "installpath", "/qui");
    // The import succeeds although it takes only Anna's section: the rest is passed over, not
    // treated as an error.
    ASSERT_TRUE(ImportaImpostazioni(estraneo));
    EXPECT_EQ(LeggiImpostazione(ChiaveSaveAlways), "yes");
    EXPECT_FALSE(registry::KeyExists(registry::Hive::ClassesRoot, "mp3file"));
    // ... and only the users' sections: where updates come from stays as it was.
    EXPECT_EQ(LeggiImpostazione(SezioneSettings, "urlAggiornamento", "unset"), "unset");
    EXPECT_EQ(LeggiImpostazione(SezioneSettings, "installpath", ""), "/qui");
    EXPECT_EQ(LeggiImpostazione(ChiaveShellMp3), "");
}
