#include "core/ui/avanzamento.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

int Millesimi(qint64 fatto, qint64 totale) {
    if (totale <= 0)
        return 0;
    return static_cast<int>(std::clamp<qint64>(fatto * 1000 / totale, 0, 1000));
}

Avanzamento::Avanzamento(QWidget* proprietario, const QString& testo) {
    m_box =
        std::make_unique<QProgressDialog>(testo, QStringLiteral("Annulla"), 0, 1000, proprietario);
    m_box->setWindowTitle(dialogs::applicationTitle());
    m_box->setWindowModality(Qt::ApplicationModal);
    m_box->setMinimumDuration(700);
    m_box->setAutoClose(false);
    m_box->setAutoReset(false);
    m_box->setValue(0);
    m_tempo.start();
}

Avanzamento::~Avanzamento() = default;

bool Avanzamento::operator()(qint64 fatto, qint64 totale) {
    // Events run at the first call too: what waits for the command starts at once.
    if (m_primo || m_tempo.elapsed() >= 40) {
        m_primo = false;
        const int massimo = totale < 0 ? 0 : 1000;
        if (m_box->maximum() != massimo)
            m_box->setRange(0, massimo);
        m_box->setValue(Millesimi(fatto, totale)); // shows the box once it is due
        // Until the box holds the other windows off, no input may reach them.
        QCoreApplication::processEvents(m_box->isVisible() ? QEventLoop::AllEvents
                                                           : QEventLoop::ExcludeUserInputEvents);
        m_tempo.restart();
    }
    return !m_box->wasCanceled();
}

bool Avanzamento::Annullato() const {
    return m_box->wasCanceled();
}
