/*
 * Checks the registry helpers by writing through them and reading back, either with their own
 * readers or with the registry functions directly. The first test addresses values by hive and key
 * path; the second opens a key once and passes it to the read and write calls. In both, a key has
 * to be created before a value can go into it or before it can be opened. Several lookups use
 * another letter case than the one the key was made with, so key names must match regardless of
 * case.
 */
#include "core/registro.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Goes straight to registry::GetValue, which shows the stored size and bytes that a QVariant would
// hide. The callers dereference the result unchecked, so they ask only for values that must exist
// by then.
std::optional<registry::Value> stored(const ChiaveRegistro& radice, const QString& chiave,
                                      const QString& nome) {
    return registry::GetValue(radice.Radice, chiave, nome);
}

} // namespace

TEST(Registro, DefaultValuesAreWrittenIntoExistingKeysOnly) {
    // A key that does not exist yet takes no value and nothing is created for it.
    ImpostaValoreChiave(HKEY_CLASSES_ROOT, ".mp3", "", "mp3file", REG_SZ);
    EXPECT_FALSE(registry::KeyExists(registry::Hive::ClassesRoot, ".mp3"));
    // Not even the hive's file may appear as a side effect of the refused write.
    EXPECT_FALSE(QFile::exists(registry::HiveFilePath(registry::Hive::ClassesRoot)));
    EXPECT_FALSE(LeggiValoreChiave(HKEY_CLASSES_ROOT, ".mp3", "").isValid());

    CreaChiaveRegistro(".mp3", HKEY_CLASSES_ROOT);
    EXPECT_FALSE(LeggiValoreChiave(HKEY_CLASSES_ROOT, ".mp3", "").isValid()); // no value yet
    ImpostaValoreChiave(HKEY_CLASSES_ROOT, ".mp3", "", "mp3file", REG_SZ);
    const QVariant classe = LeggiValoreChiave(HKEY_CLASSES_ROOT, ".MP3", "");
    EXPECT_EQ(classe.toString(), "mp3file"); // no NUL at its end
    // The stored size counts a closing NUL: 7 characters of "mp3file" plus 1 make 8, although the
    // text read back above has none.
    EXPECT_EQ(registry::StoredSize(*stored(HKEY_CLASSES_ROOT, ".mp3", "")), 8);

    // The folder verb: keys made with their parents, removed deepest first.
    const QString verbo = "software\\classes\\folder\\shell\\Edit VelmoraTag ID3";
    // Creating the deepest key also makes the verb key above it, which the next write needs
    // because values go into existing keys only.
    CreaChiaveRegistro(verbo + "\\command", HKEY_LOCAL_MACHINE);
    ImpostaValoreChiave(HKEY_LOCAL_MACHINE, verbo, "", "Edit VelmoraTag ID3", REG_SZ);
    ImpostaValoreChiave(HKEY_LOCAL_MACHINE, verbo + "\\command", "",
                        "\"/opt/velmora/velmora.exe\" %1", REG_SZ);
    EXPECT_EQ(LeggiValoreChiave(HKEY_LOCAL_MACHINE, verbo + "\\COMMAND", "").toString(),
              "\"/opt/velmora/velmora.exe\" %1");
    EliminaChiaveRegistro(HKEY_LOCAL_MACHINE, verbo); // still has "command": stays
    EXPECT_TRUE(registry::KeyExists(registry::Hive::LocalMachine, verbo + "\\command"));
    // The child goes first; only then does the same call on the parent, which had no effect above,
    // remove it.
    EliminaChiaveRegistro(HKEY_LOCAL_MACHINE, verbo + "\\command");
    EliminaChiaveRegistro(HKEY_LOCAL_MACHINE, verbo);
    EXPECT_FALSE(registry::KeyExists(registry::Hive::LocalMachine, verbo));
    EliminaChiaveRegistro(HKEY_LOCAL_MACHINE, verbo); // already gone: nothing happens
    EXPECT_FALSE(LeggiValoreChiave(HKEY_LOCAL_MACHINE, verbo, "").isValid());
}

TEST(Registro, ValuesAreWrittenAndReadByType) {
    CreaChiaveRegistro("Software\\Prova", HKEY_CURRENT_USER);
    const auto chiave = ApriChiaveRegistro(HKEY_CURRENT_USER, "software\\prova");
    // Fatal, because every call below dereferences the opened key.
    ASSERT_TRUE(chiave);
    EXPECT_FALSE(ApriChiaveRegistro(HKEY_CURRENT_USER, "Software\\Manca"));

    EXPECT_EQ(ScriviValoreRegistro(*chiave, "testo", REG_SZ, "abc"), 0);
    EXPECT_EQ(registry::StoredSize(*stored(HKEY_CURRENT_USER, "Software\\Prova", "testo")), 4);
    // A boolean written as text is stored as "True", as the table below expects.
    EXPECT_EQ(ScriviValoreRegistro(*chiave, "vero", REG_SZ, true), 0);
    EXPECT_EQ(ScriviValoreRegistro(*chiave, "numero", REG_DWORD, QVariant(-1)), 0);
    EXPECT_EQ(ScriviValoreRegistro(*chiave, "da testo", REG_DWORD, "12"), 0);
    EXPECT_EQ(ScriviValoreRegistro(*chiave, "arrotondato", REG_DWORD, 2.5), 0);
    // 258 is 0x0102, stored as four bytes with the lowest first: 02 01 00 00.
    EXPECT_EQ(ScriviValoreRegistro(*chiave, "byte", REG_BINARY, 258), 0);
    // The call answers 0 for this type, yet the later read finds no value under the name.
    EXPECT_EQ(ScriviValoreRegistro(*chiave, "altro tipo", 7, "x"), 0);
    // Text that is no number is refused with an error, and no value is left behind.
    EXPECT_NE(ScriviValoreRegistro(*chiave, "non numero", REG_DWORD, "abc"), 0);

    struct Caso {
        const char* nome;
        long codice;
        QVariant valore; // what the reader's variable holds afterwards
    };
    const Caso casi[] = {
        {"testo", 0, QString("abc")},
        {"vero", 0, QString("True")},
        {"numero", 0, -1},
        {"da testo", 0, 12},
        {"arrotondato", 0, 2},
        {"byte", ERRORE_TIPO_NON_GESTITO, "prima"}, // raw bytes: not read
        {"altro tipo", registry::ERROR_FILE_NOT_FOUND, "prima"},
        {"non numero", registry::ERROR_FILE_NOT_FOUND, "prima"},
    };
    for (const Caso& c : casi) {
        // Set before each read, so that a failed read can be seen to leave the caller's variable
        // untouched.
        QVariant valore = "prima";
        EXPECT_EQ(LeggiValoreRegistro(*chiave, c.nome, valore), c.codice) << c.nome;
        EXPECT_EQ(valore, c.valore) << c.nome;
    }
    // The explicit length keeps the two zero bytes, at which a plain C string would end.
    EXPECT_EQ(stored(HKEY_CURRENT_USER, "Software\\Prova", "byte")->Bytes,
              QByteArray("\x02\x01\0\0", 4));
    EXPECT_FALSE(LeggiValoreChiave(HKEY_CURRENT_USER, "Software\\Prova", "byte").isValid());

    // A multi-string value, as an import may bring in, is left alone too.
    registry::Value multi{registry::REG_MULTI_SZ, {}, 0, QByteArray("a\0\0\0", 4)};
    ASSERT_EQ(registry::SetValue(registry::Hive::CurrentUser, "Software\\Prova", "multi", multi),
              0);
    // A number this time, so an overwrite with text or with an empty value would show.
    QVariant valore = 5;
    EXPECT_EQ(LeggiValoreRegistro(*chiave, "multi", valore), -1);
    EXPECT_EQ(valore, 5);
}
