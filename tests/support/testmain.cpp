#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

class IsolationListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        g_dir = std::make_unique<QTemporaryDir>();
        const QString r = g_dir->path();
        for (const char* sub : {"home", "config", "data", "runtime", "program"})
            QDir(r).mkpath(sub);
        QFile::setPermissions(r + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", (r + "/home").toUtf8());
        qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
        qputenv("VELMORA_HOME", (r + "/program").toUtf8());
    }
    void OnTestEnd(const testing::TestInfo&) override { g_dir.reset(); }
};

} // namespace

namespace testenv {

QString root() {
    return g_dir ? g_dir->path() : QString();
}
QString programFolder() {
    return root() + "/program";
}
QString builtProgramFolder() {
    return QStringLiteral(VELMORA_PROGRAM_DIR);
}

QString writeFile(const QString& relativePath, const QByteArray& content) {
    const QString path = root() + "/" + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    return path;
}

QByteArray righeNumerate(const char* modello, int da, int quante) {
    QByteArray out;
    for (int i = da; i < da + quante; ++i)
        out += QByteArray(modello).replace("%1", QByteArray::number(i));
    return out;
}

QString copiaDanneggiata(const QString& sorgente, const QString& relativo, int quanti) {
    QFile f(sorgente);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray dati = f.readAll();
    for (qsizetype i = dati.size() / 2; i < std::min(dati.size(), dati.size() / 2 + quanti); ++i)
        dati[i] = char(~dati[i]);
    return writeFile(relativo, dati);
}

} // namespace testenv

int main(int argc, char** argv) {
    // Windows are checked on the screen size they are made for: 1280 x 1024, the first
    // screen, the primary one (Qt takes the first by name). A second one of 1024 x 768, far
    // off to the side so that no window lands on it by chance, is there for tests that put
    // a window on a smaller screen. A run asked
    // for on a real X server (to look at the windows) keeps its own screens.
    QTemporaryDir schermo;
    QFile configurazione(schermo.path() + "/schermo.json");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        // left as asked
    } else if (configurazione.open(QIODevice::WriteOnly)) {
        configurazione.write(R"({"screens": [{"name": "prova", "x": 0, "y": 0, "width": 1280,
                                 "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96,
                                 "dpr": 1},
                                {"name": "ridotto", "x": 8000, "y": 0, "width": 1024,
                                 "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96,
                                 "dpr": 1}]})");
        configurazione.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + configurazione.fileName()).toUtf8());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("velmora-tests");
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new IsolationListener);
    return RUN_ALL_TESTS();
}
