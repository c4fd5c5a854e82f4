/*
 * Checks the switch that adds the tag-editing verbs for MP3 files and folders and takes them away
 * again. ImpostaVerbiTag works on three places, the registry, the desktop entries and the
 * settings, and the helpers read the first two back independently of it. Removal depends on the
 * class name that installation recorded in the settings, not on the current ".mp3" mapping. Failed
 * installations must leave those settings untouched.
 */
#include "core/impostazioni.h"
#include "core/verbitag.h"
#include "platform/registry.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using registry::Hive;

namespace {

// The default value of a key; "<assente>" when the key or its default value is missing.
QString predefinito(Hive h, const QString& chiave) {
    // The empty name selects the default value. A default value that exists but is empty gives "",
    // not the marker.
    const auto v = registry::GetValue(h, chiave, {});
    return v ? v->Text : QStringLiteral("<assente>");
}

void scrivi(Hive h, const QString& chiave, const QString& testo) {
    // A fatal failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(registry::CreateKey(h, chiave), registry::ERROR_SUCCESS);
    ASSERT_EQ(registry::SetValue(h, chiave, {}, {registry::REG_SZ, testo, 0, {}}),
              registry::ERROR_SUCCESS);
}

QString voce(const QString& nome) {
    // A missing or unreadable entry gives an empty text, so any check for a line in it fails.
    QFile f(CartellaVociDesktop() + '/' + nome);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// This verb belongs under ClassesRoot and starts with a small letter; the folder verb below
// belongs under LocalMachine and starts with a capital.
const QString verboMp3 = "mp3file\\shell\\edit VelmoraTag ID3";
const QString cartella = "software\\classes\\folder\\shell\\Edit VelmoraTag ID3";

// A function rather than a constant, because the path is known only once the application object
// exists, which is after namespace constants are set up.
QString programma() {
    return QCoreApplication::applicationFilePath();
}

} // namespace

TEST(VerbiTag, InstallWritesExactKeysEntriesAndStateThenRemovalUndoesThem) {
    const QString comando = '"' + programma() + "\" %1";
    ASSERT_TRUE(ImpostaVerbiTag(true));

    EXPECT_EQ(predefinito(Hive::ClassesRoot, ".mp3"), "mp3file"); // no class yet: the fallback
    // Under the class only the verb: no icon of ours.
    EXPECT_FALSE(registry::KeyExists(Hive::ClassesRoot, "mp3file\\DefaultIcon"));
    EXPECT_TRUE(registry::KeyExists(Hive::ClassesRoot, verboMp3));
    // The MP3 verb key carries no default value of its own, unlike the folder verb, whose text is
    // checked below.
    EXPECT_EQ(predefinito(Hive::ClassesRoot, verboMp3), "<assente>");
    EXPECT_EQ(predefinito(Hive::ClassesRoot, verboMp3 + "\\command"), comando);
    EXPECT_EQ(predefinito(Hive::LocalMachine, cartella), "Edit VelmoraTag ID3");
    EXPECT_EQ(predefinito(Hive::LocalMachine, cartella + "\\command"), comando);
    // The last argument comes back when nothing is stored. That separates three states in these
    // tests: "true" when installed, "" when cleared and "x" when never written.
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3", "x"), "true");
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3class", "x"), "mp3file");

    const QString mp3 = voce("velmora-tag-mp3.desktop");
    const QString dir = voce("velmora-tag-cartella.desktop");
    EXPECT_TRUE(mp3.contains("\nName=edit VelmoraTag ID3\n"));
    EXPECT_TRUE(mp3.contains("\nMimeType=audio/mpeg;"));
    EXPECT_TRUE(mp3.contains("\nExec=\"" + programma() + "\" %f\n")) << mp3.toStdString();
    EXPECT_TRUE(dir.contains("\nName=Edit VelmoraTag ID3\n"));
    EXPECT_TRUE(dir.contains("\nMimeType=inode/directory;\n"));

    ASSERT_TRUE(ImpostaVerbiTag(false));
    EXPECT_FALSE(registry::KeyExists(Hive::ClassesRoot, verboMp3));
    EXPECT_FALSE(registry::KeyExists(Hive::ClassesRoot, "mp3file\\DefaultIcon"));
    // Removal takes the verb and its command but leaves the parent key, even though installation
    // had created it.
    EXPECT_TRUE(registry::KeyExists(Hive::ClassesRoot, "mp3file\\shell"));
    EXPECT_EQ(predefinito(Hive::ClassesRoot, ".mp3"), "mp3file"); // the mapping stays
    EXPECT_FALSE(registry::KeyExists(Hive::LocalMachine, cartella));
    EXPECT_TRUE(registry::KeyExists(Hive::LocalMachine, "software\\classes\\folder\\shell"));
    // Cleared settings are written as empty text; had they been deleted, "x" would come back.
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3", "x"), "");
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3class", "x"), "");
    EXPECT_FALSE(QFile::exists(CartellaVociDesktop() + "/velmora-tag-mp3.desktop"));
    EXPECT_FALSE(QFile::exists(CartellaVociDesktop() + "/velmora-tag-cartella.desktop"));
}

TEST(VerbiTag, ForeignClassIconAndVerbsAreKeptAndRemovalFollowsTheRecordedClass) {
    // With a class already mapped, the verb has to go under that class and the fallback "mp3file"
    // must not appear.
    scrivi(Hive::ClassesRoot, ".mp3", "Lettore.MP3");
    scrivi(Hive::ClassesRoot, "Lettore.MP3\\DefaultIcon", "/opt/lettore/lettore,1");
    scrivi(Hive::ClassesRoot, "Lettore.MP3\\shell\\open\\command", "/opt/lettore/lettore %1");

    ASSERT_TRUE(ImpostaVerbiTag(true));
    ASSERT_TRUE(ImpostaVerbiTag(false)); // clear, tick: one verb with the current path
    ASSERT_TRUE(ImpostaVerbiTag(true));
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3class", "x"), "Lettore.MP3");
    EXPECT_EQ(predefinito(Hive::ClassesRoot, "Lettore.MP3\\DefaultIcon"), "/opt/lettore/lettore,1");
    // The whole list is compared, so a verb doubled by the repeated installation or a lost "open"
    // would both show.
    EXPECT_EQ(registry::SubKeys(Hive::ClassesRoot, "Lettore.MP3\\shell"),
              (QStringList{"open", "edit VelmoraTag ID3"}));
    EXPECT_FALSE(registry::KeyExists(Hive::ClassesRoot, "mp3file"));

    // Another program takes ".mp3" over; the removal goes where the verb was put.
    scrivi(Hive::ClassesRoot, ".mp3", "Altro.MP3");
    // The same verb name under the new class, with a foreign command. It must survive, which it
    // would not if removal followed the current mapping.
    scrivi(Hive::ClassesRoot, "Altro.MP3\\shell\\edit VelmoraTag ID3\\command", "altro %1");
    ASSERT_TRUE(ImpostaVerbiTag(false));
    EXPECT_EQ(registry::SubKeys(Hive::ClassesRoot, "Lettore.MP3\\shell"), QStringList{"open"});
    EXPECT_EQ(predefinito(Hive::ClassesRoot, "Lettore.MP3\\DefaultIcon"), "/opt/lettore/lettore,1");
    EXPECT_EQ(predefinito(Hive::ClassesRoot, "Altro.MP3\\shell\\edit VelmoraTag ID3\\command"),
              "altro %1");
    EXPECT_EQ(predefinito(Hive::ClassesRoot, ".mp3"), "Altro.MP3");
}

TEST(VerbiTag, RemovingWhenNothingIsInstalledOnlyWritesTheEmptyState) {
    scrivi(Hive::ClassesRoot, "mp3file\\shell\\play\\command", "player %1");
    ASSERT_TRUE(ImpostaVerbiTag(false));
    EXPECT_EQ(predefinito(Hive::ClassesRoot, "mp3file\\shell\\play\\command"), "player %1");
    // Removal must not create the mapping that installation would add.
    EXPECT_FALSE(registry::KeyExists(Hive::ClassesRoot, ".mp3"));
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3", "x"), "");
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3class", "x"), "");
}

TEST(VerbiTag, StateIsRecordedOnlyWhenEverythingWasWritten) {
    // The folder verb's hive cannot be written.
    QDir().mkpath(registry::HiveFilePath(Hive::LocalMachine));
    // A folder stands where the hive's file belongs, so writing the folder verb fails and the
    // whole call must report it.
    EXPECT_FALSE(ImpostaVerbiTag(true));
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3", "x"), "x");
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3class", "x"), "x");
    // Clears the first obstacle, so that the next failure can come only from the desktop entries.
    QDir().rmdir(registry::HiveFilePath(Hive::LocalMachine));

    // The desktop entries cannot be written.
    testenv::writeFile("data/applications", "un file, non una cartella");
    // A plain file now occupies the name of the folder that the entries need.
    EXPECT_FALSE(ImpostaVerbiTag(true));
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3", "x"), "x");

    QFile::remove(testenv::root() + "/data/applications");
    // With both obstacles gone the same call succeeds, so whatever the failed attempts left behind
    // does not block a new one.
    ASSERT_TRUE(ImpostaVerbiTag(true));
    EXPECT_EQ(LeggiImpostazione("opzioni", "shellmp3", "x"), "true");
}

TEST(VerbiTag, ProgramPathsWithSpacesAndSpecialCharactersStayOneQuotedWord) {
    const QString percorso = "/opt/Le Mie App/vel\"mora$100%/velmora";
    EXPECT_EQ(ComandoVerbo(percorso), '"' + percorso + "\" %1");
    ASSERT_TRUE(ScriviVociDesktop(percorso));
    // Inside the quoted word a quote or dollar sign gets a backslash, and the entry's own string
    // rules double that backslash, so two stand before each in the file. A percent sign is doubled
    // because a single one starts a field code: $100% becomes \\$100%%.
    EXPECT_TRUE(voce("velmora-tag-mp3.desktop")
                    .contains("\nExec=\"/opt/Le Mie App/vel\\\\\"mora\\\\$100%%/velmora\" %f\n"))
        << voce("velmora-tag-mp3.desktop").toStdString();
    // A line break in the path would end the Exec line and start another key, so such a path is
    // refused.
    EXPECT_FALSE(ScriviVociDesktop("/opt/a\nExec=/bin/sh"));
    ASSERT_TRUE(RimuoviVociDesktop());
    EXPECT_TRUE(RimuoviVociDesktop()); // nothing left to remove is no failure
}
