/*
 * Checks storing, reading and removing secrets under a service name and a key, once with a session
 * store running and once with none. The second test skips itself when the process already talks to
 * a store.
 */
#include "platform/secrets.h"
#include "support/serviziprova.h"

#include <gtest/gtest.h>

namespace {

TEST(Secrets, KeptInTheSecretStore) {
    ASSERT_TRUE(testenv::SessioneSegreti());
    const QString servizio = QStringLiteral("VelmoraProva");
    EXPECT_TRUE(secrets::Store(servizio, QStringLiteral("Settings\\MARIO\\ftppass"),
                               QStringLiteral("pàss wörd")));
    EXPECT_EQ(secrets::Read(servizio, QStringLiteral("Settings\\MARIO\\ftppass")),
              QStringLiteral("pàss wörd"));
    // A key that was not stored reads as nullopt, even under a service that holds another key.
    EXPECT_EQ(secrets::Read(servizio, QStringLiteral("Settings\\LUCA\\ftppass")), std::nullopt);
    EXPECT_TRUE(secrets::Remove(servizio, QStringLiteral("Settings\\MARIO\\ftppass")));
    EXPECT_EQ(secrets::Read(servizio, QStringLiteral("Settings\\MARIO\\ftppass")), std::nullopt);
    // Removing a key that is already gone still succeeds.
    EXPECT_TRUE(secrets::Remove(servizio, QStringLiteral("Settings\\MARIO\\ftppass")));
}

TEST(Secrets, NothingIsKeptWithoutAStore) {
    if (!testenv::SenzaSegreti())
        GTEST_SKIP() << "this process already talks to a secret store";
    EXPECT_FALSE(
        secrets::Store(QStringLiteral("VelmoraProva"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(secrets::Read(QStringLiteral("VelmoraProva"), QStringLiteral("k")), std::nullopt);
}

} // namespace
