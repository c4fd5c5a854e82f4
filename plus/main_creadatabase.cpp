// Makes the empty collections database shipped beside the add-on, with the key the add-on
// reads from its settings (the built-in default unless the builder set another).

#include "plus/ambiente.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList argomenti = QCoreApplication::arguments();
    if (argomenti.size() != 2) {
        std::fprintf(stderr, "uso: creadatabase <file>\n");
        return 2;
    }
    const QString& percorso = argomenti[1];
    QFile::remove(percorso);
    try {
        CreaDatabaseCollezioni(percorso, PasswordDatabase());
    } catch (const dao::DaoError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Description()));
        return 1;
    }
    return 0;
}
